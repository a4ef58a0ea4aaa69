// Right-hand side of the hardening integration: the frame shared by every
// hardening model and the laws of the phenomenological models 1 to 8.
//
// Uniaxial, rate independent: with s = sgn(sigma - X) and lambda = dp/dt,
// consistency s (dsigma - dX) - dR = 0 with dsigma = E (epsDot - lambda s)
// gives lambda = E epsDot s / (E + hR + hX), where dR = hR lambda and
// s dX = hX lambda. So the stress stays on the yield surface.
#include <cmath>
#include <string>

#include "mechanical/mechanical.h"

namespace {

enum class Isotropic { none, linear, voce };
enum class Kinematic { none, linear, armstrongFrederick, armstrongFrederickVaryingRecovery };

struct PhenomenologicalLaw {
  Isotropic isotropic;
  Kinematic kinematic;
};

// Models 1 to 8, in order.
PhenomenologicalLaw const phenomenologicalLaws[8] = {
    {Isotropic::linear, Kinematic::none},
    {Isotropic::none, Kinematic::linear},
    {Isotropic::linear, Kinematic::linear},
    {Isotropic::voce, Kinematic::none},
    {Isotropic::none, Kinematic::armstrongFrederick},
    {Isotropic::none, Kinematic::armstrongFrederickVaryingRecovery},
    {Isotropic::voce, Kinematic::armstrongFrederick},
    {Isotropic::voce, Kinematic::armstrongFrederickVaryingRecovery}};

}  // namespace

std::vector<double> Mechanical::functionRk45adapt(double const& /*t*/, std::vector<double> const& y,
                                                  std::vector<double> const& delta) {
  std::vector<double> evaluationState(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) evaluationState[i] = y[i] + delta[i];
  std::vector<double> rates;
  HardeningRates(evaluationState, MicrostructureRatesOfLaws(), rates);
  return rates;
}

void Mechanical::HardeningRates(std::vector<double> const& Y, MicrostructureRates const& microstructure,
                                std::vector<double>& rates) {
  if (!hardeningComputation) {
    error.Fatal("The hardening model can't be called if 'hardeningComputation' is false");
  }
  double const E = GetYoung();
  rates.assign(Y.size(), 0.0);
  if (hardeningModelChosen >= 1 && hardeningModelChosen <= 8) {
    PhenomenologicalRates(E, Y, rates);
  } else if (hardeningModelChosen >= 9 && hardeningModelChosen <= 16) {
    DislocationLawRates(E, Y, microstructure, rates, true);
  } else {
    error.Fatal("This hardening model is not implemented in 'functionRK45adapt'");
  }
}

void Mechanical::PhenomenologicalRates(double E, std::vector<double> const& Y,
                                       std::vector<double>& rates) const {
  PhenomenologicalLaw const& law = phenomenologicalLaws[hardeningModelChosen - 1];
  // Where R and X travel in the state vector of this model.
  HardeningLayout const& layout = HardeningStateLayout(hardeningModelChosen);
  std::size_t iR = layout.size;
  std::size_t iX = layout.size;
  for (std::size_t k = 0; k < layout.size; ++k) {
    if (layout.component[k] == &Mechanical::isotropHardening) iR = k;
    if (layout.component[k] == &Mechanical::kinematicHardening_phenomeno) iX = k;
  }

  double const p = Y[1];
  double const sigma = Y[2];
  double const R = law.isotropic == Isotropic::none ? 0.0 : Y[iR];
  double const X = law.kinematic == Kinematic::none ? 0.0 : Y[iX];
  double const s = Sign(sigma - X);

  double hR = 0.0;
  if (law.isotropic == Isotropic::linear) hR = linearIsotropicModulus;
  if (law.isotropic == Isotropic::voce) hR = voceRate * (voceSaturation - R);

  double recovery = 0.0;
  if (law.kinematic == Kinematic::armstrongFrederick) recovery = afRecovery;
  if (law.kinematic == Kinematic::armstrongFrederickVaryingRecovery) {
    recovery = afRecoveryFinal + (afRecoveryInitial - afRecoveryFinal) * std::exp(-afRecoveryDecay * p);
  }
  double hX = 0.0;
  if (law.kinematic == Kinematic::linear) hX = linearKinematicModulus;
  if (law.kinematic == Kinematic::armstrongFrederick ||
      law.kinematic == Kinematic::armstrongFrederickVaryingRecovery) {
    hX = afKinematicModulus - recovery * X * s;
  }

  double const lambda = E * strainRate * s / (E + hR + hX);
  rates[0] = lambda * s;
  rates[1] = lambda;
  rates[2] = E * (strainRate - lambda * s);
  if (law.isotropic != Isotropic::none) rates[iR] = hR * lambda;
  if (law.kinematic == Kinematic::linear) rates[iX] = linearKinematicModulus * lambda * s;
  if (law.kinematic == Kinematic::armstrongFrederick ||
      law.kinematic == Kinematic::armstrongFrederickVaryingRecovery) {
    rates[iX] = afKinematicModulus * lambda * s - recovery * X * lambda;
  }
}
