// Second populations through the binary: a hold at a high temperature leaves
// coarse precipitates, then a lower one nucleates a fine population; or a
// cooling nucleates its particles in the cold below the few grown in the
// heat. One even grid over the whole phase reads such a fine population at
// one or two of its radii, or gives it a handful of its classes, and loses
// its particles re-grid after re-grid. lin and quad lay each population on a
// grid of its own, and follow old.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

constexpr char kAlSc[] =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.2 44.96 5.31e-4 173000\n"
    "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n";
constexpr char kAlSc03[] =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.3 44.96 5.31e-4 173000\n"
    "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n";
constexpr char kRods[] =
    "matrix Al 4.05e-10 1.66e-29 26.98\n"
    "element Mg 0.5 24.305 1.49e-5 120500\n"
    "element Si 0.7 28.086 1.38e-5 117600\n"
    "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n";
constexpr char kMg5Si6[] =
    "matrix Al 4.05e-10 1.66e-29 26.98\n"
    "element Mg 0.5 24.305 1.49e-4 120500\n"
    "element Si 0.7 28.086 1.38e-4 117600\n"
    "precipitate Bpp 1.6e-29 0.1 10000 -6.92 sphere homogeneous Mg 5 Si 6\n";
constexpr char kBothPhases[] =
    "matrix Al 4.05e-10 1.66e-29 26.98\n"
    "element Mg 0.5 24.305 1.49e-4 120500\n"
    "element Si 0.7 28.086 1.38e-4 117600\n"
    "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
    "precipitate Bpp 1.6e-29 0.1 10000 -6.92 sphere homogeneous Mg 5 Si 6\n";

std::string Data(char const* alloy, std::string const& scheme, int target, std::string const& profile,
                 std::string const& settings = "") {
  return std::string(alloy) + "classManagementType " + scheme + "\ntargetClassNumber " + std::to_string(target) +
         "\ntemperatureProfile " + profile +
         "\nsavethermodynamics resultsThermo 10\nsavedistribution distribution 100000\nnotVerbose\nnodes 1\n" +
         settings;
}

struct Outcome {
  int status = -1;
  std::vector<double> time;    // s, each row
  std::vector<double> number;  // m^-3, each row
  std::size_t laidApartLines = 0;
  std::string console;
  std::string nonFinite;
  std::string outOfRange;
};

Outcome RunCase(char const* alloy, std::string const& scheme, int target, std::string const& profile,
                std::string const& settings = "") {
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(Data(alloy, scheme, target, profile, settings));
  Outcome outcome;
  outcome.status = result.exitStatus;
  outcome.console = result.console;
  if (result.exitStatus != 0) return outcome;
  // t dt T X_... rmean r* fv N Nclass: N is the second to last column.
  for (std::vector<double> const& row : e2e::numericRows("resultsThermo_0.dat", 3)) {
    outcome.time.push_back(row.front());
    outcome.number.push_back(row[row.size() - 2]);
  }
  outcome.laidApartLines =
      e2e::countLines(e2e::splitLines(testsupport::readFile("log.log")), "WARNING: Class management");
  outcome.nonFinite = e2e::firstNonFiniteInFolder(".");
  outcome.outOfRange = e2e::firstFractionOutOfRangeInFolder(".");
  return outcome;
}

// The largest factor, either way, between the number of `run` and that of
// `ref` at the rows of `ref` where it holds at least `floor` of its peak,
// `run` read between its own rows.
double LargestFactorAlong(Outcome const& ref, Outcome const& run, double floor) {
  double const peak = *std::max_element(ref.number.begin(), ref.number.end());
  double largest = 1.0;
  for (std::size_t i = 0; i < ref.time.size(); ++i) {
    if (ref.number[i] < floor * peak) continue;
    auto const at = std::lower_bound(run.time.begin(), run.time.end(), ref.time[i]);
    if (at == run.time.end()) break;
    std::size_t const k = static_cast<std::size_t>(at - run.time.begin());
    double value = run.number[k];
    if (k > 0 && run.time[k] > ref.time[i]) {
      double const w = (ref.time[i] - run.time[k - 1]) / (run.time[k] - run.time[k - 1]);
      value = run.number[k - 1] + w * (run.number[k] - run.number[k - 1]);
    }
    if (!(value > 0.0)) return INFINITY;
    largest = std::max({largest, value / ref.number[i], ref.number[i] / value});
  }
  return largest;
}

// Treatments that leave a fine population beside coarser ones: a second
// step at 647 K or 573 K after 3e5 s at 723 K, a short first hold, a cooling
// ramp, Mg-Si rods and Mg5Si6 aged in two steps. One grid over both
// populations would lose the fine one (down to a fiftieth of old's number).
// Each population on a grid of its own, lin and quad end within 1.5 times
// old's number and stay so along the run, wherever the phase holds a
// twentieth of its peak number; where the even grid's own error on the fine
// population keeps them further at 100 classes, four times the classes
// bring them nearer and within. Each says so at most once in the log.
TEST(TwoStepAgeing, LinAndQuadFollowOldThroughASecondPopulation) {
  struct Case {
    char const* name;
    char const* alloy;
    char const* profile;
  };
  std::vector<Case> const cases = {
      {"two steps, 647 K", kAlSc, "0 723 300000 723 300090 647 1e+06 647"},
      {"two steps, README", kAlSc, "0 723 3e5 723 3.001e5 573 1e6 573"},
      {"a short first hold", kAlSc, "0 723 1e4 723 10090 573 1e6 573"},
      {"a cooling ramp", kAlSc, "0 723 300000 723 310000 523 1e+06 523"},
      {"rods", kRods, "0 470 100000 470 100090 423 200000 423"},
      {"Mg5Si6", kMg5Si6, "0 500 100000 500 100090 440 200000 440"},
      // Cooled slowly from above the solvus: the few nuclei of the heat lie
      // far above the many of the cold.
      {"a slow cooling, 0.3 Sc", kAlSc03, "0 800 300000 800 301000 600 1e+06 600"},
  };
  auto const within = [](double ratio) { return ratio > 1.0 / 1.5 && ratio < 1.5; };
  auto const distance = [](double ratio) { return std::fabs(std::log(ratio)); };
  for (Case const& c : cases) {
    for (char const* scheme : {"lin", "quad"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + scheme);
      Outcome const old = RunCase(c.alloy, "old", 100, c.profile);
      ASSERT_EQ(old.status, 0);
      Outcome const o = RunCase(c.alloy, scheme, 100, c.profile);
      ASSERT_EQ(o.status, 0);
      EXPECT_EQ(o.nonFinite, "");
      EXPECT_EQ(o.outOfRange, "");
      EXPECT_LE(o.laidApartLines, 1u);
      double const ratio = o.number.back() / old.number.back();
      if (within(ratio) && LargestFactorAlong(old, o, 0.05) < 1.5) continue;
      Outcome const old4 = RunCase(c.alloy, "old", 400, c.profile);
      Outcome const o4 = RunCase(c.alloy, scheme, 400, c.profile);
      ASSERT_EQ(old4.status, 0);
      ASSERT_EQ(o4.status, 0);
      double const ratio4 = o4.number.back() / old4.number.back();
      EXPECT_TRUE(within(ratio4)) << ratio << " at 100 classes, " << ratio4 << " at 400";
      EXPECT_LT(distance(ratio4), distance(ratio)) << ratio << " at 100 classes, " << ratio4 << " at 400";
      EXPECT_LT(LargestFactorAlong(old4, o4, 0.05), 1.5);
    }
  }
}

// Both Mg-Si phases: Mg5Si6 coarsened at 500 K, then at 423 K a burst of
// both; the rods take the solute and the fresh Mg5Si6 dissolves again, so
// that the coarse one is what is left of it. One grid over the coarse and
// the fresh Mg5Si6 loses the coarse one or keeps the fresh one; each on a
// grid of its own, lin and quad end with the number and the volume fraction
// of each phase within 1.5 times old's. The few Mg5Si6 nuclei of the start
// of the cooling stretch the fresh grid up to the radii they grow to, and at
// 400 classes its spacing then keeps a tail of the fresh population to the
// end (ten to sixty times the number of old, whose own number four times the
// classes move by 0.1 %): four times the classes bring them within.
TEST(TwoStepAgeing, TwoPhasesKeepEachPopulation) {
  std::string const profile = "0 500 100000 500 100090 423 120000 423";
  auto lastRow = [&](char const* scheme, int target) {
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(Data(kBothPhases, scheme, target, profile));
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    return rows.empty() ? std::vector<double>{} : rows.back();
  };
  std::vector<double> const old = lastRow("old", 400);
  // t dt T X_Mg X_Si X_Al, then rmean r* fv N Nclass of BetaDP and of Bpp.
  ASSERT_EQ(old.size(), 16u);
  std::vector<std::size_t> const columns = {8u, 9u, 13u, 14u};
  for (std::size_t column : columns) ASSERT_GT(old[column], 0.0);
  // The largest factor, either way, between a row's column and old's.
  auto const largestFactor = [&](std::vector<double> const& row) -> double {
    double largest = 1.0;
    for (std::size_t column : columns) {
      double const ratio = row[column] / old[column];
      if (!(ratio > 0.0)) return INFINITY;
      largest = std::max({largest, ratio, 1.0 / ratio});
    }
    return largest;
  };
  for (char const* scheme : {"lin", "quad"}) {
    SCOPED_TRACE(scheme);
    std::vector<double> const row = lastRow(scheme, 400);
    ASSERT_EQ(row.size(), 16u);
    double const factor = largestFactor(row);
    // Runs of 1600 classes last a minute in Release, some twenty times that
    // under the sanitizers: that build leaves them out.
    if (factor < 1.5 || testsupport::kSanitized) continue;
    std::vector<double> const row4 = lastRow(scheme, 1600);
    ASSERT_EQ(row4.size(), 16u);
    double const factor4 = largestFactor(row4);
    EXPECT_LT(factor4, 1.5) << factor << " at 400 classes, " << factor4 << " at 1600";
    EXPECT_LT(factor4, factor) << factor << " at 400 classes, " << factor4 << " at 1600";
  }
}

// The second temperature of the two-step treatment in steps of 1 K from 640
// to 662 K: the ratio of lin and quad to old stays within 30 % of 1 and
// moves by a few per cent from one kelvin to the next, so that a result does
// not hinge on the side of a kelvin on which the second step lies. At the
// default settings the burst of the second step ends 0.6 to 0.9 times its
// converged number, in old as in lin and quad, and that error jitters by
// several per cent from one kelvin to the next; a finer criterion keeps it
// out of the comparison of the grids.
TEST(TwoStepAgeing, AKelvinMoreOrLessMovesTheResultLittle) {
  for (char const* scheme : {"lin", "quad"}) {
    double last = 0.0;
    for (int T2 = 640; T2 <= 662; ++T2) {
      SCOPED_TRACE(std::string(scheme) + ", " + std::to_string(T2) + " K");
      std::string const profile =
          "0 723 300000 723 300090 " + std::to_string(T2) + " 1e+06 " + std::to_string(T2);
      Outcome const old = RunCase(kAlSc, "old", 100, profile, "maxCriterionIncrease 3e-3\n");
      Outcome const o = RunCase(kAlSc, scheme, 100, profile, "maxCriterionIncrease 3e-3\n");
      ASSERT_EQ(old.status, 0);
      ASSERT_EQ(o.status, 0);
      double const ratio = o.number.back() / old.number.back();
      EXPECT_NEAR(ratio, 1.0, 0.3);
      if (last > 0.0) {
        EXPECT_NEAR(ratio, last, 0.08 * last);
      }
      last = ratio;
    }
  }
}

// The line names the scheme, the phase, the populations, the smallest
// nucleus and the grid, in the log and not on the console.
TEST(TwoStepAgeing, TheLogSaysWhichPopulationsAreLaidApart) {
  Outcome const o = RunCase(kAlSc, "quad", 100, "0 723 3e5 723 3.001e5 573 1e6 573");
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.laidApartLines, 1u);
  EXPECT_EQ(o.console.find("Class management"), std::string::npos);
  ScopedTempDir dir;
  ASSERT_EQ(e2e::runData(Data(kAlSc, "lin", 100, "0 723 3e5 723 3.001e5 573 1e6 573")).exitStatus, 0);
  std::vector<std::string> const log = testsupport::readLines("log.log");
  std::string const line =
      "WARNING: Class management lin of Al3Sc: its particles fall into 3 populations apart in radius (nuclei from "
      "6.77e-10 m); each population of two classes or more is laid on an even grid of 100 classes of its own, up to "
      "4 populations.";
  EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << testsupport::readFile("log.log");
}

}  // namespace
