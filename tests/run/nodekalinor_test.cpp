// The run object: its time loops and the end test, run in a child process
// so that their console lines can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run/nodekalinor.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

std::string Data(std::string const& profile, std::string const& nodes) {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 0.2 44.96 5.31e-4 164000\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
         "classManagementType lin\n"
         "targetClassNumber 50\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 1\n"
         "savedistribution distribution 10\n" + nodes;
}

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::vector<double>> Rows(std::string const& file) {
  std::vector<std::vector<double>> rows;
  std::vector<std::string> const lines = readLines(file);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::vector<double> row;
    for (double value; in >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

// Builds the run from "data" in a child process, lets adjust change it,
// then runs the time loop. Returns the console of the loop only.
template <typename Adjust>
testsupport::ProcessResult RunLoop(Adjust adjust) {
  return testsupport::runInChild([&] {
    char const* argv[] = {"kalinor", "-file", "data"};
    NodeKalinor run;
    testing::internal::CaptureStdout();
    run.Initialize(3, argv);
    testing::internal::GetCapturedStdout();
    adjust(run);
    run.Run();
  });
}

std::string const kTwoNodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1e-3 0 0 1\n";

TEST(NodeKalinorRun, LockStepLoopAdvancesAllNodesTogether) {
  ScopedTempDir dir;
  testsupport::writeFile("data", Data("0 600 100 600", kTwoNodes));
  auto const separate = RunLoop([](NodeKalinor&) {});
  ASSERT_EQ(separate.exitStatus, 0) << separate.console;
  std::vector<std::vector<double>> const separateRows = Rows("resultsThermo_1.dat");

  // A connected run whose connection list is still empty: the lock-step
  // loop without any solute exchange.
  auto const together = RunLoop([](NodeKalinor& run) { run.numberOfConnections = 1; });
  ASSERT_EQ(together.exitStatus, 0) << together.console;
  std::vector<std::string> const console = Lines(together.console);
  ASSERT_GT(console.size(), 13u);
  // Rejections name the first node that rejects, and the first accepted
  // step reports the time at which it started.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(console[i], "Time step rejected by node 0");
  EXPECT_EQ(console[10], "Simulation time 0 s of 100 s");
  EXPECT_EQ(together.console.find("Computation ended"), std::string::npos);
  EXPECT_EQ(together.console.find("rejected by node 1"), std::string::npos);
  std::size_t steps = 0;
  for (std::string const& line : console) steps += line.compare(0, 16, "Simulation time ") == 0;
  EXPECT_EQ(console[console.size() - 4], "Time steps: " + std::to_string(steps + 1));
  EXPECT_EQ(console[console.size() - 3], "Rejected time steps: 10");
  // Where the results are: one name per kind of file for all nodes.
  EXPECT_EQ(console[console.size() - 2],
            "Result files of the 2 nodes (<node> = 0 to 1): resultsThermo_<node>.dat, distributionAl3Sc_<node>.dat");
  EXPECT_EQ(console.back(), "Messages of the run: log.log");

  // The same history as node by node, less the forced final row.
  std::vector<std::vector<double>> const node0 = Rows("resultsThermo_0.dat");
  std::vector<std::vector<double>> const node1 = Rows("resultsThermo_1.dat");
  EXPECT_EQ(node0, node1);
  ASSERT_EQ(node1.size() + 1, separateRows.size());
  EXPECT_TRUE(std::equal(node1.begin(), node1.end(), separateRows.begin()));
  // Ten halvings of node 0's initialDT before the first accepted step.
  EXPECT_EQ(node1[1][1], 1e-6 * std::pow(0.5, 10));
}

TEST(NodeKalinorRun, LockStepNodeKeepsItsPointWhenTheCommonStepEndsShortOfIt) {
  // Node 0 has a profile point at 50 s, node 1 at 49.9 s. The common step
  // cut onto 49.9 s ends short of node 0's point, which it must not count
  // as reached: node 0 still lands on 50 s and writes its row there.
  ScopedTempDir dir;
  std::string data = Data("0 600 50 600 100 600", kTwoNodes);
  data.replace(data.find("savethermodynamics resultsThermo 1"), 34, "savethermodynamics resultsThermo coupling");
  testsupport::writeFile("data", data);
  auto const result = RunLoop([](NodeKalinor& run) {
    run.numberOfConnections = 1;
    run.nodes[1].temperature.DefineTemperature({"temperatureProfile", "0", "600", "49.9", "600", "100", "600"});
  });
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  auto times = [](std::string const& file) {
    std::vector<double> values;
    for (std::vector<double> const& row : Rows(file)) values.push_back(row[0]);
    return values;
  };
  EXPECT_EQ(times("resultsThermo_0.dat"), (std::vector<double>{0.0, 50.0, 100.0}));
  EXPECT_EQ(times("resultsThermo_1.dat"), (std::vector<double>{0.0, 49.9, 100.0}));
}

TEST(NodeKalinorRun, NodeByNodeLoopRetriesWithTheReducedStep) {
  ScopedTempDir dir;
  testsupport::writeFile("data", Data("0 600 10 600", kTwoNodes + "reduceDT 0.25\n"));
  auto const result = RunLoop([](NodeKalinor&) {});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  // 1e-6 * 0.25^k falls below 1e-9 after five rejections.
  std::vector<std::vector<double>> const rows = Rows("resultsThermo_1.dat");
  ASSERT_GT(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], 1e-6 * std::pow(0.25, 5));
  std::vector<std::string> const console = Lines(result.console);
  EXPECT_EQ(console[5], "Simulation time " + [] {
              std::ostringstream time;
              time << 1e-6 * std::pow(0.25, 5);
              return time.str();
            }() + " s of 10 s");
}

TEST(NodeKalinorRun, TheEndOfTheProfileIsJudgedWithAnAbsoluteTolerance) {
  ScopedTempDir dir;
  testsupport::writeFile("data", Data("0 600 0.001 600", "nodes 1\n"));
  // 1e-18 s before the end is the end; 1e-15 s before it is not.
  for (auto const& [before, steps] :
       {std::pair<double, std::string>{1e-18, "Time steps: 1"}, std::pair<double, std::string>{1e-15, "Time steps: 2"}}) {
    SCOPED_TRACE(before);
    auto const result = RunLoop([before = before](NodeKalinor& run) { run.nodes[0].time = 0.001 - before; });
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const console = Lines(result.console);
    ASSERT_GE(console.size(), 5u);
    EXPECT_EQ(console[console.size() - 5], "Computation ended for node 0");
    EXPECT_EQ(console[console.size() - 4], steps);
    EXPECT_EQ(console[console.size() - 2], "Result files: resultsThermo_0.dat, distributionAl3Sc_0.dat");
  }
}

TEST(NodeKalinorRun, ParameterLogHoldsTheConstantsInSixDigits) {
  ScopedTempDir dir;
  NodeKalinor run;
  run.WriteParameterLog();
  EXPECT_EQ(readLines("log.log"),
            (std::vector<std::string>{"Constant parameters values", "Max precision for double: 2.22045e-16",
                                      "Gas constant: 8.314", "Boltzman constant: 1.38e-23"}));
}

TEST(NodeKalinorRun, NodeLinesPlaceEveryNodeAndShiftTheNumbers) {
  ScopedTempDir dir;
  testsupport::writeFile("data", Data("0 600 10 600",
                                      "nodes 3\nnode 1 -1 -2 -3 0.5\nnode 3 5 6 7 8\nnode 2 1 2 3 4\n"));
  NodeKalinor run;
  char const* argv[] = {"kalinor"};
  testing::internal::CaptureStdout();
  run.Initialize(1, argv);
  std::string const console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("3 nodes in NodeKalinor: OK\nNode 0 in NodeKalinor: OK\n"
                         "Node 2 in NodeKalinor: OK\nNode 1 in NodeKalinor: OK\n"),
            std::string::npos);
  EXPECT_EQ(run.nodeNumberShift, 1);
  ASSERT_EQ(run.nodes.size(), 3u);
  EXPECT_EQ(run.nodes[0].nodeIndex, 0u);
  EXPECT_EQ(run.nodes[0].xPos, -1.0);
  EXPECT_EQ(run.nodes[0].volume, 0.5);
  EXPECT_EQ(run.nodes[2].nodeIndex, 2u);
  EXPECT_EQ(run.nodes[2].zPos, 7.0);
  EXPECT_EQ(run.nodes[2].volume, 8.0);
  EXPECT_EQ(run.nodes[1].yPos, 2.0);
  EXPECT_EQ(run.commonTimeStep, run.nodes[0].initialDT);
  // Every node takes the run's smallest time step; the base node keeps its own.
  EXPECT_EQ(run.nodes[1].smallestTimeStep, 1e-9);
  // Each node is an independent copy that starts at the first profile time.
  EXPECT_EQ(run.nodes[1].time, 0.0);
  EXPECT_EQ(run.nodes[1].timeStep, 1e-6);
}

TEST(NodeKalinorRun, MechanicsOnlyReadsTheSavedistributionLineAgain) {
  // The node's own reading of the line refuses these first; the option's
  // messages show when it is called on its own.
  struct Case {
    std::string lines;
    std::string message;
  };
  Case const cases[] = {
      {"onlyMechanic\n", "keyword savedistribution not found in datafile."},
      {"onlyMechanic\nsavedistribution a 1\nsavedistribution b 1\n",
       "In 'onlyMechanicComputation' more than one savedistribution command"},
      {"onlyMechanic\nsavedistribution a\n",
       "In 'onlyMechanicComputation' incorrect number of arguments for savedistribution. (Line 2)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.lines);
    testsupport::ExpectFatal(
        [&] {
          testsupport::writeFile("data", c.lines);
          NodeKalinor().InitializeOnlyMechanicOption("data");
        },
        c.message);
  }
}

}  // namespace
