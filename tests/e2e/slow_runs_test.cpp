// Slow runs through the binary. A run whose steps the data hold down above
// smallestTimeStep (the points of a dense record or of a strain loading,
// the exchange's bound) reaches the end of its profile, although at the
// pace of some 10000 of its steps it would need more than a billion more:
// the pace loosens later. Steps that a node's acceptance test holds down
// count against the run, but only over a hundred windows of them. Runs
// held at smallestTimeStep or below still end (physical_invariants_test,
// connected_nodes_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::ScopedTempDir;

// A row of the thermodynamic results every this many steps.
std::size_t const stepsPerRow = 1000;

std::string const alloy =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.2 44.96 5.31e-4 173000\n"
    "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
    "classManagementType lin\n";

std::string const outputs =
    "savethermodynamics resultsThermo 1000\n"
    "savedistribution distribution 100000\n"
    "notVerbose\n";

std::string Text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A temperature record of count points every period (s), as a logger
// writes it, then a point at endTime (s) at hold (K).
std::string Record(std::size_t count, double period, double (*temperature)(double t, std::size_t i),
                   double endTime, double hold) {
  std::string text = "temperatureProfile";
  for (std::size_t i = 0; i < count; ++i) {
    double const t = static_cast<double>(i) * period;
    text += " " + Text(t) + " " + Text(temperature(t, i));
  }
  return text + " " + Text(endTime) + " " + Text(hold) + "\n";
}

// Natural ageing logged with a noise of 2 K.
double RoomTemperature(double, std::size_t i) { return 293.0 + 2.0 * std::sin(2.4 * static_cast<double>(i)); }

// A weld cycle: from 300 K up to 900 K at 30 s and back at 60 s.
double WeldCycle(double t, std::size_t) { return 300.0 + 600.0 * (1.0 - std::fabs(t - 30.0) / 30.0); }

// The most steps that the time left would take at the pace of 10000 steps
// of the run, read from the rows of its results file (the first row is the
// start, the last the end of the run).
double SlowestPace(std::vector<std::vector<double>> const& rows, double endTime) {
  std::size_t const window = 10000 / stepsPerRow;
  double slowest = 0.0;
  for (std::size_t r = 1; r + window + 1 < rows.size(); ++r) {
    double const gained = rows[r + window][0] - rows[r][0];
    slowest = std::max(slowest, (endTime - rows[r + window][0]) / gained * 10000.0);
  }
  return slowest;
}

// The run ended well, each node's rows reach endTime, and every node's
// steps went on at a pace that needed more than a billion steps to the end.
void ExpectReachedTheEnd(testsupport::ProcessResult const& result, std::size_t nodes, double endTime) {
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  for (std::size_t i = 0; i < nodes; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    std::vector<std::vector<double>> const rows =
        e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 2);
    ASSERT_GE(rows.size(), 13u);
    EXPECT_EQ(rows.back()[0], endTime);
    EXPECT_GT(SlowestPace(rows, endTime), 1e9);
  }
}

TEST(SlowRuns, DenseTemperatureRecordsRunToTheEndOfTheHoldAfterThem) {
  // Points every 1 or 10 ms: the steps end on them one by one (initialDT is
  // the period), or cut them and grow again about ten times per point where
  // the kinetics of the weld cycle hold them down. The hold takes the steps
  // to the end in a few hundred more.
  struct Case {
    char const* name;
    std::string profile;
    std::string extra;
    std::size_t nodes;
    double endTime;  // s
  };
  std::string const threeNodes =
      "nodes 3\nnode 0 0 0 0 1e-9\nnode 1 0.001 0 0 1e-9\nnode 2 0.002 0 0 1e-9\n"
      "nodeProperty 1 1 element Sc 0.1 44.96 5.31e-4 173000\n";
  Case const cases[] = {
      {"every ms for 20 s, then to 1e7 s", Record(20001, 1e-3, RoomTemperature, 1e7, 293.0),
       "initialDT 0.001\nnodes 1\n", 1, 1e7},
      {"every 10 ms for 200 s on three unconnected nodes, then to 1e8 s",
       Record(20001, 1e-2, RoomTemperature, 1e8, 293.0), "initialDT 0.01\n" + threeNodes, 3, 1e8},
      {"a weld cycle every 10 ms for 60 s, then ageing to 1e7 s", Record(6001, 1e-2, WeldCycle, 1e7, 293.0),
       "nodes 1\n", 1, 1e7},
      {"every 10 ms for 200 s on two connected nodes, then to 1e8 s", Record(20001, 1e-2, RoomTemperature, 1e8, 293.0),
       "initialDT 0.01\nnodes 2\nnode 0 0 0 0 1e-9\nnode 1 0.001 0 0 1e-9\nconnect 0 1 1e-6\n"
       "nodeProperty 1 1 element Sc 0.1 44.96 5.31e-4 173000\n",
       2, 1e8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    auto const result = e2e::runData(alloy + "targetClassNumber 100\n" + c.profile + outputs + c.extra);
    ExpectReachedTheEnd(result, c.nodes, c.endTime);
  }
}

TEST(SlowRuns, AChainHeldByTheExchangeWhileItCoolsRunsToTheEnd) {
  // Twenty nodes 10 nm apart with a Sc gradient, cooled from 900 K to 600 K
  // in 300 s: the common step follows d^2 / (2 D) of Sc, 0.8 ms at 900 K,
  // 100 s at 600 K.
  std::string data = alloy + "targetClassNumber 10\ntemperatureProfile 0 900 300 600 1e6 600\n" + outputs +
                     "nodes 20\n";
  for (int i = 0; i < 20; ++i) {
    data += "node " + std::to_string(i) + " " + Text(i * 1e-8) + " 0 0 1e-24\n";
    if (i > 0) data += "connect " + std::to_string(i - 1) + " " + std::to_string(i) + " 1e-16\n";
    data += "nodeProperty " + std::to_string(i) + " " + std::to_string(i) + " element Sc " +
            Text(0.1 + 0.02 * i) + " 44.96 5.31e-4 173000\n";
  }
  ScopedTempDir dir;
  // On one thread: the nodes are small, and a pool costs more than it saves.
  setenv("KALINOR_THREADS", "1", 1);
  auto const result = e2e::runData(data);
  unsetenv("KALINOR_THREADS");
  ExpectReachedTheEnd(result, 1, 1e6);
  // Held by the bound: within a factor reduceDT of it from below, at the
  // temperature of the start of the step (column 3).
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 2);
  std::size_t held = 0;
  for (std::size_t r = 1; r + 1 < rows.size(); ++r) {
    double const D = 5.31e-4 * std::exp(-173000.0 / (8.314 * rows[r][2]));
    double const bound = 1e-16 / (2.0 * D);
    EXPECT_LE(rows[r][1], bound) << "at " << rows[r][0] << " s";
    if (rows[r][1] > 0.5 * bound) ++held;
  }
  EXPECT_GT(held * stepsPerRow, 10000u);
}

TEST(SlowRuns, AStronglyCoupledStrainLoadingWithAPointEveryHundredthOfASecondRunsToTheEnd) {
  // A tensile test at 1e-4 /s logged every 10 ms for 100 s, during the
  // ageing at 573 K, then held to 1e8 s: its points cut the steps.
  std::string load = "time eps\n";
  for (int i = 0; i <= 10000; ++i) load += Text(i * 0.01) + " " + Text(i * 1e-6) + "\n";
  load += "1e8 0.01\n";
  ScopedTempDir dir;
  testsupport::writeFile("load.txt", load);
  auto const result = e2e::runData(alloy + "targetClassNumber 50\ntemperatureProfile 0 573 1e8 573\n" + outputs +
                                   "nodes 1\n" +
                                   testsupport::alScStrengthLines +
                                   "strainLoad load .txt\n"
                                   "hardeningModel 4\n"
                                   "parametersForHardening 4e7 40\n"
                                   "couplingHardening strong\n");
  ExpectReachedTheEnd(result, 1, 1e8);
  // A line of the hardening curves at the start and at every strain point.
  EXPECT_EQ(e2e::numericRows("load_node0.dat", 1).size(), 10002u);
}

}  // namespace
