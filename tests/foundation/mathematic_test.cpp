#include "foundation/mathematic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

using testsupport::ExpectFatal;
using testsupport::readFile;
using testsupport::ScopedTempDir;

namespace {

using Table = std::vector<std::vector<double>>;
using Finder = double (Mathematic::*)(double, double, std::string, double const&,
                                      std::vector<double> const&, Table const&, RootFailure*) const;

struct NamedFinder {
  const char* name;
  Finder finder;
};

const std::vector<NamedFinder> allFinders = {
    {"newtonRaphson", &Mathematic::newtonRaphson},
    {"constrainedNewtonRaphson", &Mathematic::constrainedNewtonRaphson},
    {"BrentAlgorithm", &Mathematic::BrentAlgorithm},
    {"Dichotomy", &Mathematic::Dichotomy},
};

// The table the growth law passes along with "2elementSphere".
const Table unusedTable = {{}};

// Coefficients of f(x) = c0 x^((c4+c5)/c5) + c1 x^(c4/c5) + c2 x + c3.
std::vector<double> TwoElement(double c0, double c1, double c2, double c3, double c4, double c5) {
  return {c0, c1, c2, c3, c4, c5};
}

double Solve(const Mathematic& m, Finder finder, double a, double b, double boundFactor,
             const std::vector<double>& c) {
  return (m.*finder)(a, b, "2elementSphere", boundFactor, c, unusedTable, nullptr);
}

}  // namespace

TEST(MathematicInterpolation, PassesThroughItsNodesAndReproducesPolynomials) {
  const Mathematic m;
  EXPECT_DOUBLE_EQ(m.LinearInterpolation(1.0, 1.0, 3.0, 5.0, 9.0), 5.0);
  EXPECT_DOUBLE_EQ(m.LinearInterpolation(3.0, 1.0, 3.0, 5.0, 9.0), 9.0);
  // The line y = 2x + 3 evaluated inside and outside its nodes.
  EXPECT_DOUBLE_EQ(m.LinearInterpolation(2.5, 1.0, 3.0, 5.0, 9.0), 8.0);
  EXPECT_DOUBLE_EQ(m.LinearInterpolation(-1.0, 1.0, 3.0, 5.0, 9.0), 1.0);

  // The parabola y = 2x^2 - 3x + 1 through x = 0.5, 2, 4.
  auto parabola = [](double x) { return 2.0 * x * x - 3.0 * x + 1.0; };
  const double x0 = 0.5, x1 = 2.0, x2 = 4.0;
  const double y0 = parabola(x0), y1 = parabola(x1), y2 = parabola(x2);
  EXPECT_DOUBLE_EQ(m.LagrangeInterpolation(x0, x0, x1, x2, y0, y1, y2), y0);
  EXPECT_DOUBLE_EQ(m.LagrangeInterpolation(x1, x0, x1, x2, y0, y1, y2), y1);
  EXPECT_DOUBLE_EQ(m.LagrangeInterpolation(x2, x0, x1, x2, y0, y1, y2), y2);
  for (double x : {-1.0, 1.0, 3.3, 6.0}) {
    // Exact for a quadratic up to a few roundings of O(10) sized terms.
    EXPECT_NEAR(m.LagrangeInterpolation(x, x0, x1, x2, y0, y1, y2), parabola(x), 1e-12) << x;
  }
}

TEST(MathematicEquations, EvaluateTheirClosedForms) {
  const Mathematic m;
  // 2 x^(5/3) - x^(2/3) + 3x - 1 at x = 8: 2*32 - 4 + 24 - 1.
  EXPECT_NEAR(m.Sphere2elem(8.0, TwoElement(2.0, -1.0, 3.0, -1.0, 2.0, 3.0)), 83.0, 1e-12);
  // Two elements, A = 2, B = 4, at x = 1:
  // element 0: (2*1 - 1*(3 - 2*1)/(4 - 1))^1 = 5/3;
  // element 1: (2*0.5 - 2*(1 - 2*0.5)/(4 - 2))^2 = 1; minus 0.25.
  const Table table = {{1.0, 2.0}, {1.0, 2.0}, {3.0, 1.0}, {1.0, 0.5}, {0.25}, {2.0}, {4.0}};
  EXPECT_NEAR(m.SphereNelem(1.0, {}, table), 5.0 / 3.0 - 0.25, 1e-15);
}

TEST(MathematicRootFinders, FindKnownRootsOfTwoElementEquations) {
  struct Equation {
    const char* name;
    std::vector<double> c;
    double root;
    double slopeAtRoot;
  };
  const double r = 0.05;
  const std::vector<Equation> equations = {
      {"x^2 - 0.001", TwoElement(1.0, 0.0, 0.0, -0.001, 1.0, 1.0), std::sqrt(0.001),
       2.0 * std::sqrt(0.001)},
      {"x^(5/3) + x^(2/3) - k",
       TwoElement(1.0, 1.0, 0.0, -(std::pow(r, 5.0 / 3.0) + std::pow(r, 2.0 / 3.0)), 2.0, 3.0), r,
       5.0 / 3.0 * std::pow(r, 2.0 / 3.0) + 2.0 / 3.0 * std::pow(r, -1.0 / 3.0)},
      {"0.0025 - x^2", TwoElement(-1.0, 0.0, 0.0, 0.0025, 1.0, 1.0), r, -2.0 * r},
  };
  ScopedTempDir dir;  // any warning goes to a scratch log
  const Mathematic m;
  for (const Equation& e : equations) {
    for (const NamedFinder& f : allFinders) {
      const double x = Solve(m, f.finder, 0.0, 0.1, 1.5, e.c);
      // Brackets end at width 1e-9; Newton ends at residual 1e-9, which is
      // 1e-9/|slope| away from the root (the slopes here are >= 0.06).
      const double tolerance = 1e-9 / std::fmin(1.0, std::fabs(e.slopeAtRoot));
      EXPECT_NEAR(x, e.root, tolerance) << e.name << " with " << f.name;
    }
  }
  EXPECT_EQ(readFile("log.log"), "");
}

TEST(MathematicRootFinders, WidenTheBracketOnceByTheBoundFactor) {
  ScopedTempDir dir;
  const Mathematic m;
  // Root 0.15 lies beyond b = 0.1 but inside 2b.
  const std::vector<double> c = TwoElement(0.0, 0.0, 1.0, -0.15, 1.0, 1.0);
  for (const NamedFinder& f : allFinders) {
    EXPECT_NEAR(Solve(m, f.finder, 0.0, 0.1, 2.0, c), 0.15, 1e-9) << f.name;
  }
  EXPECT_EQ(readFile("log.log"), "");

  // Root 0.25 lies beyond 2b as well: no root, the finder's text for the
  // caller, and nothing in the log.
  const std::vector<double> far = TwoElement(0.0, 0.0, 1.0, -0.25, 1.0, 1.0);
  const std::vector<std::pair<Finder, std::string>> bracketing = {
      {&Mathematic::Dichotomy, "Dicho Sphere2elem: invalid bounds f"},
      {&Mathematic::BrentAlgorithm, "Brent Sphere2elem: invalid bounds f"}};
  for (const auto& [finder, text] : bracketing) {
    RootFailure failure = nullptr;
    EXPECT_TRUE(std::isnan((m.*finder)(0.0, 0.1, "2elementSphere", 2.0, far, unusedTable, &failure)));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(std::string(failure), text);
    // Without a place for the text, the NaN alone says it.
    EXPECT_TRUE(std::isnan(Solve(m, finder, 0.0, 0.1, 2.0, far)));
  }
  // A Newton solver that falls back on Brent passes Brent's failure on.
  Mathematic oneStep;
  oneStep.SetNRmaximumCount(1.0);
  RootFailure failure = nullptr;
  EXPECT_TRUE(std::isnan(oneStep.newtonRaphson(0.0, 0.1, "2elementSphere", 2.0, far, unusedTable, &failure)));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(std::string(failure), "Brent Sphere2elem: invalid bounds f");
  EXPECT_EQ(readFile("log.log"),
            "WARNING: NewtonRaphson met its maximum nb of iterations->switch on dichotomy algorithm\n");
}

TEST(MathematicRootFinders, RootAtAnEndOfTheBracket) {
  const Mathematic m;
  // f(x) = x - 0.1: b is the root.
  const std::vector<double> atB = TwoElement(0.0, 0.0, 1.0, -0.1, 1.0, 1.0);
  EXPECT_EQ(m.BrentAlgorithm(0.0, 0.1, "2elementSphere", 2.0, atB, unusedTable), 0.1);
  // Dichotomy keeps halving: within half the final width of b.
  EXPECT_NEAR(m.Dichotomy(0.0, 0.1, "2elementSphere", 2.0, atB, unusedTable), 0.1, 0.5e-9);

  // f(x) = x: a is the root, so every halving keeps [0, m]. After 27 halvings
  // the width 0.1/2^27 is first below 1e-9 and the midpoint is 0.1/2^28,
  // exact since halving a double is exact.
  const std::vector<double> atA = TwoElement(0.0, 0.0, 1.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(m.Dichotomy(0.0, 0.1, "2elementSphere", 2.0, atA, unusedTable), std::ldexp(0.1, -28));
}

TEST(MathematicRootFinders, BracketingEndsWithAToleranceOfZero) {
  Mathematic m;
  m.SetTolerance_Brent_Dicho(0.0);
  const std::vector<double> c = TwoElement(1.0, 0.0, 0.0, -0.001, 1.0, 1.0);
  // Stops once the bracket is two neighbouring doubles: a few ulps of the
  // root plus the rounding of the residual near it.
  EXPECT_NEAR(m.Dichotomy(0.0, 0.1, "2elementSphere", 2.0, c, unusedTable), std::sqrt(0.001),
              1e-15);
  EXPECT_NEAR(m.BrentAlgorithm(0.0, 0.1, "2elementSphere", 2.0, c, unusedTable), std::sqrt(0.001),
              1e-15);
}

TEST(MathematicRootFinders, GeneralSphereWithBracketingFinders) {
  const Mathematic m;
  // One element, A = 0, B = 1: f(x) = 1/(1 - x) - 2, root 0.5.
  const Table table = {{1.0}, {1.0}, {1.0}, {0.0}, {2.0}, {0.0}, {1.0}};
  EXPECT_NEAR(m.Dichotomy(0.0, 0.9, "generalSphere", 2.0, {}, table), 0.5, 1e-9);
  EXPECT_NEAR(m.BrentAlgorithm(0.0, 0.9, "generalSphere", 2.0, {}, table), 0.5, 1e-9);

  // No sign change on [0, 0.4].
  ExpectFatal([&] { m.Dichotomy(0.0, 0.4, "generalSphere", 2.0, {}, table); },
              "Dicho SphereNelem: initial upper bound increased");
  ExpectFatal([&] { m.BrentAlgorithm(0.0, 0.4, "generalSphere", 2.0, {}, table); },
              "Brent SphereNelem: initial upper bound increased???");
}

TEST(MathematicRootFinders, UnknownEquationsAreFatal) {
  const Mathematic m;
  const std::vector<double> c = TwoElement(0.0, 0.0, 1.0, -0.05, 1.0, 1.0);
  struct Case {
    Finder finder;
    std::string equation;
    std::string message;
  };
  const std::vector<Case> cases = {
      {&Mathematic::Dichotomy, "2elementsphere", "Dichotomy not implemented for this"},
      {&Mathematic::BrentAlgorithm, "", "Brent not implemented for this"},
      {&Mathematic::newtonRaphson, "sphere", "Newton raphson not implemented for this growth equation"},
      {&Mathematic::constrainedNewtonRaphson, "sphere", "v not implemented for this growth equation"},
      {&Mathematic::newtonRaphson, "generalSphere",
       "Newton raphson not implemented for 'generalSphere'"},
      {&Mathematic::constrainedNewtonRaphson, "generalSphere",
       "constrainedNewtonRaphson not implemented for 'generalSphere'"},
  };
  for (const Case& k : cases) {
    ExpectFatal([&] { (m.*k.finder)(0.0, 0.1, k.equation, 2.0, c, unusedTable, nullptr); }, k.message);
  }
}

TEST(MathematicNewton, IterationLimitFallsBackOnBrentWithAWarning) {
  ScopedTempDir dir;
  Mathematic m;
  m.SetNRmaximumCount(1.0);  // no Newton step at all
  const std::vector<double> c = TwoElement(1.0, 0.0, 0.0, -0.001, 1.0, 1.0);
  const double brent = m.BrentAlgorithm(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable);
  EXPECT_EQ(m.newtonRaphson(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable), brent);
  EXPECT_EQ(m.constrainedNewtonRaphson(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable), brent);
  EXPECT_EQ(readFile("log.log"),
            "WARNING: NewtonRaphson met its maximum nb of iterations->switch on dichotomy "
            "algorithm\n"
            "WARNING: Constraied NewtonRaphson met its maximum nb of iterations->switch on "
            "dichotomy algorithm\n");
}

TEST(MathematicNewton, CounterTestFollowsTheLoop) {
  // f(x) = x - 0.03 is solved exactly by one Newton step from 0.05. A limit
  // of 2 permits that one step, but the counter then equals the limit, so
  // the solvers still warn and return Brent's root; a limit of 3 does not.
  const std::vector<double> c = TwoElement(0.0, 0.0, 1.0, -0.03, 1.0, 1.0);
  const std::vector<std::pair<double, std::string>> cases = {
      {2.0,
       "WARNING: NewtonRaphson met its maximum nb of iterations->switch on dichotomy "
       "algorithm\n"
       "WARNING: Constraied NewtonRaphson met its maximum nb of iterations->switch on "
       "dichotomy algorithm\n"},
      {3.0, ""},
  };
  for (const auto& k : cases) {
    ScopedTempDir dir;
    Mathematic m;
    m.SetNRmaximumCount(k.first);
    // One exact step, or Brent's bracket width 1e-9.
    EXPECT_NEAR(m.newtonRaphson(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable), 0.03, 1e-9);
    EXPECT_NEAR(m.constrainedNewtonRaphson(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable), 0.03,
                1e-9);
    EXPECT_EQ(readFile("log.log"), k.second) << "limit " << k.first;
  }
}

TEST(MathematicNewton, ToleranceBecomesRelativeNearAnAlmostRootEnd) {
  ScopedTempDir dir;
  const Mathematic m;
  // x^(5/3) + x^(2/3) - k with its root 1e-13 below b = 0.1: |f(b)| is about
  // 1e-13, so the residual tolerance becomes about 1e-16 and the root must be
  // found to within 1e-16/f'(root) (f' about 1.6), plus a few ulps of 0.1.
  const double root = 0.1 - 1e-13;
  const std::vector<double> c = TwoElement(
      1.0, 1.0, 0.0, -(std::pow(root, 5.0 / 3.0) + std::pow(root, 2.0 / 3.0)), 2.0, 3.0);
  for (const NamedFinder& f : {allFinders[0], allFinders[1]}) {
    EXPECT_NEAR(Solve(m, f.finder, 0.0, 0.1, 1.5, c), root, 1e-16) << f.name;
  }
  // With that end residual raised above 1e-9, a residual of 1e-9 is enough.
  Mathematic loose;
  loose.SetTolerance_Brent_Dicho(1e-6);
  const double x = loose.newtonRaphson(0.0, 0.1, "2elementSphere", 1.5, c, unusedTable);
  EXPECT_LE(std::fabs(loose.Sphere2elem(x, c)), 1e-6);
  EXPECT_EQ(readFile("log.log"), "");
}

TEST(MathematicNewton, NoNumberOrFlatTangentFallsBackOnBrent) {
  struct Case {
    const char* name;
    std::vector<double> c;
    double root;
  };
  const std::vector<Case> cases = {
      // sqrt(x) - 0.01: the first Newton step from 0.05 lands at a negative x,
      // where the square root is no number.
      {"sqrt(x) - 0.01", TwoElement(0.0, 1.0, 0.0, -0.01, 1.0, 2.0), 1e-4},
      // x^2 - 0.1x - 0.0011: the tangent is exactly flat at the start point
      // 0.05; the root 0.11 lies in the bracket widened to [0, 0.2].
      {"x^2 - 0.1x - 0.0011", TwoElement(1.0, -0.1, 0.0, -0.0011, 1.0, 1.0), 0.11},
  };
  const Mathematic m;
  for (const Case& k : cases) {
    ScopedTempDir dir;
    // Brent's bracket width 1e-9 bounds the error.
    EXPECT_NEAR(m.newtonRaphson(0.0, 0.1, "2elementSphere", 2.0, k.c, unusedTable), k.root, 1e-9)
        << k.name;
    EXPECT_EQ(readFile("log.log"),
              "WARNING: NewtonRaphson met its maximum nb of iterations->switch on dichotomy "
              "algorithm\n")
        << k.name;
  }
  {
    // The constrained solver halves the step back into the bracket instead.
    ScopedTempDir dir;
    EXPECT_NEAR(m.constrainedNewtonRaphson(0.0, 0.1, "2elementSphere", 1.5, cases[0].c,
                                           unusedTable),
                1e-4, 1e-9 / 50.0);  // residual 1e-9, slope 0.5/sqrt(1e-4) = 50
    EXPECT_EQ(readFile("log.log"), "");
  }
  {
    ScopedTempDir dir;
    EXPECT_NEAR(m.constrainedNewtonRaphson(0.0, 0.1, "2elementSphere", 2.0, cases[1].c,
                                           unusedTable),
                0.11, 1e-9);
    EXPECT_EQ(readFile("log.log"),
              "WARNING: Constraied NewtonRaphson met its maximum nb of iterations->switch on "
              "dichotomy algorithm\n");
  }
}

TEST(MathematicNewton, ConstrainedStepThatCannotEnterTheBracketFindsNoRoot) {
  // f(x) = x + 1 has its root at -1: every step points below a = 0 and needs
  // ever more halvings as the iterate creeps toward 0.
  ScopedTempDir dir;
  Mathematic m;
  m.SetNRmaximumCount(1000.0);
  const std::vector<double> c = TwoElement(0.0, 0.0, 1.0, 1.0, 1.0, 1.0);
  RootFailure failure = nullptr;
  EXPECT_TRUE(std::isnan(m.constrainedNewtonRaphson(0.0, 0.1, "2elementSphere", 2.0, c, unusedTable, &failure)));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(std::string(failure), "Huge relaxation in constrained NR->we strop algorithm");
  EXPECT_EQ(readFile("log.log"), "");
}
