// Dislocation-density hardening, model 16: storage and recovery with the
// recovery coefficient blended by the spacing of the by-passed precipitates,
// loops at grain boundaries with their back stress, and the precipitate and
// forest stresses superposed with the exponent q:
//   R = sigmaSS + sigmaGrain + (sigmaP^q + sigmaD^q)^(1/q)
// Its hardening modulus keeps sigmaSS itself as a term of weight 1, so R
// also grows by sigmaSS per unit of cumulated plastic strain.
//
// The reversibility factors 1 - a exp(-u) of the three stresses have no
// defined amplitude a; their switches are refused when the parameters are
// read, so every factor is 1 and its rate 0 here.
#include <cmath>

#include "mechanical/mechanical.h"

void Mechanical::ReversibleRates(double const& E, std::vector<double> const& Y,
                                 std::vector<double>& rates, bool const& flow) {
  double const M = taylorFactor;
  double const b = burgersVector;
  double const rho = Y[4] / b;
  double const loops = Y[5];
  double const s = Sign(Y[2] - Y[6]);

  BlendRecovery(rho, distanceBetweenPPT_bp[0]);
  RequireGrainLoops();

  double const root = std::sqrt(rho);
  double const hb = M * b * (k1 * root - k2 * rho + GrainBoundaryStorage(loops));
  double const hn = GrainLoopRate(s, loops);
  double const hX = GrainLoopBackStress() * hn;
  double const sigmaD = TaylorStress(rho);
  if (distance_SS) error.Fatal("distance_SS for SS reversibility is not implemented");

  // d sigmaD / dp, then the derivative of the power sum through it.
  double const dSigmaD = 0.5 * M * alphaDislocation * shearModulus * hb / root;
  double const q = superpositionExponent;
  double const HR = sigmaSS + dSigmaD * std::pow(sigmaD, q - 1.0) *
                                  std::pow(std::pow(sigmaPreci, q) + std::pow(sigmaD, q), (1.0 - q) / q);

  double const lambda = ConsistentPlasticRate(E, s, 0.0, HR, 0.0, hX, flow, rates);
  rates[3] = HR * lambda;
  rates[4] = hb * lambda;
  rates[5] = hn * lambda;
  rates[6] = hX * lambda;
}
