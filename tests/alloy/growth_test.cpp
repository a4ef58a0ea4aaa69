#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "foundation/error.h"
#include "support/test_support.h"

namespace {

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

const double kB = 1.38e-23;
const double T = 573.0;
const double vatSS = 1.66e-29;
const double alpha = vatSS / 1.7e-29;  // phases of makePhase (Vat = 1.7e-29)

struct Alloy {
  Matrix matrix;
  std::vector<Element> elements;
};

// Al with the solutes {name, D0, Q} at the given solid-solution contents; the
// matrix entry Al (content: the rest) comes last.
Alloy makeAlloy(std::vector<std::vector<std::string>> const& solutes,
                std::vector<double> const& contents) {
  Alloy alloy;
  alloy.matrix.DefineMatrix({"matrix", "Al", "4.05e-10", "1.66e-29", "27"});
  int index = 0;
  double rest = 1.0;
  for (size_t i = 0; i < solutes.size(); ++i) {
    alloy.elements.push_back(
        Element({"element", solutes[i][0], "0.1", "50", solutes[i][1], solutes[i][2]}, index++));
    alloy.elements.back().SetSolidSolContent(contents[i]);
    rest -= contents[i];
  }
  alloy.elements.push_back(Element({"element", "Al", "99", "27", "0", "0"}, index));
  alloy.elements.back().SetSolidSolContent(rest);
  return alloy;
}

Precipitate makePhase(Alloy const& alloy, std::vector<std::string> const& shape,
                      std::string const& logKs, std::vector<std::string> const& chemistry,
                      std::string const& vat = "1.7e-29") {
  std::vector<std::string> tokens = {"precipitate", "P", vat, "0.1", "0", logKs};
  tokens.insert(tokens.end(), shape.begin(), shape.end());
  tokens.push_back("homogeneous");
  tokens.insert(tokens.end(), chemistry.begin(), chemistry.end());
  Precipitate phase(alloy.elements);
  phase.DefinePrecipitate(tokens);
  return phase;
}

// Interface content x of the first limiting element recovered from one step:
// v = (D1 / R) (X1 - x) / (alpha x1 - x) with alpha x1 > x.
double interfaceContent(double R, double Rnew, double dt, double D1, double X1, double x1,
                        double a = alpha) {
  const double u = (Rnew - R) / dt * R / D1;
  return (X1 - u * a * x1) / (1.0 - u);
}

// Diffusion coefficients with an exact ratio: 2^-60 m2/s and 1e4 or 2e4 times
// that (Q = 0), written in hexadecimal so that strtod reads them exactly.
const std::string slowD = "0x1p-60";
const std::string fastD1e4 = "0x1.388p-47";  // 1e4 * 2^-60
const std::string fastD2e4 = "0x1.388p-46";  // 2e4 * 2^-60
const double slow = std::ldexp(1.0, -60);

}  // namespace

// One solute plus the matrix element: the one-element law with the matrix
// held at equilibrium, Xi = (Ks exp(2 gamma Vat n / (R kT)) / Xal^3)^(1/1).
TEST(Growth, OneSoluteWithTheMatrixElementUsesTheClosedForm) {
  for (double boost : {1.0, 2.0}) {
    Alloy alloy = makeAlloy({{"Sc", "1e-18", "0"}}, {0.002});
    Precipitate phase = makePhase(alloy, {"sphere"}, "-5", {"Sc", "1", "Al", "3"});
    phase.SetSurfaceEnergy(0.1);
    phase.SetBoostPrecipitateDiffusion(boost);
    const double R = 2e-9, dt = 1.0;
    phase.DefineInitialDistribution({R, -R}, {1e20, 1e20});
    phase.Growth(alloy.elements, alloy.matrix, dt, T);
    const double Xal = 0.998;
    const double Ks = std::pow(10.0, -5.0);
    const double Xi = Ks * std::exp(2.0 * 0.1 * 1.7e-29 * 4.0 / (R * kB * T)) / (Xal * Xal * Xal);
    const double v = 1e-18 * boost / R * (0.002 - Xi) / std::fabs(alpha * 0.25 - Xi);
    // Same handful of exp/pow evaluations in another order.
    EXPECT_NEAR(phase.GetRadius(0) - R, v * dt, 1e-12 * std::fabs(v * dt)) << boost;
    EXPECT_GT(phase.GetRadius(0), R);
    // A negative radius (from an overshooting step) is moved, not refused:
    // dissolution removes it afterwards.
    EXPECT_LT(phase.GetRadius(1), 0.0);
  }
}

// A class so small that its solubility product overflows (exp beyond 709)
// has an infinite interface content: the law's limit, (X - Xi) / |alpha x -
// Xi| = -1, dissolves it at D/R, where the quotient itself is inf/inf.
TEST(Growth, OneSoluteAClassWhoseSolubilityProductOverflowsDissolvesAtTheLimit) {
  Alloy alloy = makeAlloy({{"Sc", "1e-18", "0"}}, {0.002});
  Precipitate phase = makePhase(alloy, {"sphere"}, "-5", {"Sc", "1", "Al", "3"});
  phase.SetSurfaceEnergy(0.1);
  const double tiny = 1e-12;  // m: 2 gamma Vat n / (R kT) = 1720
  const double dt = 1e-9;
  phase.DefineInitialDistribution({tiny, 2e-9}, {1e20, 1e20});
  phase.Growth(alloy.elements, alloy.matrix, dt, T);
  EXPECT_DOUBLE_EQ(phase.GetRadius(0), tiny - 1e-18 / tiny * dt);
  EXPECT_GT(phase.GetRadius(1), 2e-9);  // the other class grows as before
}

// Elements whose diffusivities differ by more than diffusionCoefficientRatio:
// the fast one is at equilibrium at the interface and the slow one alone
// limits the growth. At exactly the ratio both limit, and the step satisfies
// the flux balance of both elements with local equilibrium x y = Ks.
TEST(Growth, DiffusivityRatioSelectsTheRateLimitingElements) {
  const double XB = 0.001, XA = 0.002, Ks = 1e-7;
  const double R = 2e-9;
  // Slow element B first in the list, the fast A second; phase AB, no Al.
  {
    Alloy alloy = makeAlloy({{"B", slowD, "0"}, {"A", fastD2e4, "0"}}, {XB, XA});
    Precipitate phase = makePhase(alloy, {"sphere"}, "-7", {"A", "1", "B", "1"});
    const double dt = 0.2 * R * R / slow;
    phase.DefineInitialDistribution({R}, {1e20});
    phase.Growth(alloy.elements, alloy.matrix, dt, T);
    // One-element law for B with A at equilibrium: Xi = Ks / XA.
    const double Xi = std::pow(10.0, -7.0) / XA;
    const double v = slow / R * (XB - Xi) / std::fabs(alpha * 0.5 - Xi);
    EXPECT_NEAR(phase.GetRadius(0) - R, v * dt, 1e-12 * std::fabs(v * dt));
  }
  {
    Alloy alloy = makeAlloy({{"B", slowD, "0"}, {"A", fastD1e4, "0"}}, {XB, XA});
    Precipitate phase = makePhase(alloy, {"sphere"}, "-7", {"A", "1", "B", "1"});
    phase.SetBrentDichoAlgorithmTolerance(1e-16);
    double brent = 3.0;
    phase.SetNonLinearAlgorithm(brent);
    const double dt = 0.2 * R * R / slow;
    phase.DefineInitialDistribution({R}, {1e20});
    phase.Growth(alloy.elements, alloy.matrix, dt, T);
    const double Rnew = phase.GetRadius(0);
    const double v = (Rnew - R) / dt;
    const double x = interfaceContent(R, Rnew, dt, slow, XB, 0.5);
    const double y = std::pow(10.0, -7.0) / x;
    const double vA = 1e4 * slow / R * (XA - y) / std::fabs(alpha * 0.5 - y);
    // Cancellation among the terms of the interface equation limits the root
    // to ~1e-11 relative, and XA - y, 1e4 times smaller than XA, amplifies
    // that in the fast element's flux: 1e-5 relative.
    EXPECT_NEAR(vA, v, 1e-5 * std::fabs(v));
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, XB);
    (void)Ks;
  }
}

// Two rate-limiting elements: every root finder gives the same interface
// content, to within the tolerance of the finder. The phase is denser in atoms
// than the solid solution (alpha > 1), so that the bracket [0, x1] holds the
// physical root only.
TEST(Growth, FourRootFindersAgreeOnTheTwoElementGrowthRate) {
  ScopedTempDir dir;  // a Newton fallback would write its warning to log.log
  // Zr (slow, first) and Sc at 573 K, diffusivity ratio ~1.4e4 kept below the
  // threshold.
  Alloy alloy = makeAlloy({{"Zr", "7.28e-2", "242e3"}, {"Sc", "5.31e-4", "173e3"}},
                          {0.001, 0.002});
  const double DZr = 7.28e-2 * std::exp(-242e3 / (8.314 * T));
  const std::vector<double> radii = {2e-9, 5e-9, 2e-8};
  const double dt = 1e6;
  std::vector<std::vector<double>> contents;  // per finder, per class
  for (double algorithm : {3.0, 1.0, 2.0, 4.0}) {
    Precipitate phase =
        makePhase(alloy, {"sphere"}, "-8", {"Zr", "1", "Sc", "1", "Al", "6"}, "1.2e-29");
    phase.SetDiffusionCoefficientRatio(1e5);
    phase.SetSurfaceEnergy(0.1);
    phase.SetNonLinearAlgorithm(algorithm);
    phase.DefineInitialDistribution(radii, {1e20, 1e20, 1e20});
    phase.Growth(alloy.elements, alloy.matrix, dt, T);
    std::vector<double> x;
    for (size_t i = 0; i < radii.size(); ++i) {
      x.push_back(interfaceContent(radii[i], phase.GetRadius(i), dt, DZr, 0.001, 1.0 / 8.0,
                                   vatSS / 1.2e-29));
      EXPECT_GT(phase.GetRadius(i), radii[i]) << "finder " << algorithm;
    }
    contents.push_back(x);
  }
  for (size_t f = 1; f < contents.size(); ++f) {
    for (size_t i = 0; i < radii.size(); ++i) {
      // Brent and dichotomy stop on a bracket of 1e-9; Newton converges
      // quadratically well below its residual tolerance. 2e-9 covers both
      // ends of the comparison.
      EXPECT_NEAR(contents[f][i], contents[0][i], 2e-9) << "finder " << f << " class " << i;
    }
  }
}

// Al3(Sc0.5Zr0.5)-like phase at 673 K, less dense in atoms than Al
// (alpha ~ 0.96), with Sc ~1600 times faster than Zr. Besides the physical
// root (both interface contents below their levels in the phase) the bracket
// [0, x1] then holds a root above alpha x1 when the slow Zr comes first, and a
// root near 0 when the fast Sc comes first: a finder that takes the former
// shrinks the class at ~3e-10 m/s, and a bracketing finder (Brent,
// dichotomy) can refuse the latter bracket. Whatever the finder and the
// order of the element lines, the step must be the one of equal fluxes of
// both elements with local equilibrium.
TEST(Growth, TwoElementGrowthFindsThePhysicalRootWhateverTheElementOrder) {
  ScopedTempDir dir;  // a Newton fallback would write its warning to log.log
  const double T673 = 673.0;
  const double a = vatSS / 1.727e-29;
  const double xPhase = 0.125;  // Sc and Zr each 0.5 of 4 atoms
  const std::vector<std::string> sc = {"Sc", "5.31e-4", "173e3"};
  const std::vector<std::string> zr = {"Zr", "7.28e-2", "242e3"};
  const double XSc = 0.002, XZr = 0.0005;
  const std::vector<double> radii = {3e-10, 1e-9, 3e-9, 2e-8};
  const double dt = 1.0;

  // Reference: equal velocities D (X - c) / (alpha xPhase - c) of Zr (content
  // z) and Sc (content w = K^2 / z from z^0.5 w^0.5 = K), solved by bisection
  // in z on the interval where both contents stay below alpha xPhase; the
  // difference of velocities falls from +inf to -inf across it.
  Alloy reference = makeAlloy({sc, zr}, {XSc, XZr});
  Precipitate referencePhase = makePhase(reference, {"sphere"}, "-4.3",
                                         {"Al", "3", "Sc", "0.5", "Zr", "0.5"}, "1.727e-29");
  referencePhase.SetSurfaceEnergy(0.1);
  const long double DSc = reference.elements[0].GetDiffusionCoefficient(T673);
  const long double DZr = reference.elements[1].GetDiffusionCoefficient(T673);
  const long double Xal = reference.elements[2].GetSolidSolContent();
  const long double top = static_cast<long double>(a) * xPhase;
  std::vector<double> expected;
  for (double R : radii) {
    const long double K = referencePhase.SolProdGibbsThomsonCalculation(T673, R) / (Xal * Xal * Xal);
    long double low = K * K / top, high = top;
    for (int k = 0; k < 200; ++k) {
      const long double z = (low + high) / 2;
      const long double w = K * K / z;
      const long double g = DZr * (XZr - z) / (top - z) - DSc * (XSc - w) / (top - w);
      (g > 0 ? low : high) = z;
    }
    const long double z = (low + high) / 2;
    expected.push_back(static_cast<double>(DZr / R * (XZr - z) / (top - z)));
  }
  // The set shrinks below the critical radius and grows above it.
  ASSERT_LT(expected.front(), 0.0);
  ASSERT_GT(expected.back(), 0.0);

  for (bool scFirst : {true, false}) {
    Alloy alloy = scFirst ? makeAlloy({sc, zr}, {XSc, XZr}) : makeAlloy({zr, sc}, {XZr, XSc});
    for (double algorithm : {1.0, 2.0, 3.0, 4.0}) {
      Precipitate phase = makePhase(alloy, {"sphere"}, "-4.3",
                                    {"Al", "3", "Sc", "0.5", "Zr", "0.5"}, "1.727e-29");
      phase.SetSurfaceEnergy(0.1);
      // Tight finders, so that the comparison tests the root and not the
      // tolerances: the content of Sc, when it is the unknown, sits within
      // 1e-4 of its bulk value and its velocity is that small difference.
      phase.SetBrentDichoAlgorithmTolerance(1e-15);
      phase.SetNewtonRaphsonAlgorithmTolerance(1e12);
      phase.SetNonLinearAlgorithm(algorithm);
      phase.DefineInitialDistribution(radii, std::vector<double>(radii.size(), 1e20));
      phase.Growth(alloy.elements, alloy.matrix, dt, T673);
      for (size_t i = 0; i < radii.size(); ++i) {
        const double v = (phase.GetRadius(i) - radii[i]) / dt;
        // A root to ~1e-13 of the Sc content becomes ~1e-9 of the velocity
        // through that difference; 1e-6 leaves room for the dichotomy.
        EXPECT_NEAR(v, expected[i], 1e-6 * std::fabs(expected[i]))
            << (scFirst ? "Sc" : "Zr") << " first, finder " << algorithm << ", class " << i;
      }
    }
  }
}

// A beta''-like phase (Mg 1 Si 1, Si the faster) at 470 K whose classes lie
// below the radius R0 where the Gibbs-Thomson product K reaches c1 c2, the
// product of the phase's own contents c = alpha x (a class that a re-grid
// moved there): every interface composition on K then has a content above the
// phase's, and no root lies in the bracket [0, x1]: a finder held to that
// bracket refuses the class, which ends the run, or settles on a point that
// is no root. The velocity law D (X - c_i) / |c - c_i| has one root there,
// both contents above the phase's, at a speed s = -v R that solves
// (s c1 - D1 X1)(s c2 - D2 X2) = K (s - D1)(s - D2) with s above D1 and D2:
// the class dissolves, whatever the finder.
TEST(Growth, TwoElementClassAboveThePhaseProductDissolvesAtTheSpeedOfItsOnlyRoot) {
  ScopedTempDir dir;  // a Newton fallback would write its warning to log.log
  const double T470 = 470.0;
  const double D1 = 4.5e-20, D2 = 8.8e-20;  // Mg, Si (Q = 0)
  const double X1 = 0.0055, X2 = 0.0029;
  const double c = vatSS / 1.814e-29 * 0.5;  // c1 = c2
  const std::vector<std::string> mg = {"Mg", "4.5e-20", "0"}, si = {"Si", "8.8e-20", "0"};
  Alloy alloy = makeAlloy({mg, si}, {X1, X2});
  auto phaseWith = [&alloy](double algorithm) {
    Precipitate phase = makePhase(alloy, {"sphere"}, "-5.281", {"Mg", "1", "Si", "1"}, "1.814e-29");
    phase.SetSurfaceEnergy(0.065);
    phase.SetNonLinearAlgorithm(algorithm);
    return phase;
  };
  // R0 by bisection on K(R), which falls with R.
  Precipitate probe = phaseWith(3.0);
  double low = 1e-12, high = 1e-9;
  for (int k = 0; k < 200; ++k) {
    const double middle = 0.5 * (low + high);
    (probe.SolProdGibbsThomsonCalculation(T470, middle) > c * c ? low : high) = middle;
  }
  const double R0 = high;
  ASSERT_GT(R0, 2e-11);
  ASSERT_LT(R0, 1e-10);

  // Just inside R0, further in, and so far that K overflows: s tends to the
  // larger D, within a relative c^2 / K, already at 0.5 R0.
  const std::vector<double> radii = {R0 * (1.0 - 1e-3), 0.9 * R0, 0.5 * R0, 1e-12, 1e-13};
  std::vector<double> expected;
  for (double R : radii) {
    const long double K = probe.SolProdGibbsThomsonCalculation(T470, R);
    if (std::isinf(K)) {
      expected.push_back(D2);
      continue;
    }
    const long double a = static_cast<long double>(c) * c - K;
    const long double b = K * (D1 + D2) - static_cast<long double>(c) * (D2 * X2 + D1 * X1);
    const long double q = static_cast<long double>(D1) * D2 * (X1 * X2 - K);
    const long double root = std::sqrt(b * b - 4 * a * q);
    const long double s1 = (-b - root) / (2 * a), s2 = (-b + root) / (2 * a);
    expected.push_back(static_cast<double>(std::max(s1, s2)));
  }
  ASSERT_GT(expected[0], 1e2 * D2);  // near R0 the speed diverges

  // Either element line first: the faster element is then the first or the
  // second limiting element.
  for (bool siFirst : {false, true}) {
    alloy = siFirst ? makeAlloy({si, mg}, {X2, X1}) : makeAlloy({mg, si}, {X1, X2});
    for (double algorithm : {1.0, 2.0, 3.0, 4.0}) {
      SCOPED_TRACE(std::string(siFirst ? "Si" : "Mg") + " first, finder " + std::to_string(algorithm));
      for (size_t i = 0; i < radii.size(); ++i) {
        Precipitate phase = phaseWith(algorithm);
        const double R = radii[i];
        phase.DefineInitialDistribution({R}, {1e20});
        // A step that takes about the class's own radius away.
        const double dt = R * R / expected[i];
        phase.Growth(alloy.elements, alloy.matrix, dt, T470);
        ASSERT_EQ(phase.GetGrowthFailure(), nullptr) << "class " << i;
        const double s = -(phase.GetRadius(0) - R) / dt * R;
        // The speed is solved to rounding; the quadratic loses a few digits
        // to the cancellation of its large terms near R0, and R + v dt rounds.
        EXPECT_NEAR(s, expected[i], 1e-9 * expected[i]) << "class " << i;
      }
      // Just outside R0 the root of the bracket, both contents just below
      // the phase's, gives the same speed: both diverge as 1 / |K - c1 c2|,
      // alike to first order in the distance to R0 (1e-3 here). 2e-2 covers
      // the finders' tolerances on a content within ~1e-3 of c1.
      Precipitate phase = phaseWith(algorithm);
      const double R = R0 * (1.0 + 1e-3);
      phase.DefineInitialDistribution({R}, {1e20});
      const double dt = R * R / expected[0];
      phase.Growth(alloy.elements, alloy.matrix, dt, T470);
      const double s = -(phase.GetRadius(0) - R) / dt * R;
      EXPECT_NEAR(s, expected[0], 2e-2 * expected[0]);
    }
  }
}

// Classes of Mg-Si phases of three stoichiometries at 470 K at R0, where K
// meets c1^n1 c2^n2, and up to 64 ulps on either side. There the bracket
// [xLow, alpha x1] shrinks below the finders' tolerance and its sign tests
// below rounding, and the switch to the speed of the root beyond R0 (tested
// in x) and that speed (solved in logarithms) can put a class on opposite
// sides of R0. The traps there: stopping on alpha x1 itself (a radius of
// minus infinity), taking a root outside the bracket (a class that grows, or
// barely moves), and a speed that divides by a Q of 0. The velocity law
// D (X - c_i) / |c - c_i| diverges at R0 as 1 / |ln K - ln(c1^n1 c2^n2)|:
// each class must dissolve, at a finite speed no smaller than the law's at
// 1e-12 from R0 (the true speed is ~100 times that or more here, K rounding
// within ~1e-14 of R0's).
TEST(Growth, TwoElementClassesWithinUlpsOfR0DissolveAtAFiniteSpeed) {
  ScopedTempDir dir;  // a Newton fallback would write its warning to log.log
  const double T470 = 470.0;
  const double D1 = 4.5e-20, D2 = 8.8e-20;  // Mg, Si (Q = 0)
  const double X1 = 0.0055, X2 = 0.0029;
  const double a = vatSS / 1.814e-29;
  const std::vector<std::string> mg = {"Mg", "4.5e-20", "0"}, si = {"Si", "8.8e-20", "0"};
  struct Chemistry {
    const char* mg;
    const char* si;
  };
  for (Chemistry chemistry : {Chemistry{"1", "1"}, Chemistry{"2", "1"}, Chemistry{"5", "6"}}) {
    const double n1 = std::stod(chemistry.mg), n2 = std::stod(chemistry.si);
    const double c1 = a * n1 / (n1 + n2), c2 = a * n2 / (n1 + n2);
    Alloy alloy = makeAlloy({mg, si}, {X1, X2});
    auto phaseWith = [&alloy, chemistry](double algorithm) {
      Precipitate phase = makePhase(alloy, {"sphere"}, "-5.281",
                                    {"Mg", chemistry.mg, "Si", chemistry.si}, "1.814e-29");
      phase.SetSurfaceEnergy(0.065);
      phase.SetNonLinearAlgorithm(algorithm);
      return phase;
    };
    // R0 by bisection on K(R), which falls with R.
    Precipitate probe = phaseWith(3.0);
    const double product = std::pow(c1, n1) * std::pow(c2, n2);
    double low = 1e-12, high = 1e-8;
    for (int k = 0; k < 200; ++k) {
      const double middle = 0.5 * (low + high);
      (probe.SolProdGibbsThomsonCalculation(T470, middle) > product ? low : high) = middle;
    }
    std::vector<double> radii;
    double R = high;
    for (int k = 0; k < 64; ++k) R = std::nextafter(R, 0.0);
    for (int k = 0; k <= 128; ++k, R = std::nextafter(R, 1.0)) radii.push_back(R);

    // The law's speed s = -v R at R0 (1 -+ 1e-12): with sigma = 1 / t, the
    // contents c_i(t) = (c_i - D_i X_i t) / (1 - D_i t) on K give
    // v R = -1 / |t|, both contents below the phase's for t < 0 (above R0),
    // above for 0 < t < 1 / max D (below R0); sum n_i ln c_i(t) rises with t.
    auto lawSpeed = [&](double radius) {
      const long double K = probe.SolProdGibbsThomsonCalculation(T470, radius);
      const long double logK = std::log(K);
      auto G = [&](long double t) {
        return n1 * std::log((c1 - D1 * X1 * t) / (1 - D1 * t)) +
               n2 * std::log((c2 - D2 * X2 * t) / (1 - D2 * t)) - logK;
      };
      long double tLow = -1.0L, tHigh = 1.0L / D2;
      if (G(0) > 0) {
        tHigh = 0;
        while (G(tLow) > 0) tLow *= 2;
      } else {
        tLow = 0;
      }
      for (int k = 0; k < 300; ++k) {
        const long double t = (tLow + tHigh) / 2;
        (G(t) > 0 ? tHigh : tLow) = t;
      }
      return static_cast<double>(2 / std::fabs(tLow + tHigh));
    };
    const double slowest = std::min(lawSpeed(high * (1.0 - 1e-12)), lawSpeed(high * (1.0 + 1e-12)));
    ASSERT_GT(slowest, 1e9 * D2);  // far into the divergence

    for (bool siFirst : {false, true}) {
      alloy = siFirst ? makeAlloy({si, mg}, {X2, X1}) : makeAlloy({mg, si}, {X1, X2});
      for (double algorithm : {1.0, 2.0, 3.0, 4.0}) {
        SCOPED_TRACE(std::string("Mg") + chemistry.mg + "Si" + chemistry.si + (siFirst ? ", Si" : ", Mg") +
                     " first, finder " + std::to_string(algorithm));
        Precipitate phase = phaseWith(algorithm);
        phase.DefineInitialDistribution(radii, std::vector<double>(radii.size(), 1e20));
        const double dt = 1e-3;
        phase.Growth(alloy.elements, alloy.matrix, dt, T470);
        ASSERT_EQ(phase.GetGrowthFailure(), nullptr);
        for (size_t i = 0; i < radii.size(); ++i) {
          const double Rnew = phase.GetRadius(i);
          const int ulps = static_cast<int>(i) - 64;
          EXPECT_TRUE(std::isfinite(Rnew)) << "R0 " << ulps << " ulps";
          EXPECT_GE(-(Rnew - radii[i]) / dt * radii[i], slowest) << "R0 " << ulps << " ulps";
        }
      }
    }
  }
  // Newton falls back on Brent on brackets this narrow more often than the
  // log keeps its warning: the count left out goes to this folder's log, not
  // to a later test's.
  LogOmittedWarnings();
}

// Aspect ratio laws: after growth the ratio follows the law at the new mean
// radius, and the numbers are rescaled so that the volume fraction is the one
// of the new radii with the old ratio.
TEST(Growth, AspectRatioLawsFollowTheMeanRadiusAtConstantVolume) {
  struct Case {
    std::vector<std::string> shape;
  };
  // cylinderFunction: 1.5 below 1e-9 m, 2 c1 R + c2 up to 1e-8 m (c1 = 1e8,
  // c2 = 1), 2 c3 R + c4 above. RodFunction: c2 / (1 - c0 R) with c0 = 1e7.
  for (Case c : {Case{{"cylinderFunction", "1.5", "1e8", "1", "0", "3", "1e-9", "1e-8"}},
                 Case{{"RodFunction", "1e7", "3"}}}) {
    Alloy alloy = makeAlloy({{"Sc", "1e-18", "0"}}, {0.002});
    Precipitate phase = makePhase(alloy, c.shape, "-5", {"Sc", "1", "Al", "3"});
    const double initialRatio = phase.GetAspectRatio();
    phase.DefineInitialDistribution({2e-9, 4e-9}, {1e21, 3e21});
    phase.Growth(alloy.elements, alloy.matrix, 1e3, T);

    // Volume with the new radii and the old ratio, rebuilt on a copy.
    Precipitate oldShape = phase;
    oldShape.SetAspectRatio(initialRatio);
    oldShape.DefineInitialDistribution({phase.GetRadius(0), phase.GetRadius(1)},
                                       {1e21, 3e21});
    const double R0 = phase.GetRadius(0), R1 = phase.GetRadius(1);
    EXPECT_GT(R0, 2e-9);
    const double mean = (1e21 * R0 + 3e21 * R1) / 4e21;
    const double law = c.shape[0] == "RodFunction" ? 3.0 / (1.0 - 1e7 * mean) : 2e8 * mean + 1.0;
    EXPECT_NEAR(phase.GetAspectRatio(), law, 1e-12 * law) << c.shape[0];
    EXPECT_NE(phase.GetAspectRatio(), initialRatio);
    // Rescaling is one ratio of sums: a few roundings.
    EXPECT_NEAR(phase.VolumeFraction(), oldShape.VolumeFraction(),
                1e-12 * oldShape.VolumeFraction())
        << c.shape[0];
    EXPECT_NEAR(phase.GetNumber(1) / phase.GetNumber(0), 3.0, 1e-12) << c.shape[0];

    // Classes that hold no precipitate (an initial distribution with empty
    // classes) keep a number of 0, not the NaN of a 0/0 rescaling.
    Precipitate empty = makePhase(alloy, c.shape, "-5", {"Sc", "1", "Al", "3"});
    empty.DefineInitialDistribution({2e-9, 4e-9}, {0.0, 0.0});
    empty.Growth(alloy.elements, alloy.matrix, 1e3, T);
    EXPECT_EQ(empty.GetNumber(0), 0.0) << c.shape[0];
    EXPECT_EQ(empty.GetNumber(1), 0.0) << c.shape[0];
    EXPECT_GT(empty.GetRadius(0), 2e-9) << c.shape[0];
  }
}

TEST(Growth, FatalErrors) {
  struct Case {
    const char* message;
    std::vector<std::vector<std::string>> solutes;
    std::vector<double> contents;
    std::vector<std::string> chemistry;
    int shapeIndex;
    std::vector<double> radii;
  };
  const std::vector<std::vector<std::string>> three = {
      {"Sc", "1e-18", "0"}, {"Zr", "2e-18", "0"}, {"Er", "3e-18", "0"}};
  const std::vector<Case> cases = {
      {"we can't have radius equal to 0 in growth", {{"Sc", "1e-18", "0"}}, {0.002},
       {"Sc", "1", "Al", "3"}, 1, {1e-9, 0.0}},
      {"we can't have radius equal to 0 in growth", {{"Zr", "1e-18", "0"}, {"Sc", "1e-18", "0"}},
       {0.001, 0.002}, {"Zr", "1", "Sc", "1"}, 1, {0.0}},
      {"Still a bug in GrowthGeneral resolution", three, {0.001, 0.001, 0.001},
       {"Sc", "1", "Zr", "1", "Er", "1"}, 1, {1e-9}},
      // A phase of the matrix alone never reaches the growth: no solute
      // would limit it.
      {"Invalid chemistry for precipitate: P (precipitate line: Al 1 leaves the phase without a solute; at least "
       "one element other than the matrix needs a stoichiometry > 0)",
       {{"Sc", "1e-18", "0"}}, {0.002}, {"Al", "1"}, 1, {1e-9}},
      {"TolmCylinder option valid only for debugging", {{"Sc", "1e-18", "0"}}, {0.002},
       {"Sc", "1", "Al", "3"}, 5, {1e-9}},
      {"This shape is not implemented in growth 1 elements", {{"Sc", "1e-18", "0"}}, {0.002},
       {"Sc", "1", "Al", "3"}, 7, {1e-9}},
      {"This shape is not implemented in growth 2 elements",
       {{"Zr", "1e-18", "0"}, {"Sc", "1e-18", "0"}}, {0.001, 0.002}, {"Zr", "1", "Sc", "1"}, 7,
       {1e-9}},
  };
  for (Case const& c : cases) {
    ScopedTempDir dir;
    auto result = runInChild([&c] {
      Alloy alloy = makeAlloy(c.solutes, c.contents);
      Precipitate phase = makePhase(alloy, {"sphere"}, "-8", c.chemistry);
      phase.SetShapeIndex(c.shapeIndex);
      phase.DefineInitialDistribution(c.radii, std::vector<double>(c.radii.size(), 1e20));
      phase.Growth(alloy.elements, alloy.matrix, 1.0, T);
    });
    const std::string expected = std::string("FATAL ERROR: ") + c.message + "\n";
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_EQ(result.console, expected);
    EXPECT_EQ(readFile("log.log"), expected);
  }
}
