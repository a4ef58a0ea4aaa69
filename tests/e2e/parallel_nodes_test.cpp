// Unconnected nodes run on several threads: the files, the console and
// "log.log" are those of a run on one thread, for a run that completes and
// for one that a node ends with a fatal error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

// The fatal line of the cooling below: node 0, the time and the element;
// NaN is printed with the sign that the C library chooses, between the two.
std::string const fatalStart =
    "FATAL ERROR: Node 0 at time 199.42 s: Smallest time step value reached with nan or inf solid solution. "
    "Solid-solution content of Sc is not finite (";
std::string const fatalEnd =
    "nan); check the units of the element and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2, and the "
    "factors of boostPrecipitateDiffusion and inflateDiffusionCoeff\n";

// True when text ends with the fatal line of the cooling.
bool EndsWithTheFatalLine(std::string const& text) {
  std::size_t const start = text.rfind(fatalStart);
  return start != std::string::npos && text.size() >= fatalEnd.size() &&
         text.compare(text.size() - fatalEnd.size(), fatalEnd.size(), fatalEnd) == 0 &&
         text.find('\n', start) == text.size() - 1;
}

using testsupport::ScopedTempDir;

struct Outcome {
  int exitStatus = -1;
  std::string console;
  std::map<std::string, std::string> files;  // every file the run left, by name
};

// Runs data in a fresh folder, with the input files given (by name), and
// KALINOR_THREADS set to threads.
Outcome RunWithThreads(std::string const& data, std::string const& threads,
                       std::map<std::string, std::string> const& inputs = {}) {
  ScopedTempDir dir;
  for (auto const& [name, content] : inputs) testsupport::writeFile(name, content);
  setenv("KALINOR_THREADS", threads.c_str(), 1);
  testsupport::ProcessResult const result = e2e::runData(data);
  unsetenv("KALINOR_THREADS");
  Outcome outcome;
  outcome.exitStatus = result.exitStatus;
  outcome.console = result.console;
  for (auto const& entry : std::filesystem::directory_iterator(".")) {
    std::string const name = entry.path().filename().string();
    outcome.files[name] = testsupport::readFile(name);
  }
  return outcome;
}

std::string Nodes(int count) {
  std::string lines = "nodes " + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) lines += "node " + std::to_string(i) + " " + std::to_string(i) + "e-3 0 0 1\n";
  return lines;
}

void ExpectSameOutcome(Outcome const& serial, Outcome const& parallel, std::string const& threads) {
  EXPECT_EQ(parallel.exitStatus, serial.exitStatus) << threads << " threads";
  EXPECT_EQ(parallel.console, serial.console) << threads << " threads";
  ASSERT_EQ(parallel.files.size(), serial.files.size()) << threads << " threads";
  for (auto const& [name, content] : serial.files) {
    auto const found = parallel.files.find(name);
    ASSERT_NE(found, parallel.files.end()) << name;
    EXPECT_EQ(found->second, content) << name << ", " << threads << " threads";
  }
}

TEST(ParallelNodes, WriteAndPrintWhatOneThreadWritesAndPrints) {
  std::string const data = e2e::alscData("0 623 300 623", "", Nodes(5));
  Outcome const serial = RunWithThreads(data, "1");
  ASSERT_EQ(serial.exitStatus, 0) << serial.console;
  // Each node's results and the closing lines of every node, in node order.
  EXPECT_EQ(serial.files.count("resultsThermo_4.dat"), 1u);
  std::size_t last = 0;
  for (int k = 0; k < 5; ++k) {
    std::size_t const at = serial.console.find("Computation ended for node " + std::to_string(k) + "\n");
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_GE(at, last);
    last = at;
  }
  // Fewer threads than nodes, and more.
  for (std::string const threads : {"2", "16"}) {
    ExpectSameOutcome(serial, RunWithThreads(data, threads), threads);
  }
}

TEST(ParallelNodes, AConnectedChainWritesAndPrintsWhatOneThreadDoes) {
  // A chain along a temperature gradient: the nodes nucleate at different
  // times and refuse the common step in turn, and solute flows between
  // them (a large area over 1 mm makes the exchange count).
  std::string extra;
  for (int i = 0; i + 1 < 4; ++i) {
    extra += "connect " + std::to_string(i) + " " + std::to_string(i + 1) + " 1e-3\n";
  }
  for (int i = 0; i < 4; ++i) {
    extra += "nodeProperty " + std::to_string(i) + " " + std::to_string(i) + " temperatureProfile 0 " +
             std::to_string(593 + 20 * i) + " 300 " + std::to_string(593 + 20 * i) + "\n";
  }
  std::string const data = e2e::alscData("0 623 300 623", extra, Nodes(4));
  Outcome const serial = RunWithThreads(data, "1");
  ASSERT_EQ(serial.exitStatus, 0) << serial.console;
  EXPECT_NE(serial.console.find("Time step rejected by node 0"), std::string::npos);
  EXPECT_NE(serial.console.find("Time step rejected by node 2"), std::string::npos);
  for (std::string const threads : {"3", ""}) {
    ExpectSameOutcome(serial, RunWithThreads(data, threads), threads);
  }
}

TEST(ParallelNodes, AChainWithCoupledHardeningWritesWhatOneThreadDoes) {
  // The hardening increments and the strain-load points reached are taken
  // in each node's commit, on the threads.
  std::string const mechanics =
      "connect 0 1 1e-3\nconnect 1 2 1e-3\n"
      "nodeProperty 0 0 temperatureProfile 0 603 100 603\n"
      "nodeProperty 2 2 temperatureProfile 0 643 100 643\n"
      "mechanicModel 6\nyoung 293 7.0e10\npoisson 293 0.345\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
      "dislocations 1e12 0.3 0.5\ngrainSize 1e-4 0 10 4e4\nSSconstant Sc MPa_Wpct 0\n"
      "precipitateConstants Al3Sc 2e-9 triangularPath 1.65e11 0.2 0 10 1 0\n"
      "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\nhardeningComputation\n";
  for (std::string const coupling : {"strong", "semi"}) {
    SCOPED_TRACE(coupling);
    std::string const data =
        e2e::alscData("0 623 100 623", mechanics + "couplingHardening " + coupling + "\n", Nodes(3));
    std::map<std::string, std::string> const load = {{"load.txt", "time eps\n0 0\n25 0.01\n50 0.02\n100 0.03\n"}};
    Outcome const serial = RunWithThreads(data, "1", load);
    ASSERT_EQ(serial.exitStatus, 0) << serial.console;
    // A line per strain-load point, after the header.
    EXPECT_EQ(e2e::splitLines(serial.files.at("load_node2.dat")).size(), 5u);
    ExpectSameOutcome(serial, RunWithThreads(data, "3", load), "3");
  }
}

TEST(ParallelNodes, AFatalErrorEndsTheRunAsOnOneThread) {
  // Near 0 K the solubility product underflows and the solid solution
  // becomes NaN: every step is refused until the step falls below the
  // smallest one, which is fatal. Every node fails at the same step, so the
  // run ends with node 0's error, before any other node's line is shown.
  std::string const data = e2e::alscData("0 623 100 623 200 0.001", "", Nodes(4));
  Outcome const serial = RunWithThreads(data, "1");
  ASSERT_EQ(serial.exitStatus, 1);
  EXPECT_TRUE(EndsWithTheFatalLine(serial.console)) << serial.console;
  EXPECT_EQ(serial.console.find("by node 1"), std::string::npos);

  Outcome const parallel = RunWithThreads(data, "4");
  EXPECT_EQ(parallel.exitStatus, 1);
  EXPECT_EQ(parallel.console, serial.console);
  EXPECT_EQ(parallel.files.at("log.log"), serial.files.at("log.log"));
  EXPECT_EQ(parallel.files.at("resultsThermo_0.dat"), serial.files.at("resultsThermo_0.dat"));
  EXPECT_EQ(parallel.files.count("computation.end"), 0u);
}

// Lines replayed from a node's capture keep their stream: the fatal line
// and the warnings on standard error only, the progress on standard output.
TEST(ParallelNodes, ReplayedFatalLinesAndWarningsGoToStandardError) {
  std::string const typo = "outputPrecison 6\n";
  std::string const warning =
      "WARNING: Line 9: 'outputPrecison' is not a keyword (did you mean 'outputPrecision'?); the line is ignored.\n";
  struct Case {
    char const* name;
    std::string threads;
    std::string connections;
  };
  std::vector<Case> const cases = {{"one thread", "1", ""},
                                   {"nodes on threads", "4", ""},
                                   {"lock-step on threads", "4", "connect 0 1 1e-3\nconnect 1 2 1e-3\n"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    setenv("KALINOR_THREADS", c.threads.c_str(), 1);
    testsupport::ProcessResult const result =
        e2e::runData(e2e::alscData("0 623 100 623 200 0.001", "", typo + Nodes(4) + c.connections),
                     e2e::Streams::Apart);
    unsetenv("KALINOR_THREADS");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError.compare(0, warning.size() + fatalStart.size(), warning + fatalStart), 0)
        << result.standardError;
    EXPECT_TRUE(EndsWithTheFatalLine(result.standardError)) << result.standardError;
    EXPECT_NE(result.standardOutput.find("Simulation time "), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("WARNING"), std::string::npos);
    EXPECT_EQ(result.standardOutput.find("FATAL"), std::string::npos);
  }
}

TEST(ParallelNodes, TheThreadCountIsAWholeNumberOfAtLeastOne) {
  struct Case {
    std::string value;
    std::string message;
  };
  std::vector<Case> const cases = {
      {"0", "Incorrect value for KALINOR_THREADS (must be >= 1)"},
      {"-3", "Incorrect value for KALINOR_THREADS (must be >= 1)"},
      {"two", "Incorrect value for KALINOR_THREADS: 'two' is not a number"},
      {"2.5", "Incorrect value for KALINOR_THREADS: '2.5' is not an integer"},
  };
  std::string const data = e2e::alscData("0 623 10 623", "", Nodes(2));
  for (Case const& c : cases) {
    ScopedTempDir dir;
    setenv("KALINOR_THREADS", c.value.c_str(), 1);
    testsupport::ProcessResult const result = e2e::runData(data);
    unsetenv("KALINOR_THREADS");
    SCOPED_TRACE(c.value);
    e2e::ExpectFatal(result, c.message);
  }
  // Empty is as unset: all cores.
  Outcome const empty = RunWithThreads(data, "");
  EXPECT_EQ(empty.exitStatus, 0) << empty.console;
}

}  // namespace
