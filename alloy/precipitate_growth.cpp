// Diffusion-controlled growth of the size classes of a precipitate phase with
// local equilibrium at the interface (Gibbs-Thomson solubility per class).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "foundation/error.h"

namespace {
// Factor on the diffusion coefficient that turns the flux to a rod or a
// cylinder into the rate of change of its radius; lawName names the growth law
// in the refusal of an unknown shape.
double GrowthShapeFactor(int shapeIndex, double aspectRatio, Error const& error,
                         std::string const& lawName) {
  if (shapeIndex == 1) {
    return 1.0;
  }
  if (shapeIndex == 2 || shapeIndex == 6) {
    return 3.0 / (4.0 * aspectRatio);
  }
  if (shapeIndex == 3 || shapeIndex == 4) {
    return aspectRatio / 2.0;
  }
  if (shapeIndex == 5) {
    error.Fatal("TolmCylinder option valid only for debugging");
  }
  error.Fatal("This shape is not implemented in " + lawName);
}

// Scratch lists of one growth call, kept between calls so that a step
// allocates nothing once they have their working size; outside Precipitate,
// so that the trial-step copies of a phase do not copy them.
struct GrowthLists {
  std::vector<char> rateLimiting;
  std::vector<char> atEquilibrium;
  std::vector<Element const*> limiting;
  std::vector<Element const*> equilibrium;
};

GrowthLists& growthLists() {
  static thread_local GrowthLists lists;
  return lists;
}

// One of the two rate-limiting elements of a phase, as the velocity law of a
// class sees it.
struct LimitingSolute {
  double D;  // m2/s, >= 0: diffusion coefficient, boost and shape factor included
  double X;  // solid-solution content (atomic fraction), in [0, c[
  double c;  // content of the phase over the solid solution's sites, alpha n / atoms, > 0
  double n;  // atoms of the element per formula unit, > 0
};

// Speed s = -v R (m2/s) at which a class dissolves whose Gibbs-Thomson
// product K (logK = ln K) is at least that of the phase's own contents,
// c1^n1 c2^n2, or within the finders' reach of it. The velocity law
// D (X - ci) / |c - ci| is the same for both elements; taken as a function of
// the content y of the faster element f (D_f = max(D1, D2)), with
// sigma = D_f (y - X_f) / (y - c_f), the other element's content is
// x = (sigma c_o - D_o X_o) / (sigma - D_o), both contents above the
// phase's for y > c_f (sigma = -v R) and below for y < c_f (sigma = v R),
// and x = c_o at y = c_f, where sigma changes sign through infinity:
// s = P / |Q| with sigma = P / Q. G(w) = n_o ln x + n_f w - ln K, w = ln y,
// rises through R0, where K meets c1^n1 c2^n2, and is nearly linear; it is 0
// at w = ln c_f there, and has its one root between ln c_f and the w where
// x = c_o, (ln K - n_o ln c_o) / n_f, on either side: found by Newton steps
// kept inside that bracket by bisection, the bracket's lower end kept at or
// above ln X_f, where the class stops dissolving. Written in r = 1 / y and
// with logarithms, so that a class far below R0, whose K overflows, keeps a
// finite speed (D_f in the limit). At R0 the speed is infinite: Q, 0 there,
// is taken no smaller than its own rounding, so that a class there dissolves
// at a huge but finite speed, continuous through R0. Requires X < c for both.
double DissolutionSpeed(LimitingSolute const& first, LimitingSolute const& second, double logK) {
  const bool firstFaster = first.D > second.D;
  LimitingSolute const& f = firstFaster ? first : second;
  LimitingSolute const& o = firstFaster ? second : first;
  // Nothing moves while the diffusion coefficients underflow to 0.
  if (f.D == 0.0) return 0.0;
  const double atPhase = std::log(f.c);
  const double otherAtPhase = (logK - o.n * std::log(o.c)) / f.n;
  double low = std::min(atPhase, std::max(otherAtPhase, std::log(f.X)));
  double high = std::max(atPhase, otherAtPhase);
  // G is a sum of terms of the size of ln K: below this it is rounding.
  const double resolution = 8.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(logK));
  double w = std::max(otherAtPhase, low);
  double P = 0.0;
  double Q = 0.0;
  while (true) {
    const double r = std::exp(-w);
    P = f.D * (1.0 - f.X * r);  // sigma = P / Q
    Q = 1.0 - f.c * r;
    const double A = o.c * P - o.D * o.X * Q;  // x = A / B
    const double B = P - o.D * Q;
    const double G = o.n * std::log(A / B) + f.n * w - logK;
    if (std::fabs(G) <= resolution) break;
    const double dA = o.D * o.X * f.c - o.c * f.D * f.X;  // d/dr
    const double dB = o.D * f.c - f.D * f.X;
    const double slope = f.n - o.n * r * (dA / A - dB / B);
    if (G > 0.0) {
      high = w;
    } else {
      low = w;
    }
    double next = w - G / slope;
    if (!(next > low && next < high)) next = 0.5 * (low + high);
    // The bracket cannot shrink any further.
    if (next == low || next == high) break;
    w = next;
  }
  return P / std::max(std::fabs(Q), std::numeric_limits<double>::epsilon());
}

}  // namespace

void Precipitate::Growth(std::vector<Element> const& elements, Matrix const& matrix,
                         double const& dt, double const& T) {
  growthFailure = nullptr;
  lawFailureRadius = -1.0;
  radiusBeforeGrowth = radius;
  GrowthLists& lists = growthLists();
  std::vector<char>& rateLimiting = lists.rateLimiting;
  std::vector<char>& atEquilibrium = lists.atEquilibrium;
  rateLimiting.assign(elementCount, 1);
  atEquilibrium.assign(elementCount, 0);
  const double alpha = matrix.GetAtomicVolumeSS() / atomicVolume;
  const std::string matrixName = matrix.GetName();

  for (size_t k = 0; k < elementCount; ++k) {
    if (chemistry[k] == 0.0) {
      rateLimiting[k] = 0;
      atEquilibrium[k] = 0;
    } else if (elementNames[k] == matrixName) {
      rateLimiting[k] = 0;
      atEquilibrium[k] = 1;
    }
  }

  // An element much faster than another one of the phase keeps its interface
  // content at equilibrium. The matrix entry (last) is left out; written with
  // i + 1 < elementCount so that an empty list does not wrap around.
  for (size_t i = 0; i + 1 < elementCount; ++i) {
    for (size_t j = 0; j + 1 < elementCount; ++j) {
      if (i == j || !rateLimiting[i] || !rateLimiting[j]) {
        continue;
      }
      if (elements[i].GetDiffusionCoefficient(T) / elements[j].GetDiffusionCoefficient(T) /
              diffusionCoefficientRatio > 1.0) {
        rateLimiting[i] = 0;
        atEquilibrium[i] = 1;
      }
    }
  }

  std::vector<Element const*>& limiting = lists.limiting;
  std::vector<Element const*>& equilibrium = lists.equilibrium;
  limiting.clear();
  equilibrium.clear();
  for (size_t k = 0; k < elementCount; ++k) {
    if (rateLimiting[k]) {
      limiting.push_back(&elements[k]);
    }
    if (atEquilibrium[k]) {
      equilibrium.push_back(&elements[k]);
    }
  }

  if (limiting.size() == 1) {
    GrowthOneElement(alpha, dt, T, limiting, equilibrium);
  } else if (limiting.size() == 2) {
    GrowthTwoElementNumeric(alpha, dt, T, limiting, equilibrium);
  } else {
    GrowthGeneral(alpha, dt, T, limiting, equilibrium);
  }
  if (growthFailure != nullptr) return;

  // Shapes whose aspect ratio follows the mean radius: update it, and rescale
  // the numbers so that the change of shape does not change the volume.
  if (shapeIndex == 4 || shapeIndex == 6) {
    const double oldFraction = VolumeFraction();
    const double meanRadius = MeanRadius();
    aspectRatio = shapeIndex == 4 ? AspectRatioFromCylinderFunction(meanRadius)
                                  : AspectRatioFromRodFunction(meanRadius);
    // Past a pole of the law, or where it falls to its least value, the shape has
    // no volume to rescale to: refused like a growth without a root.
    if (!(aspectRatio > LeastAspectRatio()) || !std::isfinite(aspectRatio)) {
      lawFailureRadius = meanRadius;
      return;
    }
    const double newFraction = VolumeFraction();
    // Classes that all hold no precipitate have no volume to preserve: 0/0
    // would turn their numbers into NaN.
    if (oldFraction != 0.0 || newFraction != 0.0) {
      const double rescale = oldFraction / newFraction;
      for (size_t i = 0; i < numberOfClass; ++i) {
        number[i] *= rescale;
      }
    }
  }
}

void Precipitate::GrowthOneElement(double alpha, double const& dt, double const& T,
                                   std::vector<Element const*> const& limiting,
                                   std::vector<Element const*> const& equilibrium) {
  const double shapeFactor = GrowthShapeFactor(shapeIndex, aspectRatio, error, "growth 1 elements");
  const Element& solute = *limiting[0];
  const double nB = GetThisElementChemistry(solute.GetName());
  const double X = solute.GetSolidSolContent();
  const double D = solute.GetDiffusionCoefficient(T) * boostPrecipitateDiffusion * shapeFactor;

  double equilibriumProduct = 1.0;
  for (Element const* e : equilibrium) {
    equilibriumProduct *= PowerOf(e->GetSolidSolContent(), GetThisElementChemistry(e->GetName()));
  }
  const double precipitateContent = alpha * nB / atomsPerMolecule;
  const double inverseN = 1.0 / nB;

  // v = D'/R (X - Xi) / |alpha x - Xi|, Xi the interface content at equilibrium
  // with a particle of radius R.
  const GibbsThomson gibbsThomson = GibbsThomsonAt(T);
  for (size_t i = 0; i < numberOfClass; ++i) {
    const double R = radius[i];
    if (R == 0.0) {
      error.Fatal("we can't have radius equal to 0 in growth");
    }
    const double K = gibbsThomson.At(R);
    // A class so small that its solubility product overflows (a thin plate
    // of large aspect ratio) dissolves at the law's limit, (X - Xi) over
    // |alpha x - Xi| tending to -1, as the two-element law lets it.
    if (std::isinf(K) && equilibriumProduct > 0.0 && std::isfinite(equilibriumProduct)) {
      radius[i] = R - D / R * dt;
      continue;
    }
    const double interfaceContent = PowerOf(K / equilibriumProduct, inverseN);
    const double velocity =
        D / R * (X - interfaceContent) / std::fabs(precipitateContent - interfaceContent);
    radius[i] = R + velocity * dt;
  }
}

void Precipitate::GrowthTwoElementNumeric(double alpha, double const& dt, double const& T,
                                          std::vector<Element const*> const& limiting,
                                          std::vector<Element const*> const& equilibrium) {
  const double shapeFactor = GrowthShapeFactor(shapeIndex, aspectRatio, error, "growth 2 elements");
  auto limitingSolute = [&](Element const& element) {
    const double n = GetThisElementChemistry(element.GetName());
    return LimitingSolute{element.GetDiffusionCoefficient(T) * boostPrecipitateDiffusion * shapeFactor,
                          element.GetSolidSolContent(), alpha * (n / atomsPerMolecule), n};
  };
  const LimitingSolute first = limitingSolute(*limiting[0]);
  const LimitingSolute second = limitingSolute(*limiting[1]);
  const double n1 = first.n;
  const double n2 = second.n;
  const double X1 = first.X;
  const double X2 = second.X;
  const double D1 = first.D;
  const double D2 = second.D;
  const double x1 = n1 / atomsPerMolecule;
  const double x2 = n2 / atomsPerMolecule;

  double equilibriumProduct = 1.0;
  for (Element const* e : equilibrium) {
    equilibriumProduct *= PowerOf(e->GetSolidSolContent(), GetThisElementChemistry(e->GetName()));
  }
  const double logEquilibriumProduct = std::log(equilibriumProduct);

  std::vector<double> c(6, 0.0);
  c[4] = n1;
  c[5] = n2;
  const std::vector<std::vector<double>> table(1);
  const double lower = 0.0;
  const double upper = x1;
  const double inverseN2 = 1.0 / n2;
  const double xHigh = first.c;
  const double yHigh = second.c;
  const bool bothBelowPhase = X1 < xHigh && X2 < yHigh;

  auto solve = [&](double a, double b) {
    if (nonLinearAlgorithm == 1.0) {
      return mathematic.newtonRaphson(a, b, "2elementSphere", alpha, c, table, &growthFailure);
    }
    if (nonLinearAlgorithm == 2.0) {
      return mathematic.constrainedNewtonRaphson(a, b, "2elementSphere", alpha, c, table, &growthFailure);
    }
    if (nonLinearAlgorithm == 3.0) {
      return mathematic.BrentAlgorithm(a, b, "2elementSphere", alpha, c, table, &growthFailure);
    }
    return mathematic.Dichotomy(a, b, "2elementSphere", alpha, c, table, &growthFailure);
  };

  // Equal velocities for both elements, D'1 (X1 - x) / (alpha x1 - x) =
  // D'2 (X2 - y) / (alpha x2 - y), with x^n1 y^n2 = K: with y eliminated, a
  // scalar equation in the interface content x of element 1.
  //
  // Only one root has both interface contents below their levels in the
  // phase (x < alpha x1 and y < alpha x2): the one the velocity law stands
  // for. On [xLow, alpha x1], where y(xLow) = alpha x2, the equation falls
  // from positive to negative through that root alone. The bracket [0, x1]
  // (widened once to alpha x1) can hold other roots as well: below xLow when
  // element 1 is much the faster one, and between alpha x1 and x1 when the
  // phase is less dense in atoms than the solid solution (alpha < 1). A root
  // found there would give a wrong, often huge, velocity, and the bracketing
  // finders refuse such a bracket when it holds two roots. The root is then
  // sought on [xLow, alpha x1] instead.
  const GibbsThomson gibbsThomson = GibbsThomsonAt(T);
  for (size_t i = 0; i < numberOfClass; ++i) {
    const double R = radius[i];
    if (R == 0.0) {
      error.Fatal("we can't have radius equal to 0 in growth");
    }
    const double K = gibbsThomson.At(R) / equilibriumProduct;
    const double K2 = PowerOf(K, inverseN2);
    c[0] = D2 * X2 - D1 * alpha * x2;
    c[1] = D1 * X1 * alpha * x2 - D2 * X2 * alpha * x1;
    c[2] = (D1 - D2) * K2;
    c[3] = (D2 * alpha * x1 - D1 * X1) * K2;

    const double xLow = PowerOf(K / PowerOf(yHigh, n2), 1.0 / n1);
    // At xLow >= alpha x1 the class's solubility product is at least that of
    // the phase's own contents, (alpha x1)^n1 (alpha x2)^n2: no interface
    // composition has both contents below the phase's. A class shrinking
    // towards its removal can pass there, and a re-grid can move one far
    // below. The velocity law, written with |alpha x - x|, then has one
    // root, both contents above the phase's (alpha x1 < x < xLow), where the
    // class dissolves. The bracket [0, x1] need not hold it (the finders
    // then find none) and can hold wrong ones, and the equation in x loses
    // its digits as K grows: the speed comes from the equation of that root
    // alone, which always has it. With xLow < alpha x1 the equation is
    // positive at xLow and negative at alpha x1: a sign test that fails
    // there has lost it to rounding, next to R0, where that bracket shrinks
    // to nothing. The speed of that root holds on both sides of R0, and is
    // taken there too.
    const bool physicalBracket = xLow < xHigh && mathematic.Sphere2elem(xLow, c) > 0.0 &&
                                 mathematic.Sphere2elem(xHigh, c) < 0.0;
    auto dissolve = [&] {
      const double logK = gibbsThomson.LogAt(R) - logEquilibriumProduct;
      const double velocity = -DissolutionSpeed(first, second, logK) / R;
      radius[i] = R + velocity * dt;
    };
    if (bothBelowPhase && !physicalBracket) {
      dissolve();
      continue;
    }
    auto physical = [&](double root) { return root > xLow && root < xHigh; };

    // The same sign tests as the bracketing finders make on [0, x1], then on
    // [0, alpha x1]: where both fail, they (and the Newton solvers, which
    // fall back on Brent there) would end the run.
    bool refused = false;
    if (physicalBracket) {
      const double f0 = mathematic.Sphere2elem(lower, c);
      refused = f0 * mathematic.Sphere2elem(upper, c) > 0.0 &&
                f0 * mathematic.Sphere2elem(upper * alpha, c) > 0.0;
    }
    double x = 0.0;
    const bool solved = !refused;
    if (solved) {
      x = solve(lower, upper);
      if (growthFailure != nullptr) return;
    }
    if (physicalBracket && !(solved && physical(x))) {
      x = solve(xLow, xHigh);
      if (growthFailure != nullptr) return;
      // Plain Newton may still leave the bracket; Brent cannot.
      if (!physical(x)) {
        x = mathematic.BrentAlgorithm(xLow, xHigh, "2elementSphere", alpha, c, table, &growthFailure);
        if (growthFailure != nullptr) return;
      }
      // Brent stops on an end of a bracket narrower than its tolerance, next
      // to R0, where the velocity from x is no longer resolved (infinite at
      // alpha x1).
      if (bothBelowPhase && !physical(x)) {
        dissolve();
        continue;
      }
    }
    const double velocity = D1 / R * (X1 - x) / std::fabs(alpha * x1 - x);
    radius[i] = R + velocity * dt;
  }
}

void Precipitate::GrowthGeneral(double /*alpha*/, double const& /*dt*/, double const& /*T*/,
                                std::vector<Element const*> const& /*limiting*/,
                                std::vector<Element const*> const& /*equilibrium*/) {
  error.Fatal("Still a bug in GrowthGeneral resolution");
}
