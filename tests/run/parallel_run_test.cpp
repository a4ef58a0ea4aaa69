// The time loops on several threads against the same loops on one thread,
// for nodes that differ: the console, "log.log", the exit status and the
// result files are the same, also when one node ends with a fatal error.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/nodekalinor.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

std::string Data(std::string const& extra) {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 0.2 44.96 5.31e-4 164000\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
         "classManagementType lin\n"
         "targetClassNumber 40\n"
         "temperatureProfile 0 623 100 623\n"
         "savethermodynamics resultsThermo 1\n"
         "savedistribution distribution 10\n"
         "nodes 4\nnode 0 0 0 0 1e-9\nnode 1 1e-3 0 0 1e-9\nnode 2 2e-3 0 0 1e-9\nnode 3 3e-3 0 0 1e-9\n" +
         extra;
}

struct Outcome {
  int exitStatus = -1;
  std::string console;
  std::map<std::string, std::string> files;
};

// Each node gets its own temperature profile (K at 0, 50 and 100 s).
using Profiles = std::vector<std::vector<std::string>>;

// Builds the run from data in a folder of its own, gives every node its
// profile, and runs the time loop on threads threads in a child process.
Outcome RunOn(std::size_t threads, std::string const& data, Profiles const& profiles,
              std::function<void(NodeKalinor&)> const& adjust = [](NodeKalinor&) {}) {
  std::string const folder = "threads" + std::to_string(threads);
  std::filesystem::create_directory(folder);
  testsupport::writeFile(folder + "/data", data);
  testsupport::ProcessResult const result = testsupport::runInChild([&] {
    if (chdir(folder.c_str()) != 0) _exit(99);
    char const* argv[] = {"kalinor", "-file", "data"};
    NodeKalinor run;
    testing::internal::CaptureStdout();
    run.Initialize(3, argv);
    testing::internal::GetCapturedStdout();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      run.nodes[i].temperature.DefineTemperature(
          {"temperatureProfile", "0", profiles[i][0], "50", profiles[i][1], "100", profiles[i][2]});
    }
    adjust(run);
    run.threadCount = threads;
    run.Run();
    LogOmittedWarnings();
  });
  Outcome outcome{result.exitStatus, result.console, {}};
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    outcome.files[entry.path().filename().string()] = testsupport::readFile(entry.path().string());
  }
  return outcome;
}

void ExpectSame(Outcome const& serial, Outcome const& parallel, std::vector<std::string> const& files) {
  EXPECT_EQ(parallel.exitStatus, serial.exitStatus);
  EXPECT_EQ(parallel.console, serial.console);
  for (std::string const& name : files) {
    ASSERT_EQ(serial.files.count(name), 1u) << name;
    ASSERT_EQ(parallel.files.count(name), 1u) << name;
    EXPECT_EQ(parallel.files.at(name), serial.files.at(name)) << name;
  }
}

std::vector<std::string> AllFiles(Outcome const& outcome) {
  std::vector<std::string> names;
  for (auto const& file : outcome.files) names.push_back(file.first);
  return names;
}

// Nodes at different temperatures nucleate at different times, so that the
// common step is refused by different nodes in turn.
Profiles const gradient = {{"600", "600", "600"}, {"640", "640", "640"}, {"620", "660", "620"}, {"610", "610", "650"}};
// Near 0 K the solid solution of node 2 becomes NaN from 50 s on: its steps
// are refused until the step falls below the smallest one, which is fatal.
Profiles const failing = {{"600", "600", "600"}, {"640", "640", "640"}, {"620", "620", "0.001"}, {"610", "610", "650"}};

TEST(ParallelRun, LockStepOnSeveralThreadsIsTheRunOnOne) {
  ScopedTempDir dir;
  std::string const data = Data("connect 0 1 1e-12\nconnect 1 2 1e-12\nconnect 2 3 1e-12\n");
  // Node 3 takes every step below its smallest one: it accepts each trial
  // and logs a warning, which must not show for the trials that a serial
  // run never makes (those after a node before it has refused the step).
  auto forceNode3 = [](NodeKalinor& run) { run.nodes[3].setSmallestTimeStep(1e30); };
  Outcome const serial = RunOn(1, data, gradient, forceNode3);
  ASSERT_EQ(serial.exitStatus, 0) << serial.console;
  // Several nodes refuse steps, not only the first.
  EXPECT_NE(serial.console.find("rejected by node 0"), std::string::npos);
  EXPECT_NE(serial.console.find("rejected by node 2"), std::string::npos);
  EXPECT_NE(serial.files.at("log.log").find("Time step < lowerLimite. Node : 3"), std::string::npos);
  ExpectSame(serial, RunOn(3, data, gradient, forceNode3), AllFiles(serial));
  // As by default: steps on one thread and on the threads in turn, as
  // measurements choose, from the first block on, however busy the
  // machine. The run is long enough for a block each way.
  std::size_t const steps = std::stoul(serial.console.substr(serial.console.rfind("Time steps: ") + 12));
  EXPECT_GT(steps, 3 * PoolChoice::maxSamples);
  ExpectSame(serial, RunOn(2, data, gradient, [&](NodeKalinor& run) {
               forceNode3(run);
               run.threadsMeasured = true;
               run.lockStepChoice = PoolChoice(0.0, 0.0);
             }),
             AllFiles(serial));
}

// A node that warns at every step, run while others take their turn: its
// capture keeps only what the run may log, and the log is the serial one,
// count lines included.
TEST(ParallelRun, NodeByNodeLogsRepeatedWarningsAsTheSerialRun) {
  ScopedTempDir dir;
  std::string const data = Data("");
  auto forceAll = [](NodeKalinor& run) {
    for (Kalinor& node : run.nodes) node.setSmallestTimeStep(1e30);
  };
  Outcome const serial = RunOn(1, data, gradient, forceAll);
  ASSERT_EQ(serial.exitStatus, 0) << serial.console;
  std::vector<std::string> const log = testsupport::readLines("threads1/log.log");
  std::string const warning = "WARNING: Time step < lowerLimite. Node : 3";
  EXPECT_EQ(std::count(log.begin(), log.end(), warning), static_cast<long>(repeatedLogLimit));
  std::size_t counted = 0;
  for (std::string const& line : log) counted += line.compare(0, warning.size() + 10, warning + " repeated ") == 0;
  EXPECT_EQ(counted, 1u);
  ExpectSame(serial, RunOn(4, data, gradient, forceAll), AllFiles(serial));
}

TEST(ParallelRun, LockStepEndsWithTheFatalErrorOfTheSerialRun) {
  ScopedTempDir dir;
  std::string const data = Data("connect 0 1 1e-12\nconnect 1 2 1e-12\nconnect 2 3 1e-12\n");
  Outcome const serial = RunOn(1, data, failing);
  ASSERT_EQ(serial.exitStatus, 1);
  // Node 2 names the element whose content is not a number before each
  // refusal, and at last fails, naming itself and the element.
  std::size_t const fatal = serial.console.find("rejected by node 2\nSc\nFATAL ERROR: Node 2 at time ");
  ASSERT_NE(fatal, std::string::npos);
  EXPECT_NE(serial.console.find(
                " s: Smallest time step value reached with nan or inf solid solution. Solid-solution content of Sc "
                "is not finite (",
                fatal),
            std::string::npos);
  // In lock-step every file holds the same rows either way.
  ExpectSame(serial, RunOn(4, data, failing), AllFiles(serial));
}

TEST(ParallelRun, NodeByNodeEndsWithTheFatalErrorOfTheSerialRun) {
  ScopedTempDir dir;
  std::string const data = Data("");
  Outcome const serial = RunOn(1, data, failing);
  ASSERT_EQ(serial.exitStatus, 1);
  EXPECT_NE(serial.console.find("Computation ended for node 1\n"), std::string::npos);
  EXPECT_EQ(serial.console.find("Computation ended for node 2\n"), std::string::npos);
  // Nodes 0 to 2 have written what a serial run writes; node 3 may have
  // gone further before it was stopped.
  ExpectSame(serial, RunOn(4, data, failing),
             {"log.log", "resultsThermo_0.dat", "resultsThermo_1.dat", "resultsThermo_2.dat",
              "distributionAl3Sc_0.dat", "distributionAl3Sc_1.dat", "distributionAl3Sc_2.dat"});
}

// Under taskset or a container's CPU set the threads follow the processors
// the run may use, not the machine's count.
TEST(ParallelRun, TheDefaultThreadCountIsTheNumberOfAllowedProcessors) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  for (std::size_t count = 1; count <= processors.size(); ++count) {
    testsupport::ProcessResult const result = testsupport::runInChild([&] {
      cpu_set_t only;
      CPU_ZERO(&only);
      for (std::size_t i = 0; i < count; ++i) CPU_SET(processors[i], &only);
      if (sched_setaffinity(0, sizeof(only), &only) != 0) _exit(98);
      unsetenv("KALINOR_THREADS");
      NodeKalinor run;
      run.InitializeThreadCount();
      _exit(run.threadCount == count && run.threadsMeasured ? 0 : 2);
    });
    EXPECT_EQ(result.exitStatus, 0) << count << " processors";
  }
}

// A count the user sets is used at every step of connected nodes; unset or
// empty, the threads are used where they are measured to be faster.
TEST(ParallelRun, OnlyTheDefaultThreadCountIsMeasured) {
  struct Case {
    char const* value;
    bool measured;
  };
  for (Case const& c : {Case{"1", false}, Case{"3", false}, Case{"", true}}) {
    testsupport::ProcessResult const result = testsupport::runInChild([&] {
      setenv("KALINOR_THREADS", c.value, 1);
      NodeKalinor run;
      run.InitializeThreadCount();
      bool const count = *c.value == '\0' || run.threadCount == std::stoul(c.value);
      _exit(count && run.threadsMeasured == c.measured ? 0 : 2);
    });
    EXPECT_EQ(result.exitStatus, 0) << "KALINOR_THREADS=" << c.value;
  }
}

}  // namespace
