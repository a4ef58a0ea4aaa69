// Dislocation-density hardening, models 9 to 12: storage and recovery of
// the density rho with the Taylor stress sigmaD = M alpha mu b sqrt(rho),
// superposed on the solid-solution and precipitate stresses (10, 12), and
// loops piled up at grain boundaries with their back stress (11, 12).
// Also the pieces that models 13 to 16 share with them, and the start of the
// dislocation state from the microstructure.
//
// Per unit of cumulated plastic strain p (with G the extra storage at grain
// boundaries):
//   d rho / dp = M (k1 sqrt(rho) - k2 rho + G)
//   d nG / dp  = (M cL / b) (s - nG / nG*)
//   X_G        = (2 M beta mu b / d) nG
#include <algorithm>
#include <cmath>
#include <string>

#include "mechanical/mechanical.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double Mechanical::Sign(double const& x) {
  // A NaN has sign 0, like 0 itself.
  if (x > 0.0) return 1.0;
  if (x < 0.0) return -1.0;
  return 0.0;
}

double Mechanical::ConsistentPlasticRate(double const& E, double const& s, double const& R0,
                                         double const& Rl, double const& X0, double const& Xl,
                                         bool const& flow, std::vector<double>& rates) const {
  // s (dsigma - dX) - dR = 0 with dsigma = E (epsDot - lambda s),
  // dR = R0 + Rl lambda and dX = X0 + Xl lambda, and s^2 = 1 unless s = 0.
  // lambda is the rate of the cumulated plastic strain and cannot be
  // negative: when the microstructure widens the yield surface faster than
  // the load moves the stress (R0 > 0 under coupling), the stress falls
  // inside and there is no plastic flow, only the microstructure moves R and
  // the back stresses.
  double const lambda = flow ? std::max(0.0, (E * strainRate * s - s * X0 - R0) / (E + s * Xl + Rl)) : 0.0;
  rates[0] = lambda * s;
  rates[1] = lambda;
  rates[2] = E * (strainRate - lambda * s);
  return lambda;
}

void Mechanical::DislocationLawRates(double const& E, std::vector<double> const& Y,
                                     MicrostructureRates const& microstructure, std::vector<double>& rates,
                                     bool const& flow) {
  rates.assign(Y.size(), 0.0);
  int const model = hardeningModelChosen;
  if (model >= 9 && model <= 12) DislocationRates(E, Y, microstructure, rates, flow);
  if (model >= 13 && model <= 15) PrecipitateLoopRates(E, Y, microstructure, rates, flow);
  if (model == 16) ReversibleRates(E, Y, rates, flow);
}

Mechanical::MicrostructureRates Mechanical::MicrostructureRatesOfLaws() const {
  if (microstructureHeld) return MicrostructureRates{};
  auto phase0 = [](std::vector<double> const& rates) { return rates.empty() ? 0.0 : rates.front(); };
  return MicrostructureRates{dsigmaSS,          dsigmaPreci,       dgrainSize,   phase0(dfv_bp),
                             phase0(dmeanR_bp), phase0(dmeanL_bp), phase0(dN_bp)};
}

void Mechanical::MicrostructureDrift(double const& dt) {
  if (hardeningModelChosen < 9 || hardeningModelChosen > 16) return;
  // Without plastic flow the density and the loop numbers stay, and the
  // strength contributions and their rates are those of the last strength
  // evaluation: the rates are constant over the interval.
  std::vector<double> state = GetHardeningState();
  std::vector<double> rates;
  DislocationLawRates(GetYoung(), state, MicrostructureRatesOfLaws(), rates, false);
  for (std::size_t k = 3; k < state.size(); ++k) state[k] += rates[k] * dt;
  SetHardeningState(state);
  if (hardeningModelChosen <= 15 && hardeningModelChosen >= 13) {
    disloPPT = PrecipitateLoopDensity(n_ppt) * burgersVector;
  }
}

double Mechanical::TaylorStress(double const& rho) const {
  return taylorFactor * alphaDislocation * shearModulus * burgersVector * std::sqrt(rho);
}

double Mechanical::GrainBoundaryStorage(double const& loops) const {
  return grainStorageCoefficient / (burgersVector * grainSize) * (1.0 - std::fabs(loops / nG_star));
}

double Mechanical::GrainLoopRate(double const& s, double const& loops) const {
  return taylorFactor * grainLoopCoefficient / burgersVector * (s - loops / nG_star);
}

double Mechanical::GrainLoopBackStress() const {
  return 2.0 * taylorFactor * betaLineTension * shearModulus * burgersVector / grainSize;
}

double Mechanical::PrecipitateLoopDensity(double const& loops) const {
  return 2.0 * kPi * precipitateLoopFactor[0] * std::fabs(loops) * N_bp[0] * meanR_bp[0];
}

void Mechanical::RequireGrainLoops() const {
  if (nG_star == 0.0 || grainSize == 0.0) {
    error.Fatal("If 'nG_star=0' or 'grainSize=0' model " + std::to_string(hardeningModelChosen) +
                " have singularities");
  }
}

void Mechanical::DislocationRates(double const& E, std::vector<double> const& Y,
                                  MicrostructureRates const& microstructure, std::vector<double>& rates,
                                  bool const& flow) const {
  int const model = hardeningModelChosen;
  bool const superposed = model == 10 || model == 12;
  bool const grainLoops = model == 11 || model == 12;
  double const M = taylorFactor;
  double const b = burgersVector;

  double const backStress = grainLoops ? Y[6] : 0.0;
  double const s = Sign(Y[2] - backStress);
  if (grainLoops) RequireGrainLoops();

  double const rho = Y[4] / b;
  double const root = std::sqrt(rho);
  double const loops = grainLoops ? Y[5] : 0.0;
  double const G = grainLoops ? GrainBoundaryStorage(loops) : 0.0;
  double const hb = M * b * (k1 * root - k2 * rho + G);
  // Rate of sigmaD per unit p: M alpha mu b (d rho / dp) / (2 sqrt(rho)).
  double const hR =
      0.5 * M * M * alphaDislocation * shearModulus * b * (k1 - k2 * root + (grainLoops ? G / root : 0.0));

  double R0 = 0.0;
  double Rl = hR;
  if (superposed) {
    // R = sigmaSS + sqrt(sigmaP^2 + sigmaD^2).
    double const sigmaD = TaylorStress(rho);
    double const S = std::sqrt(sigmaPreci * sigmaPreci + sigmaD * sigmaD);
    R0 = microstructure.sigmaSS + sigmaPreci * microstructure.sigmaPreci / S;
    Rl = sigmaD * hR / S;
  }
  double hn = 0.0;
  double cX = 0.0;
  double Td = 0.0;
  if (grainLoops) {
    hn = GrainLoopRate(s, loops);
    cX = GrainLoopBackStress();
    Td = -cX * loops * microstructure.grainSize / grainSize;
  }

  double const lambda = ConsistentPlasticRate(E, s, R0, Rl, Td, cX * hn, flow, rates);
  rates[3] = R0 + Rl * lambda;
  rates[4] = hb * lambda;
  if (grainLoops) {
    rates[5] = hn * lambda;
    rates[6] = Td + cX * hn * lambda;
  }
}

void Mechanical::SetInitialDislocationState(bool const& uncoupled) {
  int const model = hardeningModelChosen;
  if (model < 9 || model > 16) return;
  if (!DislocationsConstantsLoaded || !PrecipitateConstantsLoaded) {
    error.Fatal("DislocationsConstants and PrecipitateConstants must be loaded for physical hardening model");
  }
  if (uncoupled && numberOfPrecipitates > 1) {
    error.Fatal("Physical model not adapted when number of preciptiates > 1.");
  }
  double const b = burgersVector;
  dislo = initialDislocationDensity * b;
  double const rho = dislo / b;
  X_G = grainSize == 0.0 ? 0.0 : GrainLoopBackStress() * nG;
  double const tauD = TaylorStress(rho);

  if (model == 16) {
    if (!GrainSizeLoaded) error.Fatal("Grainsize must be loaded for model 16");
    double const q = superpositionExponent;
    isotropHardening =
        sigmaSS + sigmaGrain + std::pow(std::pow(sigmaPreci, q) + std::pow(tauD, q), 1.0 / q);
    return;
  }

  disloPPT = PrecipitateLoopDensity(n_ppt) * b;
  double const rhoPPT = disloPPT / b;
  // n_ppt keeps its sign here: loops of the other sign pull the other way.
  Xppt = meanL_bp[0] == 0.0 ? 0.0
                            : eshelbyStressConstant[0] * precipitateLoopFactor[0] * fv_bp[0] /
                                  meanL_bp[0] * n_ppt;
  double const tauT = TaylorStress(rho + rhoPPT);
  if ((model == 11 || model == 12 || model == 15) && !GrainSizeLoaded) {
    error.Fatal("Grainsize must be loaded for model 11,12 and 15");
  }
  switch (model) {
    case 9:
    case 11:
      isotropHardening = tauD;
      break;
    case 10:
    case 12:
      isotropHardening = sigmaSS + std::sqrt(sigmaPreci * sigmaPreci + tauD * tauD);
      break;
    case 13:
      isotropHardening = tauT;
      break;
    case 14:
      isotropHardening = sigmaSS + std::sqrt(sigmaPreci * sigmaPreci + tauT * tauT);
      break;
    default:  // 15
      isotropHardening = sigmaSS + sigmaGrain + std::sqrt(sigmaPreci * sigmaPreci + tauT * tauT);
      break;
  }
}

std::vector<double> Mechanical::DislocationHardeningRow(double const& time,
                                                        double const& strainOfPoint) const {
  if (hardeningModelChosen == 16) {
    return {time, strainOfPoint, currentStressMechanic, epsP, epsPcum, Get_dislo(), nG, X_G,
            isotropHardening, fv_bp[0]};
  }
  return {time,  strainOfPoint, currentStressMechanic, epsP, epsPcum, Get_dislo(), Get_disloPPT(), nG,
          X_G,   n_ppt,         Xppt,                  isotropHardening, fv_bp[0], meanL_bp[0],
          distanceBetweenPPT[0]};
}
