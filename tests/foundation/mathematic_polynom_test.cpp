#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/mathematic.h"

namespace {

struct Root {
  double re;
  double im;
};

struct Case {
  std::string polynomial;
  std::vector<double> coefficients;  // highest degree first
  std::vector<Root> expected;        // in the order the solver writes them
};

int SolveInto(const Mathematic& m, const std::vector<double>& c, complexe* roots) {
  switch (c.size()) {
    case 2: return m.PolynomFirstDegree(c[0], c[1], roots);
    case 3: return m.polynomSecondDegree(c[0], c[1], c[2], roots);
    case 4: return m.polynomThirdDegree(c[0], c[1], c[2], c[3], roots);
    default: return m.polynomFourthDegree(c[0], c[1], c[2], c[3], c[4], roots);
  }
}

// Closed forms in double precision: a few ulps of the roots' magnitude, more
// where a cube root or an acos of rounded arguments enters.
const double rootTolerance = 1e-12;

}  // namespace

TEST(MathematicPolynom, RealCubeRoot) {
  const Mathematic m;
  EXPECT_NEAR(m.radcubic(27.0), 3.0, 1e-15);  // exponent 1/3 rounded to 16 digits
  EXPECT_NEAR(m.radcubic(-8.0), -2.0, 1e-15);
  EXPECT_EQ(m.radcubic(0.0), 0.0);
}

TEST(MathematicPolynom, KnownRootsInTheSolversOrder) {
  const std::vector<Case> cases = {
      {"2x + 1", {2.0, 1.0}, {{-0.5, 0.0}}},
      {"x^2 - 3x + 2", {1.0, -3.0, 2.0}, {{1.0, 0.0}, {2.0, 0.0}}},
      {"x^2 + 1", {1.0, 0.0, 1.0}, {{0.0, -1.0}, {0.0, 1.0}}},
      {"2x^2 + 4x + 10 (roots -1 -+ 2i)", {2.0, 4.0, 10.0}, {{-1.0, -2.0}, {-1.0, 2.0}}},
      {"0x^2 + 2x - 1", {0.0, 2.0, -1.0}, {{0.5, 0.0}}},
      {"x^3 - 3x + 2 (double root 1)", {1.0, 0.0, -3.0, 2.0}, {{1.0, 0.0}, {-2.0, 0.0}, {1.0, 0.0}}},
      {"x^3 - 3x - 2 (double root -1)", {1.0, 0.0, -3.0, -2.0},
       {{-1.0, 0.0}, {-1.0, 0.0}, {2.0, 0.0}}},
      {"x^3 - x", {1.0, 0.0, -1.0, 0.0}, {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 0.0}}},
      {"x^3 + x", {1.0, 0.0, 1.0, 0.0}, {{0.0, 0.0}, {0.0, -1.0}, {0.0, 1.0}}},
      {"2(x-1)(x-2)(x-4), three real roots", {2.0, -14.0, 28.0, -16.0},
       {{4.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}}},
      {"(x-2)(x^2+2x+5), roots 2 and -1 -+ 2i", {1.0, 0.0, 1.0, -10.0},
       {{2.0, 0.0}, {-1.0, -2.0}, {-1.0, 2.0}}},
      {"x^4 - 5x^2 + 4", {1.0, 0.0, -5.0, 0.0, 4.0},
       {{1.0, 0.0}, {2.0, 0.0}, {-1.0, 0.0}, {-2.0, 0.0}}},
      {"x^4 - 10x^3 + 35x^2 - 50x + 24", {1.0, -10.0, 35.0, -50.0, 24.0},
       {{3.0, 0.0}, {4.0, 0.0}, {2.0, 0.0}, {1.0, 0.0}}},
      // w = y^2 solves w^2 + 5w + 4: w = -4 first, then -1.
      {"x^4 + 5x^2 + 4 (roots -+2i, -+i)", {1.0, 0.0, 5.0, 0.0, 4.0},
       {{0.0, 2.0}, {0.0, 1.0}, {0.0, -2.0}, {0.0, -1.0}}},
  };
  const Mathematic m;
  for (const Case& c : cases) {
    complexe roots[4];
    const int count = SolveInto(m, c.coefficients, roots);
    ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.polynomial;
    for (int k = 0; k < count; ++k) {
      EXPECT_NEAR(roots[k].re, c.expected[k].re, rootTolerance) << c.polynomial << " root " << k;
      EXPECT_NEAR(roots[k].im, c.expected[k].im, rootTolerance) << c.polynomial << " root " << k;
    }
  }
}

TEST(MathematicPolynom, GeneralQuarticThroughTheResolventCubic) {
  struct Quartic {
    std::string polynomial;
    std::vector<double> coefficients;
    std::vector<Root> roots;  // sorted by real part, then imaginary part
  };
  const std::vector<Quartic> cases = {
      {"(x-1)(x-2)(x-3)(x-5)", {1.0, -11.0, 41.0, -61.0, 30.0},
       {{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {5.0, 0.0}}},
      {"2(x-1)(x-2)(x-3)(x-5)", {2.0, -22.0, 82.0, -122.0, 60.0},
       {{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {5.0, 0.0}}},
      {"(x^2+1)(x-1)(x-2)", {1.0, -3.0, 3.0, -3.0, 2.0},
       {{0.0, -1.0}, {0.0, 1.0}, {1.0, 0.0}, {2.0, 0.0}}},
      {"(x^2+2x+5)(x^2-4x+13), roots -1 -+ 2i, 2 -+ 3i", {1.0, -2.0, 10.0, 6.0, 65.0},
       {{-1.0, -2.0}, {-1.0, 2.0}, {2.0, -3.0}, {2.0, 3.0}}},
  };
  const Mathematic m;
  for (const Quartic& q : cases) {
    complexe roots[4];
    ASSERT_EQ(SolveInto(m, q.coefficients, roots), 4) << q.polynomial;
    std::vector<Root> found;
    for (const complexe& r : roots) found.push_back({r.re, r.im});
    std::sort(found.begin(), found.end(), [](const Root& x, const Root& y) {
      // Real parts closer than the tolerance count as equal.
      if (std::fabs(x.re - y.re) > 1e-9) return x.re < y.re;
      return x.im < y.im;
    });
    for (std::size_t k = 0; k < 4; ++k) {
      // Ferrari's route through a cube root and two square roots loses a few
      // more digits than the direct formulas.
      EXPECT_NEAR(found[k].re, q.roots[k].re, 1e-10) << q.polynomial << " root " << k;
      EXPECT_NEAR(found[k].im, q.roots[k].im, 1e-10) << q.polynomial << " root " << k;
    }
  }
}

TEST(MathematicPolynom, LeadingZeroHandsOverToTheLowerDegree) {
  const Mathematic m;
  complexe roots[4];
  roots[3] = {123.0, 456.0};
  // 0x^4 + x^3 - x: three roots, the fourth element untouched.
  EXPECT_EQ(m.polynomFourthDegree(0.0, 1.0, 0.0, -1.0, 0.0, roots), 3);
  EXPECT_NEAR(roots[0].re, 1.0, rootTolerance);
  EXPECT_NEAR(roots[1].re, -1.0, rootTolerance);
  EXPECT_EQ(roots[3].re, 123.0);
  EXPECT_EQ(roots[3].im, 456.0);

  EXPECT_EQ(m.polynomThirdDegree(0.0, 0.0, 4.0, 2.0, roots), 1);
  EXPECT_EQ(roots[0].re, -0.5);

  // No degree below one: a = 0 gives a root that is no finite number.
  EXPECT_EQ(m.PolynomFirstDegree(0.0, 1.0, roots), 1);
  EXPECT_FALSE(std::isfinite(roots[0].re));
}
