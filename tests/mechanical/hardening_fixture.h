// A Mechanical set up for the hardening tests without the data-file readers
// or a strength model: the Young modulus, the yield strength of the
// microstructure, the law parameters and the strain loading are set
// directly, as the readers and the strength model would leave them.
#pragma once

#include <vector>

#include "mechanical/mechanical.h"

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

struct MechanicalTestAccess {
  // Hardening model `model` on, a temperature-independent Young modulus E
  // (Pa), the yield strength sigmaY (Pa) of the last strength evaluation.
  static Mechanical Make(int model, double E, double sigmaY, HardeningParameters const& p) {
    Mechanical m;
    m.SetHardeningModel(model);
    m.SetActivedHardening(true);
    m.SetTemperature(300.0);
    m.youngTemperature = {300.0};
    m.youngModulus = {E};
    m.numberOfYoungValues = 1;
    m.YoungModulusLoaded = true;
    m.young = E;
    m.sigmaFlowMicro = sigmaY;
    m.linearIsotropicModulus = p.H;
    m.linearKinematicModulus = p.K;
    m.voceSaturation = p.Q;
    m.voceRate = p.bV;
    m.afKinematicModulus = p.C;
    m.afRecovery = p.gamma;
    m.afRecoveryInitial = p.gamma0;
    m.afRecoveryFinal = p.gammaInf;
    m.afRecoveryDecay = p.kGamma;
    return m;
  }

  // The strain loading as loaded: points, currentStrain at the first strain.
  static void SetHistory(Mechanical& m, std::vector<double> const& times,
                         std::vector<double> const& strains) {
    m.mechanicalTime = times;
    m.strain = strains;
    m.numberOfMechanicalTime = times.size();
    m.currentStrain = strains.front();
  }

  static void SetStrainRate(Mechanical& m, double rate) { m.strainRate = rate; }
  static double StrainRate(Mechanical const& m) { return m.strainRate; }
  static void SetStress(Mechanical& m, double sigma) { m.currentStressMechanic = sigma; }
  static void SetIsotropic(Mechanical& m, double R) { m.isotropHardening = R; }
  static void SetKinematic(Mechanical& m, double X) { m.kinematicHardening_phenomeno = X; }
  static void SetPlasticStrain(Mechanical& m, double epsP) { m.epsP = epsP; }
  static void SetYoung(Mechanical& m, double E) { m.young = E; }

  // Rates of a strength evaluation and the phase count they are sized by.
  static void SetMicrostructureRates(Mechanical& m, double rate, std::size_t phases) {
    m.numberOfPrecipitates = phases;
    m.dsigmaSS = m.dsigmaDislo = m.dsigmaPreci = m.dsigmaFlowMicro = rate;
    m.dsigmaPreciI = m.dfv_bp = m.dmeanR_bp = m.dmeanL_bp = m.dN_bp = std::vector<double>(1, rate);
  }
  static std::vector<std::vector<double>> MicrostructureRateVectors(Mechanical const& m) {
    return {m.dsigmaPreciI, m.dfv_bp, m.dmeanR_bp, m.dmeanL_bp, m.dN_bp};
  }
};
