// Heat-ups through a solvus through the binary. As the solid solution
// reaches the solvus the critical radius of the dissolving phase diverges
// and changes sign; far beyond the phase's classes it sets nothing, and the
// step is judged by 1/R* instead of its relative change. The runs finish
// in as many steps as their kinetics ask, neither crawling on steps at
// smallestTimeStep nor meeting a critical radius of exactly infinity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::ScopedTempDir;

std::string const alSc =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.3 44.96 5.31e-4 173000\n"
    "precipitate Al3Sc 1.7268e-29 0.1 3326 0.947 sphere homogeneous Sc 1 Al 3\n";
std::string const feC =
    "matrix Fe 2.87e-10 1.18e-29 55.845\n"
    "element C 0.02 12.011 2e-6 84000\n"
    "precipitate Fe3C 9.7e-30 0.25 3500 0.7 sphere homogeneous C 1 Fe 3\n";
std::string const alMgSi =
    "matrix Al 4.05e-10 1.66e-29 26.98\n"
    "element Mg 0.4 24.305 1.49e-5 120500\n"
    "element Si 0.7 28.086 1.38e-5 117600\n"
    "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n";

// A row of the thermodynamic results every this many steps.
std::size_t const stepsPerRow = 10;

std::string Outputs() {
  return "savethermodynamics resultsThermo " + std::to_string(stepsPerRow) +
         "\nsavedistribution distribution 100000\nnotVerbose\nnodes 1\n";
}

// Runs data under a time limit, so that a run that crawls fails the test
// instead of holding up the suite.
testsupport::ProcessResult RunLimited(std::string const& data) {
  testsupport::writeFile("data", data);
  return testsupport::runProgram("/usr/bin/timeout", {"120", KALINOR_BINARY});
}

TEST(SolvusHeating, HeatUpsThroughTheSolvusFinish) {
  // One and two solutes, slow and fast diffusers, from the solid solution
  // and after ageing, both step modes. In the first four R* of the
  // dissolving phase diverges on the way up, where its relative change would
  // hold the steps at smallestTimeStep without end, and can be exactly
  // infinite.
  struct Case {
    char const* name;
    std::string data;
    double endTime;  // s
  };
  Case const cases[] = {
      {"Al-0.3Sc from the solid solution at 0.01 K/s (timeStepManagement 1)",
       alSc + "temperatureProfile 1e-06 623 32700 950\nclassManagementType old\ntargetClassNumber 50\n"
              "timeStepManagement 1\n",
       32700.0},
      // Coarsened at 771 K, cooled to 623 K and heated at 1.8e-4 K/s: R*
      // diverges and changes sign near 355793 s, 651.7 K.
      {"Al-0.3Sc heated at 1.8e-4 K/s after a coarsening (oldWithLess, 500 classes)",
       alSc + "temperatureProfile 1e-06 714 102932 771 136268 735 193591 623 736771 719 959708 688\n"
              "classManagementType oldWithLess\ntargetClassNumber 500\nimprovedMassBalance\n"
              "minDissolutionLimit 2e-10\ntimeStepManagement 1\n",
       959708.0},
      {"Fe-0.02C aged 1 h at 512 K, heated at 0.01 K/s",
       feC + "temperatureProfile 0 512 3600 512 51400 990\nclassManagementType oldWithLess\ntargetClassNumber 50\n",
       51400.0},
      {"Al-Mg-Si aged 8 h at 453 K, heated at 0.01 K/s",
       alMgSi + "temperatureProfile 0 453 28800 453 43500 600\nclassManagementType quad\ntargetClassNumber 50\n",
       43500.0},
      // Some 26000 steps at this accuracy; judged by the relative change of
      // R*, 3000 of them in a row would sit at the floor.
      {"Al-0.2Sc from 293 K at 0.15 K/s, maxCriterionIncrease 0.001",
       "matrix Al 4.04e-10 1.6484e-29 26.98\nelement Sc 0.2 44.96 5.31e-4 173000\n"
       "precipitate Al3Sc 1.7268e-29 0.1 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
       "temperatureProfile 0 293 3000 749\nclassManagementType lin\ntargetClassNumber 20\n"
       "maxCriterionIncrease 0.001\n",
       3000.0},
      // The contents criterion, which R* does not enter: never held at the
      // floor.
      {"the same, judged on the solid-solution contents",
       alMgSi + "temperatureProfile 0 453 28800 453 43500 600\nclassManagementType quad\ntargetClassNumber 50\n"
                "criterion solContent\n",
       43500.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    auto const result = RunLimited(c.data + Outputs());
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFinite("resultsThermo_0.dat"), "");
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_GE(rows.back()[0], c.endTime);
    // Far from a billion: some tens of thousands at most.
    EXPECT_LT(rows.size() * stepsPerRow, 100000u);
    // Steps forced through at smallestTimeStep (1e-9 s) or below come only
    // as the first nuclei appear, a few hundred in a row.
    std::size_t longest = 0;
    std::size_t current = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      current = rows[r][1] <= 1e-9 ? current + 1 : 0;
      longest = std::max(longest, current);
    }
    EXPECT_LT(longest * stepsPerRow, 1000u);
  }
}

// Steps forced through at smallestTimeStep, from the warnings of log.log,
// the repeats that the log folds into one line included.
std::size_t ForcedSteps(std::string const& log) {
  std::size_t count = 0;
  std::size_t at = 0;
  std::string const warning = "Time step < lowerLimite";
  while ((at = log.find(warning, at)) != std::string::npos) {
    std::size_t const end = log.find('\n', at);
    std::string const line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t const repeated = line.find(" repeated ");
    count += repeated == std::string::npos ? 1 : std::stoul(line.substr(repeated + 10));
    at += warning.size();
  }
  return count;
}

TEST(SolvusHeating, AFastHeatUpFromTheAgedStateRunsAtATightSetting) {
  // Fe-0.025C aged 100 s at 650 K, its particles near equilibrium with the
  // matrix, then heated at 100 K/s to 1050 K at maxCriterionIncrease 1e-5.
  // As the solvus passes, R* of Fe3C runs through infinity beside classes
  // of 0.3 um; judged by its relative change out to 1000 times the largest
  // class, the steps sat at smallestTimeStep for some 370000 steps. Beyond
  // twice the largest class, 1/R* judges them, and the dissolution after
  // the solvus takes a million steps that keep growing: the run ends with
  // no step forced through but those of the first nucleation.
  if (testsupport::kSanitized) GTEST_SKIP() << "millions of steps";
  ScopedTempDir dir;
  auto const result = RunLimited(
      "matrix Fe 2.87e-10 1.18e-29 55.845\nelement C 0.025 12.011 2e-6 84000\n"
      "precipitate Fe3C 9.7e-30 0.27 3500 0.7 sphere homogeneous C 1 Fe 3\n"
      "classManagementType oldWithLess\ntargetClassNumber 50\n"
      "temperatureProfile 0 650 100 650 104 1050\nmaxCriterionIncrease 1e-5\nincreaseDT 1.001\n"
      "savethermodynamics resultsThermo 100000\nsavedistribution distribution 999999\nnotVerbose\nnodes 1\n");
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_GE(rows.back()[0], 104.0);
  // Dissolved on the way up.
  EXPECT_EQ(rows.back()[7], 0.0);
  EXPECT_LT(ForcedSteps(testsupport::readFile("log.log")), 100u);
}

// The temperature of the last row that holds the phase (K).
double LastTemperatureWithThePhase(std::vector<std::vector<double>> const& rows, std::size_t fractionColumn) {
  double temperature = 0.0;
  for (std::vector<double> const& row : rows) {
    if (row[fractionColumn] > 0.0) temperature = row[2];
  }
  return temperature;
}

TEST(SolvusHeating, TheHeatUpConvergesAsMaxCriterionIncreaseIsTightened) {
  // Heated at 0.01 K/s, the phase is gone at the solvus of the alloy's
  // nominal contents, T = A / (B - log10(X X_M^3)) from its solubility
  // product log10 Ks = B - A / T: the heating outruns the dissolution of
  // the last classes by 0.5 K (Al-Sc) and 0.9 K (Fe-C), within 1.5 K. A
  // step ten times finer moves that temperature by 0.02 K and the solid
  // solution on the way up by 0.3 % at most, within 0.05 K and 0.5 %.
  struct Case {
    char const* name;
    std::string data;
    double solvus;           // K
    std::size_t fraction;    // column of the volume fraction
    double before;           // s, a time on the way up, the phase still there
  };
  Case const cases[] = {
      // X_Sc = 0.00180243, X_Al = 1 - X_Sc: 3326 / (0.947 + 2.74648).
      {"Al-0.3Sc from the solid solution",
       alSc + "temperatureProfile 1e-06 623 32700 950\nclassManagementType old\ntargetClassNumber 50\n"
              "timeStepManagement 1\n",
       900.50, 7, 26000.0},
      // X_C = 0.000929219, X_Fe = 1 - X_C: 3500 / (0.7 + 3.03310).
      {"Fe-0.02C aged 10 min at 600 K",
       feC + "temperatureProfile 0 600 600 600 39600 990\nclassManagementType oldWithLess\ntargetClassNumber 50\n",
       937.56, 7, 30000.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    double gone[2] = {0.0, 0.0};
    double content[2] = {0.0, 0.0};
    char const* const settings[2] = {"0.01", "0.001"};
    for (int k = 0; k < 2; ++k) {
      ScopedTempDir dir;
      auto const result = RunLimited(c.data + "maxCriterionIncrease " + settings[k] + "\n" + Outputs());
      ASSERT_EQ(result.exitStatus, 0) << result.console;
      std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
      gone[k] = LastTemperatureWithThePhase(rows, c.fraction);
      for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r][0] < c.before) continue;
        // Linear between the rows that frame the time.
        double const w = (c.before - rows[r - 1][0]) / (rows[r][0] - rows[r - 1][0]);
        content[k] = rows[r - 1][3] + w * (rows[r][3] - rows[r - 1][3]);
        break;
      }
    }
    EXPECT_NEAR(gone[0], c.solvus, 1.5);
    EXPECT_NEAR(gone[1], c.solvus, 1.5);
    EXPECT_NEAR(gone[0], gone[1], 0.05);
    EXPECT_NEAR(content[0] / content[1], 1.0, 0.005);
  }
}

// An ageing at 573 K, then a solution treatment at 920 K, above the solvus,
// that dissolves the whole population, then a cooling and an ageing at
// 750 K: the alloy's second life ends as the same treatment of the fresh
// alloy does. Its first life nucleated some 1e24 per m3; counted against
// 1e-5 of that, the nuclei of the second would make no class.
TEST(SolvusHeating, ASecondLifeAfterACompleteDissolutionEndsAsTheFreshAlloy) {
  std::string const alloy =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.3 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType old\ntargetClassNumber 100\n"
      "savethermodynamics resultsThermo 999999\nsavedistribution distribution 999999\nnodes 1\n";
  char const* const profiles[2] = {"0 573 20000 573 20300 920 30000 920 30300 750 50300 750",
                                   "0 920 10000 920 10300 750 30300 750"};
  std::vector<double> last[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(profiles[k]);
    ScopedTempDir dir;
    auto const result = e2e::runData(alloy + "temperatureProfile " + profiles[k] + "\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    last[k] = rows.back();
    ASSERT_EQ(last[k].size(), 10u);
  }
  // Mean radius, volume fraction and number density. The two cool and age
  // alike from the same solid solution; only where their steps fall
  // differs, some 0.1 % here.
  for (std::size_t const column : {5u, 7u, 8u}) {
    SCOPED_TRACE(column);
    EXPECT_GT(last[1][column], 0.0);
    EXPECT_NEAR(last[0][column] / last[1][column], 1.0, 0.01);
  }
}

}  // namespace
