// A Mechanical set up for the hardening tests without the data-file readers
// or a strength model: the Young modulus, the yield strength of the
// microstructure and the law parameters are set directly, as the readers
// and the strength model would leave them.
#pragma once

#include "mechanical/mechanical.h"
#include "mechanical/mechanical_test_access.h"

struct HardeningParameters {
  double H = 0.0;       // linear isotropic modulus, Pa
  double K = 0.0;       // linear kinematic modulus, Pa
  double Q = 0.0;       // Voce saturation, Pa
  double bV = 0.0;      // Voce rate
  double C = 0.0;       // Armstrong-Frederick modulus, Pa
  double gamma = 0.0;   // Armstrong-Frederick recovery
  double gamma0 = 0.0;  // recovery at p = 0 (models 6, 8)
  double gammaInf = 0.0;
  double kGamma = 0.0;
};

namespace hardeningfixture {

using Access = MechanicalTestAccess;

// Hardening model `model` on, a temperature-independent Young modulus E
// (Pa), the yield strength sigmaY (Pa) of the last strength evaluation.
inline Mechanical Make(int model, double E, double sigmaY, HardeningParameters const& p) {
  Mechanical m;
  m.SetHardeningModel(model);
  m.SetActivedHardening(true);
  Access::youngTemperature(m) = {300.0};
  Access::youngModulus(m) = {E};
  Access::young(m) = E;
  Access::sigmaFlowMicro(m) = sigmaY;
  Access::linearIsotropicModulus(m) = p.H;
  Access::linearKinematicModulus(m) = p.K;
  Access::voceSaturation(m) = p.Q;
  Access::voceRate(m) = p.bV;
  Access::afKinematicModulus(m) = p.C;
  Access::afRecovery(m) = p.gamma;
  Access::afRecoveryInitial(m) = p.gamma0;
  Access::afRecoveryFinal(m) = p.gammaInf;
  Access::afRecoveryDecay(m) = p.kGamma;
  return m;
}

}  // namespace hardeningfixture
