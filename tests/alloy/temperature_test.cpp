/*
 * Tests Temperature, the time-temperature history read from a "temperatureProfile" line: the token
 * layouts it accepts, the layouts it refuses fatally and their messages, linear interpolation
 * between stored points with exact hits returning the stored value, and the span and index
 * accessors on empty, single-point and redefined profiles. Every case builds its profile through
 * the profile helper, so all of them share one parsing path. A dense random record checks
 * GetTemperature bit for bit against a plain scan from the front, with queries given in several
 * orders.
 */
#include "alloy/temperature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/lookup_queries.h"
#include "support/test_support.h"

using testsupport::ExpectFatal;

namespace {

using Tokens = std::vector<std::string>;

// Prepends the "temperatureProfile" keyword to alternating time and temperature tokens and returns
// the parsed Temperature by value, so each caller owns its own profile.
Temperature profile(const Tokens& values) {
  Tokens tokens = {"temperatureProfile"};
  tokens.insert(tokens.end(), values.begin(), values.end());
  Temperature t;
  t.DefineTemperature(tokens);
  return t;
}

}  // namespace

TEST(TemperatureLine, AcceptedLayoutsStoreTheirPoints) {
  struct Case {
    const char* label;
    Tokens values;
    std::vector<double> times;  // with the temperature at each, via exact hits
    std::vector<double> temperatures;
  };
  const Case cases[] = {
      {"two points", {"0", "300", "100", "500"}, {0, 100}, {300, 500}},
      {"three points", {"10", "293", "3600", "773", "7200", "293.5"}, {10, 3600, 7200}, {293, 773, 293.5}},
      {"exponent notation", {"0", "3e2", "1e4", "4.5e2"}, {0, 1e4}, {300, 450}},
      {"one point", {"5", "400"}, {5}, {400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Temperature t = profile(c.values);
    // ASSERT rather than EXPECT because the loop below indexes the stored times by the expected
    // count.
    ASSERT_EQ(t.GetNumberOfTime(), c.times.size());
    for (size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_EQ(t.GetTimeWithIndex(i), c.times[i]);
      // Each listed time is a stored point, so the lookup is an exact hit and must give back the
      // stored temperature, e.g. 293.5 at 7200 s in the three-point case.
      EXPECT_EQ(t.GetTemperature(c.times[i]), c.temperatures[i]);
    }
    EXPECT_EQ(t.GetInitialTime(), c.times.front());
    EXPECT_EQ(t.GetTotalTime(), c.times.back());
  }
}

TEST(TemperatureLine, RefusalsAreFatalWithTheirMessage) {
  struct Case {
    const char* label;
    Tokens values;
    std::string message;
  };
  const std::string increasing = "Time value for temperature definition must be increasing";
  const std::string badTime = "Invalid time for time-temperature history";
  const std::string badTemperature = "Invalid temperature for time-temperature history";
  // With -1 then -2 the order refusal is reported, while -1 then 100 gets the bad-time refusal, so
  // the order is checked before the sign of the first time; an odd token count is reported as a
  // missing temperature.
  const Case cases[] = {
      {"equal times", {"0", "300", "100", "500", "100", "600"}, increasing},
      {"decreasing times", {"0", "300", "100", "500", "50", "600"}, increasing},
      {"decreasing and negative times report the order", {"-1", "300", "-2", "500"}, increasing},
      {"negative first time", {"-1", "300", "100", "500"}, badTime},
      {"negative temperature", {"0", "300", "100", "-500"}, badTemperature},
      {"0 K", {"0", "0", "100", "500"}, badTemperature},
      {"0 K at a later point", {"0", "300", "100", "0"}, badTemperature},
      {"non-numeric temperature", {"0", "hot", "100", "500"},
       "Incorrect value for temperatureProfile: 'hot' is not a number"},
      {"a time without its temperature", {"0", "300", "100"}, badTemperature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectFatal([&] { profile(c.values); }, c.message);
  }
}

TEST(Temperature, InterpolatesLinearlyBetweenPoints) {
  Temperature t = profile({"0", "300", "100", "500"});
  EXPECT_EQ(t.GetTemperature(50.0), 400.0);
  EXPECT_EQ(t.GetTemperature(25.0), 350.0);
  EXPECT_EQ(t.GetTemperature(0.0), 300.0);
  EXPECT_EQ(t.GetTemperature(100.0), 500.0);

  // Hand values on (0 s, 300 K), (60 s, 420 K), (160 s, 370 K).
  Temperature ramp = profile({"0", "300", "60", "420", "160", "370"});
  // Slope 2 K/s: 300 + 2 * 15; slope -0.5 K/s: 420 - 0.5 * 40. Exact in binary.
  EXPECT_EQ(ramp.GetTemperature(15.0), 330.0);
  // 100 s lies in the second interval: slope (370 - 420) / (160 - 60) = -0.5, so 420 - 0.5 * 40 =
  // 400.
  EXPECT_EQ(ramp.GetTemperature(100.0), 400.0);
  // 300 + 2 * 59.9 = 419.8; the product 2 * (59.9 - 0) rounds once.
  EXPECT_NEAR(ramp.GetTemperature(59.9), 419.8, 1e-12);
  EXPECT_EQ(ramp.GetTemperature(60.0), 420.0);
}

TEST(Temperature, InnerPointIsReturnedExactly) {
  // An exact hit on an inner point returns the stored value, with no
  // interpolation and no bracketing search failure.
  Temperature t = profile({"0", "0.1", "0.3", "0.7", "1", "0.2"});
  // 0.3 and 0.7 are not exact in binary, so interpolating from the first interval, (0.6 / 0.3) *
  // 0.3 + 0.1, need not give 0.7 exactly; equality holds only if the stored value is returned.
  EXPECT_EQ(t.GetTemperature(0.3), 0.7);
  EXPECT_EQ(t.GetTemperature(1.0), 0.2);
}

TEST(Temperature, ADenseRecordGivesWhatAScanFromItsStartGave) {
  // A thermocouple record of 1500 uneven points; the profile line carries
  // each number to 17 digits, which read back exactly.
  std::vector<double> const times = testsupport::IrregularRecord(1500, 10.0, 2);
  std::vector<double> temperatures;
  // The fixed seed gives the same temperatures on every run, so a failure can be reproduced.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> kelvin(293.0, 823.0);
  Tokens tokens;
  char number[32];
  for (double t : times) {
    temperatures.push_back(kelvin(random));
    // Seventeen significant digits round-trip any double, so the parsed points equal the generated
    // ones exactly, which the check on every stored time relies on.
    std::snprintf(number, sizeof number, "%.17g", t);
    tokens.push_back(number);
    std::snprintf(number, sizeof number, "%.17g", temperatures.back());
    tokens.push_back(number);
  }
  Temperature const record = profile(tokens);
  ASSERT_EQ(record.GetNumberOfTime(), times.size());
  for (size_t i = 0; i < times.size(); ++i) ASSERT_EQ(record.GetTimeWithIndex(i), times[i]);

  // A scan from the front with the same arithmetic: results written from
  // the profile must not depend by one bit on how the interval is found.
  auto scanned = [&](double t) {
    // Uses the same formula and operation order as the expected interpolation: an exact hit
    // returns the stored value, otherwise slope times offset plus the lower temperature.
    for (size_t i = 0; i < times.size(); ++i) {
      if (t == times[i]) return temperatures[i];
      if (i + 1 < times.size() && times[i] < t && t < times[i + 1])
        return (temperatures[i + 1] - temperatures[i]) / (times[i + 1] - times[i]) * (t - times[i]) +
               temperatures[i];
    }
    // A query outside every interval gives NaN, which ASSERT_EQ never matches, so this test passes
    // only if every query lies within the record.
    return std::numeric_limits<double>::quiet_NaN();
  };
  std::vector<double> const queries = testsupport::QueriesAround(times, true);
  using testsupport::QueryOrder;
  // Forward, backward and jumping orders make sure an answer cannot depend on which queries came
  // before it.
  for (QueryOrder order : {QueryOrder::Forward, QueryOrder::Backward, QueryOrder::Jumps}) {
    for (double t : testsupport::InOrder(queries, order)) {
      ASSERT_EQ(record.GetTemperature(t), scanned(t)) << "at " << t;
    }
  }
}

TEST(Temperature, TimeOutsideTheProfileIsFatal) {
  Temperature t = profile({"0", "300", "100", "500"});
  ExpectFatal([&] { t.GetTemperature(101.0); }, "time out of range");
  ExpectFatal([&] { t.GetTemperature(-1.0); }, "time out of range");
  // NaN fails every comparison, so it is not reported as out of range but reaches the
  // interpolation's own failure message.
  ExpectFatal([&] { t.GetTemperature(std::numeric_limits<double>::quiet_NaN()); },
              "Bad interpolation in GetTemperature");
  // A default Temperature holds no points, so even time 0 is out of range.
  ExpectFatal([] { Temperature().GetTemperature(0.0); }, "time out of range");
}

TEST(Temperature, ProfileSpanAndIndexAccess) {
  Temperature t = profile({"0", "300", "100", "500"});
  EXPECT_EQ(t.GetTotalTime(), 100.0);
  EXPECT_EQ(t.GetInitialTime(), 0.0);
  EXPECT_EQ(t.GetAndCheckInitialTime(), 0.0);
  EXPECT_EQ(t.GetNumberOfTime(), 2u);
  EXPECT_EQ(t.GetTimeWithIndex(1), 100.0);
  ExpectFatal([&] { t.GetTimeWithIndex(2); }, "Time index out of range");

  Temperature later = profile({"20", "300", "80", "500"});
  EXPECT_EQ(later.GetAndCheckInitialTime(), 20.0);
}

TEST(Temperature, ZeroSumsAreRefusedByTheInitialTimeCheck) {
  // A single point at time 0 has a time sum of 0.
  Temperature single = profile({"0", "300"});
  EXPECT_EQ(single.GetInitialTime(), 0.0);
  // The same profile whose GetInitialTime returns 0 is refused here because its time sum is zero.
  ExpectFatal([&] { single.GetAndCheckInitialTime(); }, "total time or Temperature is zero.");
  ExpectFatal([] { Temperature().GetAndCheckInitialTime(); }, "total time or Temperature is zero.");
}

TEST(Temperature, EmptyProfileHasAZeroSpan) {
  Temperature t;
  EXPECT_EQ(t.GetNumberOfTime(), 0u);
  EXPECT_EQ(t.GetInitialTime(), 0.0);
  EXPECT_EQ(t.GetTotalTime(), 0.0);
  ExpectFatal([&] { t.GetTimeWithIndex(0); }, "Time index out of range");
}

TEST(Temperature, RedefinitionReplacesEveryPoint) {
  Temperature t = profile({"0", "300", "100", "500", "200", "700"});
  // Redefining drops all three earlier points instead of appending to them, so 100 s is now out of
  // range.
  t.DefineTemperature({"temperatureProfile", "10", "350", "30", "450"});
  EXPECT_EQ(t.GetNumberOfTime(), 2u);
  EXPECT_EQ(t.GetInitialTime(), 10.0);
  EXPECT_EQ(t.GetTotalTime(), 30.0);
  EXPECT_EQ(t.GetTemperature(20.0), 400.0);
  ExpectFatal([&] { t.GetTemperature(100.0); }, "time out of range");

  // A copy is independent of its original.
  Temperature copy = t;
  t.DefineTemperature({"temperatureProfile", "0", "600", "1", "600"});
  // The copy still gives 450 K at 30 s after the original is redefined.
  EXPECT_EQ(copy.GetTemperature(30.0), 450.0);
}
