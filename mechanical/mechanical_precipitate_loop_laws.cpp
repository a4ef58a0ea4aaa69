// Dislocation-density hardening with loops around by-passed precipitates,
// models 13 to 15 (15 adds the grain-boundary loops of models 11 and 12).
// Only the first precipitate phase enters.
//
// Each by-passed rod of length L keeps n loops. With phi the loop factor,
// N, Rb, fv the number density, mean radius and volume fraction of the
// by-passed rods:
//   rhoPPT = 2 pi phi |n| N Rb                 (loop density)
//   Xppt   = Cesh phi n fv / L                 (back stress of the loops)
//   dn/dp  = M L (s - n / n*) / (b sqrt(3))
//   R      = sigmaD' (13), sigmaSS + sqrt(sigmaP^2 + sigmaD'^2) (14),
//            the same plus sigmaGrain (15), sigmaD' = M alpha mu b sqrt(rho + rhoPPT)
// The by-passed statistics keep changing under coupling, so their time rates
// enter as terms of their own beside the plastic flow.
#include <cmath>
#include <string>

#include "mechanical/mechanical.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
double const kSqrt3 = 1.7320508075688772;

}  // namespace

void Mechanical::BlendRecovery(double const& rho, double const& spacing) {
  // Dense by-passed precipitates (small spacing) recover like k2PPT, none
  // (spacing 1e300) like k2Matrix.
  double const e = std::exp(-precipitateLoopFactor[0] / (spacing * std::sqrt(rho)));
  k2 = k2Matrix * e + k2PPT * (1.0 - e);
}

void Mechanical::PrecipitateLoopRates(double const& E, std::vector<double> const& Y,
                                      MicrostructureRates const& microstructure, std::vector<double>& rates,
                                      bool const& flow) {
  int const model = hardeningModelChosen;
  bool const superposed = model != 13;
  bool const grainLoops = model == 15;
  double const M = taylorFactor;
  double const b = burgersVector;

  double const rho = Y[4] / b;
  double const n = Y[5];
  double const gbLoops = grainLoops ? Y[7] : 0.0;
  double const s = Sign(Y[2] - Y[6] - (grainLoops ? Y[8] : 0.0));

  if (k2Constant) {
    k2 = k2Matrix;
  } else {
    BlendRecovery(rho, distanceBetweenPPT[0]);
  }
  double const nStar = nPPT_star[0];
  if (nStar == 0.0) {
    error.Fatal("If 'nPPT_star=0' model " + std::to_string(model) + " have singularities");
  }
  if (grainLoops) RequireGrainLoops();

  double const G = grainLoops ? GrainBoundaryStorage(gbLoops) : 0.0;
  double const hRho = M * (k1 * std::sqrt(rho) - k2 * rho + G);
  double const A = eshelbyStressConstant[0] * precipitateLoopFactor[0];
  double const L = meanL_bp[0];
  double const fv = fv_bp[0];
  // Loops per unit p and per unit length of by-passed rod.
  double const g = M * (s - n / nStar) / (b * kSqrt3);
  // d|n|/dn. Without loops it is the sign in which they form: taking 0 there
  // would make the rates jump as soon as n leaves 0, and the integration of
  // a loading that starts without loops would never get past its first step.
  double const sn = n != 0.0 ? Sign(n) : Sign(g);

  // The loop density, its change per loop, and its time rate at a fixed
  // loop number.
  double rhoPPT = 0.0;
  double rhoN = 0.0;
  double rhoM = 0.0;
  if (!noDisloPPT) {
    double const twoPiPhi = 2.0 * kPi * precipitateLoopFactor[0];
    rhoPPT = PrecipitateLoopDensity(n);
    rhoN = twoPiPhi * sn * N_bp[0] * meanR_bp[0];
    rhoM = twoPiPhi * std::fabs(n) * (microstructure.N_bp * meanR_bp[0] + N_bp[0] * microstructure.meanR_bp);
  }
  double const total = rho + rhoPPT;
  double const hSigma = 0.5 * M * alphaDislocation * shearModulus * b / std::sqrt(total);
  // Time rate of Xppt / A at a fixed loop number.
  double const Xm = L == 0.0 ? 0.0 : (microstructure.fv_bp * L - fv * microstructure.meanL_bp) * n / (L * L);

  // d sigmaD' / dt = hSigma (drho/dt + drhoPPT/dt) = forest0 + forestL lambda.
  double const forest0 = hSigma * rhoM;
  double const forestL = hSigma * (hRho + rhoN * g * L);
  double R0 = forest0;
  double Rl = forestL;
  if (superposed) {
    double const sigmaD = TaylorStress(total);
    double const S = std::sqrt(sigmaPreci * sigmaPreci + sigmaD * sigmaD);
    R0 = microstructure.sigmaSS + (sigmaPreci * microstructure.sigmaPreci + sigmaD * forest0) / S;
    Rl = sigmaD * forestL / S;
  }
  double X0 = A * Xm;
  double Xl = A * g * fv;
  double hn = 0.0;
  double cX = 0.0;
  double Td = 0.0;
  if (grainLoops) {
    hn = GrainLoopRate(s, gbLoops);
    cX = GrainLoopBackStress();
    Td = -cX * gbLoops * microstructure.grainSize / grainSize;
    X0 += Td;
    Xl += cX * hn;
  }

  double const lambda = ConsistentPlasticRate(E, s, R0, Rl, X0, Xl, flow, rates);
  rates[3] = R0 + Rl * lambda;
  rates[4] = b * hRho * lambda;
  rates[5] = g * L * lambda;
  rates[6] = A * Xm + A * fv * g * lambda;
  if (grainLoops) {
    rates[7] = hn * lambda;
    rates[8] = Td + cX * hn * lambda;
  }
}
