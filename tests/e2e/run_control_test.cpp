// Start-up, node lines, run-level keywords and the node-by-node loop,
// observed from outside through the console, "log.log" and the files left
// in a fresh working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "foundation/input.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readLines;
using testsupport::ScopedTempDir;

// Profile handed to e2e::alscData by most cases below; only the smallest-time-step test passes its
// own.
std::string const shortProfile = "0 623 100 623";

using e2e::ExpectFatal;

// One refused data file: the name tags failures through SCOPED_TRACE, the data is the whole file
// text, and the message must match what ExpectFatal checks exactly.
struct FatalCase {
  std::string name;
  std::string data;
  std::string message;
};

// Each case must stop the run with its own message. The cases cover the node count, the node
// lines, the run-level keywords that only a multi-node run reads, the connections and the
// mechanics-only mode.
TEST(RunControl, RefusedDataFilesStopWithTheirExactMessage) {
  std::string const twoNodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1e-3 0 0 1\n";
  std::string const fourNodes = "nodes 4\nnode 0 0 0 0 1\nnode 1 1 0 0 1\nnode 2 2 0 0 1\nnode 3 3 0 0 1\n";
  // With the third argument left out, the file already names one node: adding "nodes 1" then gives
  // the twice-defined case. Passing "" as the third argument drops that line, so "nodes N" can be
  // placed there and the node lines come from the second argument.
  std::vector<FatalCase> const cases = {
      {"missing nodes", e2e::alscData(shortProfile, "", ""), "keyword nodes not found in datafile."},
      {"nodes twice", e2e::alscData(shortProfile, "nodes 1\n"), "number of nodes defined more than once."},
      // The nodes line follows the eight lines of alscData.
      {"nodes without count", e2e::alscData(shortProfile, "", "nodes\n"),
       "nodes command needs 1 argument and 0 were given. (Line 9)"},
      {"negative node count", e2e::alscData(shortProfile, "", "nodes -2\n"),
       "Incorrect value for nodes (must be a finite number >= 1) (Line 9: '-2')"},
      {"node count not finite", e2e::alscData(shortProfile, "", "nodes inf\n"),
       "Incorrect value for nodes: 'inf' is not a finite number (Line 9: 'inf')"},
      {"node count not whole", e2e::alscData(shortProfile, "", "nodes 2.7\n"),
       "Incorrect value for nodes: '2.7' is not an integer (Line 9: '2.7')"},
      {"node count beyond memory", e2e::alscData(shortProfile, "", "nodes 1e13\n"),
       "Incorrect value for nodes (1e13 nodes cannot be held in memory)"},
      {"node count beyond any vector", e2e::alscData(shortProfile, "", "nodes 1e30\n"),
       "Incorrect value for nodes (1e30 nodes cannot be held in memory)"},
      {"no node line for two nodes", e2e::alscData(shortProfile, "", "nodes 2\n"),
       "keyword node not found in datafile."},
      // The count itself is refused, with node lines or without.
      {"zero nodes", e2e::alscData(shortProfile, "node 0 0 0 0 1\n", "nodes 0\n"),
       "Incorrect value for nodes (must be a finite number >= 1) (Line 9: '0')"},
      {"zero nodes without node lines", e2e::alscData(shortProfile, "", "nodes 0\n"),
       "Incorrect value for nodes (must be a finite number >= 1) (Line 9: '0')"},
      {"two node lines for one node", e2e::alscData(shortProfile, "node 7 0 0 0 1\nnode 8 0 0 0 1\n"),
       "the number of described nodes (2) does not match the indicated number of nodes (1)."},
      {"one node, four numbers", e2e::alscData(shortProfile, "node 7 0 0 0\n"),
       "node command needs 5 arguments and 4 were given for node 0 (Line 10)"},
      {"node number too high", e2e::alscData(shortProfile, "node 0 0 0 0 1\nnode 2 0 0 0 1\n", "nodes 2\n"),
       "node number too high. An incorrect shift due to the index of the first described node might "
       "be the reason. (Line 11: '2')"},
      {"node defined twice", e2e::alscData(shortProfile, "node 1 0 0 0 1\nnode 1 0 0 0 1\n", "nodes 2\n"),
       "node 0 defined twice."},
      {"negative index", e2e::alscData(shortProfile, "node 3 0 0 0 1\nnode 1 0 0 0 1\nnode 2 0 0 0 1\n",
                                       "nodes 3\n"),
       "negative node index. An incorrect shift due to the index of the first described node might be "
       "the reason. (Line 11: '1')"},
      {"second node line short", e2e::alscData(shortProfile, "node 0 0 0 0 1\nnode 1 0 0 0\nnode 2 0 0 0 1\n",
                                               "nodes 3\n"),
       "node command needs 5 arguments and 4 were given for node 1 (Line 11)"},
      // A node's volume divides its lattice sites in the exchange between nodes.
      {"node volume of 0", e2e::alscData(shortProfile, "node 0 0 0 0 1\nnode 1 1e-3 0 0 0\n", "nodes 2\n"),
       "Incorrect value for node (must be >0) (Line 11: '0')"},
      {"negative volume of a lone node", e2e::alscData(shortProfile, "node 0 0 0 0 -1\n"),
       "Incorrect value for node (must be >0) (Line 10: '-1')"},
      {"node number beyond int", e2e::alscData(shortProfile, "node 3e9 0 0 0 1\nnode 1 0 0 0 1\n", "nodes 2\n"),
       "node number 3e9 of node line 0 does not fit an int."},
      {"later node number beyond int",
       e2e::alscData(shortProfile, "node 0 0 0 0 1\nnode -4e9 0 0 0 1\n", "nodes 2\n"),
       "node number -4e9 of node line 1 does not fit an int."},
      {"reduceDT of 1", e2e::alscData(shortProfile, twoNodes + "reduceDT 1\n", ""),
       "Incorrect value for reduceDT (must be ]0;1[) (Line 12: '1')"},
      {"reduceDT of 0", e2e::alscData(shortProfile, twoNodes + "reduceDT 0\n", ""),
       "Incorrect value for reduceDT (must be ]0;1[) (Line 12: '0')"},
      {"reduceDT not a number", e2e::alscData(shortProfile, twoNodes + "reduceDT nan\n", ""),
       "Incorrect value for reduceDT: 'nan' is not a finite number (Line 12: 'nan')"},
      {"reduceDT twice", e2e::alscData(shortProfile, twoNodes + "reduceDT 0.5\nreduceDT 0.5\n", ""),
       "reduceDT defined twice."},
      {"reduceDT without value", e2e::alscData(shortProfile, twoNodes + "reduceDT\n", ""),
       "Too low nb of arguments defined for reduceDT. (Line 12)"},
      {"coeffCFLcondition of 0", e2e::alscData(shortProfile, twoNodes + "coeffCFLcondition 0\n", ""),
       "Incorrect value for 'coeffCFLcondition' (must be>0) (Line 12: '0')"},
      {"coeffCFLcondition not a number", e2e::alscData(shortProfile, twoNodes + "coeffCFLcondition nan\n", ""),
       "Incorrect value for coeffCFLcondition: 'nan' is not a finite number (Line 12: 'nan')"},
      {"smallestTimeStep of 0", e2e::alscData(shortProfile, twoNodes + "smallestTimeStep 0\n", ""),
       "Incorrect value for smallestTimeStep (must be >0) (Line 12: '0')"},
      {"smallestTimeStep not a number", e2e::alscData(shortProfile, twoNodes + "smallestTimeStep abc\n", ""),
       "Incorrect value for smallestTimeStep: 'abc' is not a number (Line 12: 'abc')"},
      {"unstationnaryNucleation twice",
       e2e::alscData(shortProfile, twoNodes + "unstationnaryNucleation\nunstationnaryNucleation\n", ""),
       "unstationnaryNucleation defined twice."},
      {"notVerbose twice", e2e::alscData(shortProfile, "notVerbose\nnotVerbose\n"), "notVerbose defined twice."},
      {"connect line short", e2e::alscData(shortProfile, twoNodes + "connect 0 1 1\nconnect 0 1\n", ""),
       "connect command needs 3 arguments and 2 were given for the 1th connection."},
      {"connected node beyond the last", e2e::alscData(shortProfile, fourNodes + "connect 2 4 1.0\n", ""),
       "incorrect node number in connection 0"},
      {"connected node before the first (numbers shifted by 1)",
       e2e::alscData(shortProfile, "node 1 0 0 0 1\nnode 2 1 0 0 1\nconnect 1 2 1\nconnect 0 1 1\n", "nodes 2\n"),
       "incorrect node number in connection 1"},
      {"connected node not whole", e2e::alscData(shortProfile, twoNodes + "connect 0.5 1 1\n", ""),
       "Incorrect value for connect: '0.5' is not an integer (Line 12: '0.5')"},
      {"pair connected twice, either way",
       e2e::alscData(shortProfile, fourNodes + "connect 0 1 1.0\nconnect 1 2 1\nconnect 2 1 1\nconnect 1 0 2.0\n", ""),
       "Connection defined twice 0 1"},
      {"node connected to itself", e2e::alscData(shortProfile, fourNodes + "connect 3 3 1.0\n", ""),
       "If you have connections, distance between nodes (here 3 and 3) can't be NULL"},
      {"node connected to itself twice", e2e::alscData(shortProfile, fourNodes + "connect 3 3 1.0\nconnect 3 3 1.0\n", ""),
       "Connection defined twice 3 3"},
      {"connected nodes at one place",
       e2e::alscData(shortProfile, "node 0 1 2 3 1\nnode 1 1 2 3 1\nconnect 1 0 1\n", "nodes 2\n"),
       "If you have connections, distance between nodes (here 0 and 1) can't be NULL"},
      {"negative area", e2e::alscData(shortProfile, twoNodes + "connect 0 1 -1e-6\n", ""),
       "Incorrect value for connect (must be >=0)"},
      {"infinite area", e2e::alscData(shortProfile, twoNodes + "connect 0 1 inf\n", ""),
       "Incorrect value for connect: 'inf' is not a finite number (Line 12: 'inf')"},
      {"area not a number", e2e::alscData(shortProfile, twoNodes + "connect 0 1 abc\n", ""),
       "Incorrect value for connect: 'abc' is not a number (Line 12: 'abc')"},
      {"mechanics only without phases", e2e::alscData(shortProfile, "onlyMechanic\nnoPrecipitation\n"),
       "Incorrect number of arguments in 'onlyMechanicComputation' 0 : 0"},
      {"mechanics only without its saved distribution", e2e::alscData(shortProfile, "onlyMechanic\n"),
       "File distributionAl3Sc_0.dat not found" + testsupport::lookedForInWorkingDirectory},
  };
  // Every case runs in its own fresh working directory, so a log or result left by one case cannot
  // satisfy or spoil the next.
  for (FatalCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    // An empty computation.end is laid down before each run, so every case starts with the same
    // file present.
    testsupport::writeFile("computation.end", "");
    ExpectFatal(e2e::runData(c.data), c.message);
  }
}

// Three ways the data file is named: a missing file, no file given at all, and a path prefix
// joined to the file name.
TEST(RunControl, MissingDataFileAndPathPrefix) {
  {
    SCOPED_TRACE("missing data file");
    ScopedTempDir dir;
    // Streams::Apart keeps standard error separate from the console, so the second block can
    // compare it whole.
    auto const result = e2e::runKalinor({"-file", "nothere.txt"}, e2e::Streams::Apart);
    EXPECT_EQ(result.exitStatus, 1);
    // Refused with the command line: nothing written, not even the log.
    EXPECT_FALSE(fileExists("log.log"));
    // The log is not the only file missing: no computation.end is left either, because the refusal
    // comes before the run starts.
    EXPECT_FALSE(fileExists("computation.end"));
  }
  {
    SCOPED_TRACE("no data file where the program is started");
    ScopedTempDir dir;
    // With no arguments the program looks for a file named "data", which this directory does not
    // hold.
    auto const result = e2e::runKalinor({}, e2e::Streams::Apart);
    // The usage says how to name the data file.
    EXPECT_EQ(result.exitStatus, 1);
    // Standard error is exactly the usage text followed by the fatal line, with nothing else
    // printed.
    EXPECT_EQ(result.standardError, CommandLineUsage() + "FATAL ERROR: File data not found\n");
    EXPECT_FALSE(fileExists("log.log"));
  }
  {
    SCOPED_TRACE("path prefix joined to the file name");
    ScopedTempDir dir;
    // The file is named "case1data" because "-path case1" and "-file data" are joined with no
    // separator between them. Exit status 0 and a computation.end show that it was found and run.
    testsupport::writeFile("case1data", e2e::alscData(shortProfile, ""));
    EXPECT_EQ(e2e::runKalinor({"-path", "case1", "-file", "data"}).exitStatus, 0);
    EXPECT_TRUE(fileExists("computation.end"));
  }
}

// A node property needs several nodes. The refusal must come before the thermodynamic results or
// the distribution are written for node 0.
TEST(RunControl, OneNodeRunWithNodePropertyStopsBeforeWritingAnyResult) {
  ScopedTempDir dir;
  auto const result = e2e::runData(e2e::alscData(shortProfile, "nodeProperty 0 0 noPrecipitation\n"));
  ExpectFatal(result, "With 1node you cannot have node property!");
  EXPECT_FALSE(fileExists("resultsThermo_0.dat"));
  EXPECT_FALSE(fileExists("distributionAl3Sc_0.dat"));
}

// Each run-level value here would be fatal in a multi-node run: reduceDT 7 and "x", a negative CFL
// coefficient, smallestTimeStep with no value, and a connection to an absent node with a negative
// area. With one node all of them are skipped without a word.
TEST(RunControl, OneNodeRunIgnoresRunLevelKeywordsAndTakesTheNodeVolume) {
  ScopedTempDir dir;
  auto const result = e2e::runData(e2e::alscData(
      shortProfile,
      "node 7 1 2 3 2.5\nreduceDT 7\nreduceDT x\ncoeffCFLcondition -1\nsmallestTimeStep\nconnect 7 8 -1\n"));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (std::string const keyword : {"reduceDT", "coeffCFLcondition", "smallestTimeStep", "connection"})
    EXPECT_EQ(result.console.find(keyword), std::string::npos);
  // This pair of lines is what a multi-node run prints after building its nodes (see the next
  // test), so its absence shows the single-node path was taken.
  EXPECT_EQ(result.console.find("in NodeKalinor: OK\nNode"), std::string::npos);
  std::vector<std::string> const thermo = readLines("resultsThermo_0.dat");
  ASSERT_GE(thermo.size(), 2u);
  // The volume comes from the fifth number of the node line. The node number 7 is not shifted, so
  // no "shifted" warning reaches the log.
  EXPECT_EQ(thermo[1], "(volume=2.5m3)Precipitates: Al3Sc");
  for (std::string const& line : readLines("log.log")) EXPECT_EQ(line.find("shifted"), std::string::npos);
}

// Only the welcome line reaches the console, yet the run still completes and leaves
// computation.end.
TEST(RunControl, NotVerboseSilencesEverythingButTheWelcomeLine) {
  ScopedTempDir dir;
  auto const result = e2e::runData(e2e::alscData(shortProfile, "notVerbose\n"));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.console, "Welcome to Kalinor v3.0\n");
  EXPECT_TRUE(fileExists("computation.end"));
}

TEST(RunControl, UnconnectedNodesRunOneAfterTheOther) {
  ScopedTempDir dir;
  // Node numbers start at 1, which triggers the shift warning. smallestTimeStep carries an extra
  // argument, and unstationnaryNucleation is set; each of these gives exactly one log warning,
  // counted below.
  std::string const nodes =
      "nodes 2\nnode 1 0 0 0 1\nnode 2 1e-3 0 0 2\n"
      "reduceDT 0.25\ncoeffCFLcondition 0.5\nsmallestTimeStep 1e-10 extra\nunstationnaryNucleation\n";
  testsupport::writeFile("single", e2e::alscData(shortProfile, "reduceDT 0.25\nsmallestTimeStep 1e-10\n"));
  auto const result = e2e::runData(e2e::alscData(shortProfile, nodes, ""));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const console = e2e::splitLines(result.console);

  // Returns the index of the first console line equal to the text, or console.size() when none is,
  // so a comparison with size tests whether the line is present.
  auto position = [&](std::string const& line) {
    for (std::size_t i = 0; i < console.size(); ++i)
      if (console[i] == line) return i;
    return console.size();
  };
  // After the nodes are built, the console lists each node, the connection count and the three
  // changed run values, in this fixed order.
  std::size_t const made = position("2 nodes in NodeKalinor: OK");
  ASSERT_LT(made, console.size());
  EXPECT_EQ(console[made + 1], "Node 0 in NodeKalinor: OK");
  EXPECT_EQ(console[made + 2], "Node 1 in NodeKalinor: OK");
  EXPECT_EQ(console[made + 3], "0 connections");
  EXPECT_EQ(console[made + 4], "reduceDT changed to: 0.25");
  EXPECT_EQ(console[made + 5], "coeffCFLcondition changed to: 0.5");
  EXPECT_EQ(console[made + 6], "smallestTimeStep changed to: 1e-10");
  // Node 0 finishes, with its counters, before node 1 takes a step.
  std::size_t const end0 = position("Computation ended for node 0");
  std::size_t const end1 = position("Computation ended for node 1");
  ASSERT_LT(end0, end1);
  ASSERT_LT(end1, console.size());
  EXPECT_EQ(console[end0 + 1].compare(0, 12, "Time steps: "), 0);
  EXPECT_EQ(console[end0 + 2].compare(0, 21, "Rejected time steps: "), 0);
  // No rejection by node 1 may appear before node 0 ends, and at least one must appear after it.
  // Together these prove the nodes ran one after the other, not in turns.
  for (std::size_t i = made; i < end0; ++i) EXPECT_NE(console[i], "Time step rejected by node 1");
  EXPECT_GT(e2e::countLines({console.begin() + static_cast<long>(end0), console.end()},
                            "Time step rejected by node 1"),
            0u);
  // The last node's counters sit at the end: the rejection count is the third line from the
  // bottom.
  EXPECT_EQ(console[console.size() - 3].compare(0, 21, "Rejected time steps: "), 0);

  std::vector<std::string> const log = readLines("log.log");
  std::size_t shifted = 0, extra = 0, unstationnary = 0;
  for (std::string const& line : log) {
    shifted += line == "WARNING: first node number is not 0, the nodes number are shifted.";
    extra += line == "WARNING: Too many arguments defined for smallestTimeStep, only the first is taken into account.";
    unstationnary += line == "WARNING: 'unstationnaryNucleation' changed to true in nodeKalinor";
  }
  EXPECT_EQ(shifted, 1u);
  EXPECT_EQ(extra, 1u);
  EXPECT_EQ(unstationnary, 1u);

  ASSERT_TRUE(fileExists("resultsThermo_0.dat"));
  ASSERT_TRUE(fileExists("resultsThermo_1.dat"));
  EXPECT_TRUE(fileExists("distributionAl3Sc_1.dat"));
  // Node 1 reports volume 2, taken from its own node line.
  EXPECT_EQ(readLines("resultsThermo_1.dat")[1], "(volume=2m3)Precipitates: Al3Sc");
  // Both nodes share the alloy and the profile, and the node volume does
  // not enter the kinetics: the same history, step by step.
  std::vector<std::vector<double>> const node0 = e2e::numericRows("resultsThermo_0.dat", 3);
  std::vector<std::vector<double>> const node1 = e2e::numericRows("resultsThermo_1.dat", 3);
  EXPECT_EQ(node0, node1);
}

TEST(RunControl, SmallestTimeStepOfTheRunBoundsEveryNode) {
  // The burst of rejections at the start ends once the step falls below the
  // smallest time step: 1e-6 * 0.5^k < 1e-7 takes 4 halvings, < 1e-9 ten.
  for (auto const& [smallest, rejections] : {std::pair<std::string, std::size_t>{"1e-7", 4},
                                             std::pair<std::string, std::size_t>{"1e-9", 10}}) {
    SCOPED_TRACE(smallest);
    ScopedTempDir dir;
    auto const result = e2e::runData(e2e::alscData(
        "0 623 1e-3 623", "smallestTimeStep " + smallest + "\n",
        "nodes 2\nnode 0 0 0 0 1\nnode 1 1 0 0 1\n"));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    // The burst is counted from the line that echoes the changed smallestTimeStep. Only the
    // unbroken run of node 0 rejections right after it counts.
    std::size_t start = 0;
    while (start < console.size() && console[start].compare(0, 16, "smallestTimeStep") != 0) ++start;
    std::size_t burst = 0;
    for (std::size_t i = start + 1; i < console.size() && console[i] == "Time step rejected by node 0"; ++i) ++burst;
    EXPECT_EQ(burst, rejections);
  }
}

// A warning given at every step would fill the disk: each text goes to the
// log 100 times at most, and the run ends with the count of the rest.
TEST(RunControl, AWarningRepeatedAtEveryStepIsLoggedAHundredTimesThenCounted) {
  ScopedTempDir dir;
  // Every step is below the smallest step: each node warns at every step.
  std::string const nodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1e-3 0 0 1\nsmallestTimeStep 1e3\n";
  auto const result = e2e::runData(e2e::alscData(shortProfile, nodes, ""));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const log = readLines("log.log");
  ASSERT_GE(log.size(), 2u);
  for (int node = 0; node < 2; ++node) {
    std::string const warning = "WARNING: Time step < lowerLimite. Node : " + std::to_string(node);
    // Each node's warning text is logged exactly 100 times, however many steps warned.
    EXPECT_EQ(std::count(log.begin(), log.end(), warning), 100);
    // At the end of the log, with the number of copies left out.
    std::string const counted = log[log.size() - 2 + static_cast<std::size_t>(node)];
    std::string const head = warning + " repeated ";
    ASSERT_EQ(counted.compare(0, head.size(), head), 0) << counted;
    // The 23 characters are " more times; not logged". std::stoul reads the count that sits
    // between the head and that tail, and the count must be positive.
    EXPECT_EQ(counted.substr(counted.size() - 23), " more times; not logged");
    EXPECT_GT(std::stoul(counted.substr(head.size())), 0u);
  }
}

}  // namespace
