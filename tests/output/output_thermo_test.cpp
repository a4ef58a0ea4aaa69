// Thermodynamic results file and the output schedule.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "output_fixture.h"
#include "support/test_support.h"

using namespace testsupport;
using outputfixture::Phase;
using outputfixture::Profile;
using outputfixture::ThreeEntries;

namespace {

// A node state: elements Mg, Si, Al; phases beta (two classes) and theta
// (none); node volume 123.456789 m3.
struct Node {
  Node() : elements(ThreeEntries()) {
    precipitates.push_back(Phase(elements, "beta", {1e-9, 3e-9}, {1e20, 1e20}));
    precipitates.push_back(Phase(elements, "theta", {}, {}));
    matrix.SetVolumeNode(123.456789);
  }
  std::vector<Element> elements;
  std::vector<Precipitate> precipitates;
  Matrix matrix;
  Mechanical mechanical;
  Temperature profile = Profile();
};

}  // namespace

TEST(ThermoResults, HeaderAndRowWithSeveralElementsAndPhases) {
  ScopedTempDir dir;
  Node node;
  Output output;
  output.SetOutputPrecision(6);
  output.TimeStepThermoResults(3600.0, 1.0 / 3.0, 473.15, node.matrix, node.elements,
                               node.precipitates, 3);
  // beta: mean radius 2e-9, R* 0 (never computed), volume fraction
  // 4pi/3 (1e-27 + 27e-27) 1e20 = 1.17286e-05, 2e20 per m3, 2 classes.
  EXPECT_EQ(readFile("resultsThermo_3.dat"),
            "Elements: Mg Si Al\n"
            "(volume=123.457m3)Precipitates: beta theta\n"
            "t[s] dt[s] T[K] X_Mg X_Si X_Al rmean_beta[m] r*_beta[m] fv_beta N_beta "
            "Nclass_beta rmean_theta[m] r*_theta[m] fv_theta N_theta Nclass_theta \n"
            "3600 0.333333 473.15 0.25 0.25 0.5 2e-09 0 1.17286e-05 2e+20 2 0 0 0 0 0 \n");
}

TEST(ThermoResults, HeavyOutputsAddTheWeightPercentAfterEachEntry) {
  ScopedTempDir dir;
  Node node;
  Output output;
  output.SetOutputPrecision(6);
  output.SetHeavyOuputs(true);
  output.TimeStepThermoResults(10.0, 0.5, 500.0, node.matrix, node.elements, node.precipitates, 0);
  // Weight percents: 100 x M / sum(x M) with sum = 0.25 + 0.75 + 1 = 2.
  EXPECT_EQ(readLines("resultsThermo_0.dat"),
            (std::vector<std::string>{
                "Elements: Mg Si Al", "(volume=123.457m3)Precipitates: beta theta",
                "t[s] dt[s] T[K] X_Mg C_wtPer_Mg X_Si C_wtPer_Si X_Al C_wtPer_Al rmean_beta[m] "
                "r*_beta[m] fv_beta N_beta Nclass_beta rmean_theta[m] r*_theta[m] fv_theta "
                "N_theta Nclass_theta ",
                "10 0.5 500 0.25 12.5 0.25 37.5 0.5 50 2e-09 0 1.17286e-05 2e+20 2 0 0 0 0 0 "}));
}

TEST(ThermoResults, NodeWithoutPhasesAndDefaultPrecision) {
  ScopedTempDir dir;
  Node node;
  node.matrix.SetVolumeNode(1.0);
  Output output;
  output.TimeStepThermoResults(1e-9, 1.0 / 3.0, 500.0, node.matrix, node.elements, {}, 0);
  output.TimeStepThermoResults(2.5, 0.0, 500.0, node.matrix, node.elements, {}, 0);
  // The header is written while firstThermoWrite is set; only the schedule
  // clears it, so the second call starts the file again.
  EXPECT_EQ(readFile("resultsThermo_0.dat"),
            "Elements: Mg Si Al\n"
            "t[s] dt[s] T[K] X_Mg X_Si X_Al \n"
            "2.5 0 500 0.25 0.25 0.5 \n");

  ScopedTempDir other;
  output.TimeStepThermoResults(1e-9, 1.0 / 3.0, 500.0, node.matrix, node.elements, {}, 0);
  EXPECT_EQ(readLines("resultsThermo_0.dat")[2], "1e-09 0.333333333333333 500 0.25 0.25 0.5 ");

  // The node volume keeps its 6 digits at the default precision too.
  ScopedTempDir third;
  node.matrix.SetVolumeNode(123.456789);
  output.TimeStepThermoResults(0.0, 0.0, 500.0, node.matrix, node.elements, node.precipitates, 0);
  EXPECT_EQ(readLines("resultsThermo_0.dat")[1], "(volume=123.457m3)Precipitates: beta theta");
}

TEST(ThermoResults, AFileThatCannotBeOpenedOrWrittenEndsTheRun) {
  // A row that does not reach the file is a result lost: the run fails,
  // naming the file and the system's reason.
  struct Case {
    char const* base;
    bool fullDisk;  // the file is a link to /dev/full
    std::string message;
  };
  std::vector<Case> const cases = {
      {"nodir/results", false,
       "Unable to open file:nodir/results_0.dat (" + std::string(std::strerror(ENOENT)) + ")"},
      {"results", true, "Unable to write file:results_0.dat (" + std::string(std::strerror(ENOSPC)) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.base);
    if (c.fullDisk && !outputfixture::HasFullDisk()) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    ExpectFatal(
        [&c] {
          if (c.fullDisk) outputfixture::LinkToFullDisk("results_0.dat");
          Node node;
          Output output;
          output.DefineThermoOutputs({"savethermodynamics", c.base, "10"});
          output.TimeStepOutput(node.mechanical, node.matrix, node.elements, {}, node.profile, 1, 0.0,
                                300.0, 0.0, 0, 0, true);
        },
        c.message);
  }
}

TEST(ThermoResults, FirstDueOutputReplacesAnEarlierRunsFile) {
  ScopedTempDir dir;
  Node node;
  writeFile("resultsThermo_0.dat", "old run\nold row\n");
  Output output;
  output.TimeStepOutput(node.mechanical, node.matrix, node.elements, {}, node.profile, 1, 0.0,
                        300.0, 0.0, 0, 0, true);
  output.TimeStepOutput(node.mechanical, node.matrix, node.elements, {}, node.profile, 1, 5.0,
                        300.0, 1.0, 10, 0, false);
  EXPECT_EQ(readLines("resultsThermo_0.dat"),
            (std::vector<std::string>{"Elements: Mg Si Al", "t[s] dt[s] T[K] X_Mg X_Si X_Al ",
                                      "0 0 300 0.25 0.25 0.5 ", "5 1 300 0.25 0.25 0.5 "}));
}

namespace {

struct Call {
  std::size_t index;
  double time;
  int step;
  bool forced;
};

// Times (first token) of the rows of the thermodynamic file, and the times
// of the blocks of beta's distribution file.
std::vector<std::string> RowTimes(const std::string& name, std::size_t header, std::size_t stride) {
  std::vector<std::string> times;
  const std::vector<std::string> lines = readLines(name);
  for (std::size_t i = header; i < lines.size(); i += stride) {
    // Distribution blocks start with R*; the number line carries the time.
    const std::string& line = stride == 3 ? lines[i + 1] : lines[i];
    times.push_back(line.substr(0, line.find(' ')));
  }
  return times;
}

void RunCalls(Output& output, const std::vector<Call>& calls) {
  Node node;
  for (const Call& c : calls) {
    output.TimeStepOutput(node.mechanical, node.matrix, node.elements, node.precipitates,
                          node.profile, c.index, c.time, 500.0, 1.0, c.step, 0, c.forced);
  }
}

}  // namespace

TEST(OutputSchedule, PeriodModeRowsAtMultiplesEndAndForcedCalls) {
  ScopedTempDir dir;
  Output output;
  output.DefineThermoOutputs({"savethermodynamics", "resultsThermo", "10"});
  output.DefineDistributionOutputs({"savedistribution", "distribution", "10"});
  // Profile 0, 100, 200 s. The step that ends the profile (step 17) and the
  // forced final call both write a row at 200 s.
  RunCalls(output, {{1, 0.0, 0, true},
                    {1, 50.0, 5, false},
                    {1, 60.0, 10, false},
                    {2, 150.0, 13, false},
                    {2, 190.0, 20, false},
                    {2, 200.0, 17, false},
                    {2, 200.0, 17, true}});
  EXPECT_EQ(RowTimes("resultsThermo_0.dat", 3, 1),
            (std::vector<std::string>{"0", "60", "190", "200", "200"}));
  // The end of the profile alone makes no block due; the forced call does.
  EXPECT_EQ(RowTimes("distributionbeta_0.dat", 3, 3),
            (std::vector<std::string>{"0", "60", "190", "200"}));
  EXPECT_EQ(RowTimes("distributiontheta_0.dat", 3, 3),
            (std::vector<std::string>{"0", "60", "190", "200"}));
  EXPECT_EQ(output.GetNbOfThermoResults(), 0u);
  EXPECT_EQ(output.GetNbOfDistribResults(), 0u);
  EXPECT_FALSE(output.GetFirstThermoWrite());
  EXPECT_FALSE(output.GetFirstDistributionWrite());
}

TEST(OutputSchedule, CouplingModeRowsAtProfilePointsOnly) {
  ScopedTempDir dir;
  Output output;
  output.DefineThermoOutputs({"savethermodynamics", "resultsThermo", "coupling"});
  output.DefineDistributionOutputs({"savedistribution", "distribution", "coupling"});
  RunCalls(output, {{1, 0.0, 0, true},
                    {1, 50.0, 1, false},
                    {1, 100.0, 2, false},
                    {2, 150.0, 3, false},
                    {2, 170.0, 10, false},
                    {2, 200.0, 4, false}});
  EXPECT_EQ(RowTimes("resultsThermo_0.dat", 3, 1), (std::vector<std::string>{"0", "100", "200"}));
  EXPECT_EQ(RowTimes("distributionbeta_0.dat", 3, 3),
            (std::vector<std::string>{"0", "100", "200"}));
  EXPECT_EQ(output.GetNbOfThermoResults(), 3u);
  EXPECT_EQ(output.GetNbOfDistribResults(), 3u);
}

TEST(OutputSchedule, ProfilePointToleranceIsOneMachineEpsilon) {
  ScopedTempDir dir;
  Output output;
  output.DefineThermoOutputs({"savethermodynamics", "resultsThermo", "coupling"});
  output.DefineDistributionOutputs({"savedistribution", "distribution", "coupling"});
  // Profile point 0 s: 2e-16 s is within 2.22e-16 s of it, 3e-16 s is not.
  RunCalls(output, {{0, 2e-16, 1, false}, {0, 3e-16, 2, false}});
  EXPECT_EQ(RowTimes("resultsThermo_0.dat", 3, 1), (std::vector<std::string>{"2e-16"}));
}

TEST(OutputSchedule, ProfileIndexPastTheLastPointIsFatal) {
  ScopedTempDir dir;
  const ProcessResult result = runInChild([] {
    Output output;
    RunCalls(output, {{3, 0.0, 0, true}});
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: Time index out of range\n");
  EXPECT_FALSE(fileExists("resultsThermo_0.dat"));
}

TEST(ThermoResults, HugePrecisionPrintsEveryDigitAtOnce) {
  ScopedTempDir dir;
  // Formatting 1e-300 with %.2147483647g asks the C library for gigabytes
  // and minutes; the alarm turns such a regression into a failed child.
  const ProcessResult result = runInChild([] {
    alarm(20);
    Node node;
    Output output;
    output.SetOutputPrecision(2147483647.0);
    const std::vector<Precipitate> phases{Phase(node.elements, "beta", {1e-300, 0.1}, {1e20, 0.0})};
    output.TimeStepThermoResults(0.1, 1e-300, 500.0, node.matrix, node.elements, {}, 0);
    output.TimeStepDistributionResults(0.1, phases, 0);
  });
  ASSERT_EQ(result.exitStatus, 0);
  // A double's exact decimal value has at most 767 significant digits, so
  // %.800g already writes every digit that a larger precision would.
  auto full = [](double value) {
    char text[1024];
    std::snprintf(text, sizeof text, "%.800g", value);
    return std::string(text);
  };
  const std::string tenth = full(0.1);
  const std::string tiny = full(1e-300);
  EXPECT_EQ(tenth.rfind("0.1000000000000000055511151231257827021181583404541015625", 0), 0u);
  EXPECT_EQ(readLines("resultsThermo_0.dat")[2], tenth + " " + tiny + " 500 0.25 0.25 0.5 ");
  EXPECT_EQ(readLines("distributionbeta_0.dat")[3], "0 " + tiny + " " + tenth);
}
