#include "foundation/content_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

double const eps = std::numeric_limits<double>::epsilon();

// Either side of the rounding band at both bounds: a content past 0 or 1
// by four ulps of 1 or less is the bound; one past it by more, a real
// excursion, stays as it is and out of range.
TEST(ContentRange, AContentPastItsBoundByRoundingIsTheBoundAndARealExcursionStays) {
  struct Case {
    double content;
    double settled;
    bool inRange;
  };
  double const below = std::nextafter(-4.0 * eps, -1.0);  // one step past the band under 0
  std::vector<Case> const cases = {
      {1.0 + eps, 1.0, true},  // 1.0000000000000002, of a balance that rounded up
      {1.0 + 4.0 * eps, 1.0, true},
      {1.0 + 5.0 * eps, 1.0 + 5.0 * eps, false},
      {1.001, 1.001, false},
      {-1e-19, 0.0, true},
      {-4.0 * eps, 0.0, true},
      {below, below, false},
      {-1e-6, -1e-6, false},
      // Inside the range nothing moves, the bounds included.
      {0.0, 0.0, true},
      {1.0, 1.0, true},
      {1.0 - eps / 2.0, 1.0 - eps / 2.0, true},
      {1e-300, 1e-300, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.content);
    double const settled = SettledContent(c.content);
    EXPECT_EQ(settled, c.settled);
    EXPECT_FALSE(std::signbit(settled) && settled == 0.0);
    EXPECT_EQ(ContentInRange(settled), c.inRange);
  }
  // What is no number stays so, and out of range.
  for (double const value : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    double const settled = SettledContent(value);
    EXPECT_TRUE(settled == value || (std::isnan(settled) && std::isnan(value)));
    EXPECT_FALSE(ContentInRange(settled));
  }
}

}  // namespace
