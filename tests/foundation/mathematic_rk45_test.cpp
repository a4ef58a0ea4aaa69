#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/mathematic.h"
#include "support/test_support.h"

using testsupport::ExpectFatal;

namespace {

using Rows = std::vector<std::vector<double>>;

}  // namespace

TEST(MathematicRk45, FollowsTheExponentialRelaxation) {
  const Mathematic m;
  // dy/dt = (p0 - y)/tau: y(t) = p0 + (y0 - p0) exp(-(t - t0)/tau).
  const double p0 = 0.25, tau = 2.0, y0 = 1.0, t0 = 3.0, tEnd = 13.0;
  const Rows rows = m.rk45adaptive(1e-3, {t0, tEnd}, {y0}, 1, {p0, tau});
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front(), (std::vector<double>{t0, y0}));
  EXPECT_DOUBLE_EQ(rows.back()[0], tEnd);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 2u);
    if (k > 0) {
      EXPECT_GT(rows[k][0], rows[k - 1][0]);
    }
    const double exact = p0 + (y0 - p0) * std::exp(-(rows[k][0] - t0) / tau);
    // Steps pass only at a local error near 1e-16 of the state, so the
    // accumulated error stays far below 1e-12.
    EXPECT_NEAR(rows[k][1], exact, 1e-12) << "row " << k;
  }
  // An accepted step grows at most tenfold, a rejected one shrinks at most
  // fivefold, so consecutive accepted steps grow at most tenfold.
  for (std::size_t k = 2; k + 1 < rows.size(); ++k) {
    const double previous = rows[k - 1][0] - rows[k - 2][0];
    const double step = rows[k][0] - rows[k - 1][0];
    EXPECT_LE(step, 10.0 * previous * (1.0 + 1e-9)) << "row " << k;  // 1e-9: time rounding
  }
}

TEST(MathematicRk45, IntervalEdgeCases) {
  const Mathematic m;
  // No interval: only the start point.
  EXPECT_EQ(m.rk45adaptive(0.1, {2.0, 2.0}, {1.0, 3.0}, 1, {0.0, 1.0}),
            (Rows{{2.0, 1.0, 3.0}}));
  EXPECT_EQ(m.rk45adaptive(0.1, {2.0, 1.0}, {1.0}, 1, {0.0, 1.0}), (Rows{{2.0, 1.0}}));

  // A state at rest: the first step h0 is accepted as passed, then one step
  // covers the rest of the interval.
  EXPECT_EQ(m.rk45adaptive(0.25, {0.0, 1.0}, {0.5}, 1, {0.5, 1.0}),
            (Rows{{0.0, 0.5}, {0.25, 0.5}, {1.0, 0.5}}));
  // A first step beyond the end is not cut.
  EXPECT_EQ(m.rk45adaptive(5.0, {0.0, 1.0}, {0.5}, 1, {0.5, 1.0}),
            (Rows{{0.0, 0.5}, {5.0, 0.5}}));

  // The caller's form {t, t + dt} with an accepted first step: two rows.
  // A relaxation time a million times the step keeps the local error tiny.
  const Rows two = m.rk45adaptive(1e-3, {1.0, 1.0 + 1e-3}, {0.0}, 1, {1.0, 1e3});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1][0], 1.0 + 1e-3);
  // An accepted step is accurate to about 1e-16 of the state's scale; 1e-14
  // relative leaves room for the rounding of the stage sums.
  EXPECT_NEAR(two[1][1], -std::expm1(-1e-6), 1e-20);
}

TEST(MathematicRk45, ZeroFirstStepRecordsTheStartAgain) {
  const Mathematic m;
  const Rows rows = m.rk45adaptive(0.0, {0.0, 1.0}, {1.0}, 1, {0.0, 1.0});
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(rows.back()[0], 1.0);
  // Same accuracy argument as for the relaxation above.
  EXPECT_NEAR(rows.back()[1], std::exp(-1.0), 1e-12);
}

TEST(MathematicRk45, OnlyComponentZeroRelaxes) {
  const Mathematic m;
  const Rows rows = m.rk45adaptive(0.01, {0.0, 1.0}, {2.0, -3.0, 7.5}, 1, {1.0, 0.5});
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[2], -3.0);
    EXPECT_EQ(row[3], 7.5);
  }
  EXPECT_NEAR(rows.back()[1], 1.0 + std::exp(-2.0), 1e-12);  // as above
}

TEST(MathematicRk45, FunctionEvaluatesAtTheIncrementedState) {
  const Mathematic m;
  EXPECT_EQ(m.functionRk45(1, {3.0, 2.0}, 0.0, {1.0, 4.0}, {0.5, 9.0}),
            (std::vector<double>{0.75, 0.0}));
}

TEST(MathematicRk45, FatalErrors) {
  const Mathematic m;
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0, 1.0, 2.0}, {1.0}, 1, {0.0, 1.0}); },
              "vector temps must have size 2");
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0}, {1.0}, 1, {0.0, 1.0}); },
              "vector temps must have size 2");
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0, 1.0}, {1.0}, 2, {0.0, 1.0}); },
              "In functionRk45adapt, 'indexFonctionAresoudre' must be 1 or other functions have "
              "to be implemented");
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0, 1.0}, {}, 1, {0.0, 1.0}); },
              "In rk45adaptive, the initial state must hold at least one value");

  // A relaxation time of 0 makes every error estimate no number; a state
  // that is no number does the same. Neither may loop for ever.
  const std::string stuck =
      "In rk45adaptive, the time step became too small to advance the time (error estimate "
      "not finite or not falling with the step)";
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0, 1.0}, {1.0}, 1, {0.0, 0.0}); }, stuck);
  ExpectFatal([&] { m.rk45adaptive(0.1, {0.0, 1.0}, {1.0}, 1, {1.0, 0.0}); }, stuck);
  ExpectFatal(
      [&] {
        m.rk45adaptive(0.1, {0.0, 1.0}, {std::numeric_limits<double>::quiet_NaN()}, 1, {0.0, 1.0});
      },
      stuck);
  // A relaxation time so short that no representable step passes.
  ExpectFatal([&] { m.rk45adaptive(0.1, {1e6, 1e6 + 1.0}, {1.0}, 1, {0.0, 1e-300}); }, stuck);
}

// A first step so long that the stages overflow gives an error norm that is
// no number: the attempt is retried five times shorter, not with a step that
// is no number, and the relaxation then follows its closed form.
TEST(MathematicRk45, AnAttemptThatOverflowsIsRetriedShorter) {
  const Mathematic m;
  const double y0 = 1e306, tau = 1e-2;
  const Rows rows = m.rk45adaptive(1.0, {0.0, 0.1}, {y0}, 1, {0.0, tau});
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.back()[0], 0.1);
  // Local errors near 1e-16 of the state over a few hundred steps.
  EXPECT_NEAR(rows.back()[1], y0 * std::exp(-0.1 / tau), 1e-12 * y0 * std::exp(-0.1 / tau));
}

TEST(MathematicRk45, OneStepFollowsTheDormandPrinceStabilityPolynomial) {
  // For dy/dt = -y one Dormand-Prince 5(4) step multiplies y by
  // R(z) = 1 + z + z^2/2 + z^3/6 + z^4/24 + z^5/120 + z^6/600, z = -h: the
  // z^6/600 term (not 1/720) is specific to this tableau. A state of 1e-20
  // makes the absolute scale 1e-15 dominate, so a step as large as 0.5 is
  // accepted and R(-0.5) differs from exp(-0.5) by 4e-6 relative.
  const Mathematic m;
  const double z = -0.5;
  const double R =
      1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0 +
      z * z * z * z * z / 120.0 + z * z * z * z * z * z / 600.0;
  const Rows rows = m.rk45adaptive(0.5, {0.0, 0.5}, {1e-20}, 1, {0.0, 1.0});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], 0.5);
  // Seven stage sums of terms below 1e-20: relative 1e-14 of rounding.
  EXPECT_NEAR(rows[1][1], 1e-20 * R, 1e-14 * 1e-20);
}

TEST(MathematicRk45, ABoundedIntegrationStopsShortInsteadOfGrowingOrFailing) {
  const Mathematic m;
  // A relaxation time of 1e-6 s over 1 s: the explicit pair needs hundreds
  // of thousands of steps. Bounded, the path stops at the bound, short of the
  // end, and holds the bound's steps plus the start point.
  const Rows stiff = m.rk45adaptive(1e-3, {0.0, 1.0}, {0.0}, 1, {1.0, 1e-6}, 1000);
  ASSERT_EQ(stiff.size(), 1001u);
  EXPECT_LT(stiff.back()[0], 1.0);

  // A relaxation time far below the resolution of t (1e-10 s at 1e6 s): no
  // step that moves t passes. Bounded, the caller gets the start point back
  // instead of a fatal error.
  const Rows frozen = m.rk45adaptive(0.1, {1e6, 1e6 + 1.0}, {1.0}, 1, {0.0, 1e-20}, 1000);
  EXPECT_LT(frozen.back()[0], 1e6 + 1.0);
  EXPECT_EQ(frozen.front(), (std::vector<double>{1e6, 1.0}));

  // Within the bound, the path is the unbounded one, row for row.
  Rows const free = m.rk45adaptive(1e-3, {3.0, 13.0}, {1.0}, 1, {0.25, 2.0});
  EXPECT_EQ(m.rk45adaptive(1e-3, {3.0, 13.0}, {1.0}, 1, {0.25, 2.0}, free.size()), free);

  // A state that is no number still ends the run: a short path would read
  // as a stiff relaxation.
  ExpectFatal(
      [&] {
        m.rk45adaptive(0.1, {0.0, 1.0}, {std::numeric_limits<double>::quiet_NaN()}, 1, {0.0, 1.0}, 1000);
      },
      "In rk45adaptive, the time step became too small to advance the time (error estimate "
      "not finite or not falling with the step)");
}
