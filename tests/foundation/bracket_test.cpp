#include "foundation/bracket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "support/lookup_queries.h"

using testsupport::InOrder;
using testsupport::QueriesAround;
using testsupport::QueryOrder;

namespace {

// A scan from the front, which the bisection must agree with: the first
// point equal to v, or the first interval that holds it strictly; x.size()
// for none.
std::size_t ScanFromTheFront(std::vector<double> const& x, double v) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (v == x[i]) return i;
    if (i + 1 < x.size() && x[i] < v && v < x[i + 1]) return i;
  }
  return x.size();
}

}  // namespace

TEST(Bracket, PlacesEveryValueAsAScanFromTheFrontInAnyOrder) {
  double const infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* label;
    std::vector<double> x;
  };
  const Case cases[] = {
      {"one point", {5.0}},
      {"two points", {0.0, 100.0}},
      {"signs, the smallest and largest magnitudes", {-3.0, -1e-300, 0.0, 4.9e-324, 2.5, 1e300}},
      {"neighbouring doubles",
       {1.0, std::nextafter(1.0, 2.0), std::nextafter(std::nextafter(1.0, 2.0), 2.0)}},
      {"a record of 2000 uneven points", testsupport::IrregularRecord(2000, 10.0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<double> queries = QueriesAround(c.x, false);
    // Values no interval holds: beyond either end and not a number; -0
    // against a point at +0.
    double const notANumber = std::numeric_limits<double>::quiet_NaN();
    for (double v : {-infinity, infinity, notANumber, -0.0}) queries.push_back(v);
    for (QueryOrder order : {QueryOrder::Forward, QueryOrder::Backward, QueryOrder::Jumps}) {
      for (double v : InOrder(queries, order)) {
        ASSERT_EQ(Bracket(c.x, v), ScanFromTheFront(c.x, v)) << "at " << v;
      }
    }
  }
  EXPECT_EQ(Bracket({}, 0.0), 0u);
}

// The readers of the profile, the strain loading and the elastic tables
// check the interpolation bit for bit against a scan from the front with
// the same arithmetic on dense records; here the edges: the points
// themselves, the last one included, a table of one point, and nothing
// where no interval holds v.
TEST(Interpolate, PointsLinesAndNothingOutside) {
  double const notANumber = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> const x = {0.0, 60.0, 160.0};
  std::vector<double> const y = {300.0, 420.0, 370.0};
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(Interpolate(x, y, x[i]), y[i]);
  // Slopes 2 and -0.5, exact in binary: 300 + 2 * 15 and 420 - 0.5 * 40.
  EXPECT_EQ(Interpolate(x, y, 15.0), 330.0);
  EXPECT_EQ(Interpolate(x, y, 100.0), 400.0);
  EXPECT_EQ(Interpolate({5.0}, {7.0}, 5.0), 7.0);
  for (double v : {-1.0, std::nextafter(160.0, 200.0), notANumber}) EXPECT_FALSE(Interpolate(x, y, v)) << v;
  EXPECT_FALSE(Interpolate({5.0}, {7.0}, 6.0));
  EXPECT_FALSE(Interpolate({}, {}, 0.0));
}
