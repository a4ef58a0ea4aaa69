// Initial size distributions: which lines of a file are read, how classes
// are dropped, and the refusals of the loader.

#include <gtest/gtest.h>

#include <ostream>

#include "node_test_fixture.h"

using namespace nodetest;
using testsupport::readFile;
using testsupport::writeFile;
using A = PrecipitateTestAccess;

namespace {

// Appends a second phase, eta, after the base data's Al3Sc. So precipitates[0] is Al3Sc and
// precipitates[1] is eta, and every initialDistrib line in these tests must name a file for each
// of the two.
std::string const kTwoPhases =
    kBase + "precipitate eta 1.7293e-29 0.12 4250 2.0 sphere homogeneous Sc 1 Al 3\n";

// Each test gets a node whose phases are already read, so LoadInitialDistrib can be called
// directly in the test process instead of through a whole data file.
class DistributionTest : public NodeTest {
protected:
  // A node with the phases Al3Sc and eta, read without distributions.
  void SetUp() override {
    // Initialize prints its confirmations to the console; capturing and then discarding them keeps
    // the test output quiet.
    testing::internal::CaptureStdout();
    writeFile("data", kTwoPhases);
    node.Initialize("data");
    testing::internal::GetCapturedStdout();
    // Emptied after Initialize so that the log holds only what the distribution loader writes,
    // which the warning count in LoadsTheClassesOfTheLastBlock relies on.
    writeFile("log.log", "");
  }
  // Loads the given text as Al3Sc's file while eta always gets the same one-class file, so each
  // case varies only the distribution under test.
  void Load(std::string const& content) {
    writeFile("a.dat", content);
    // Three lines, as the loader needs: a radius line with 1e-9, a number line with 1e20 and a
    // density line. The first word of each line is a label and is not read as a value.
    writeFile("e.dat", "x 1e-9\nx 1e20\nx 0\n");
    std::vector<std::string> tokens = {"initialDistrib", "Al3Sc", "a.dat", "eta", "e.dat"};
    node.LoadInitialDistrib(tokens);
  }
  // Read Al3Sc's class vectors through the test access class; both are empty after a load that
  // drops every class.
  std::vector<double> const& Radii() { return A::radius(node.precipitates[0]); }
  std::vector<double> const& Numbers() { return A::number(node.precipitates[0]); }
  Kalinor node;
};

// One accepted file: the radii and numbers Al3Sc must hold after loading, in file order, and how
// many zero-radius warnings the log must show.
struct FileCase {
  std::string name;
  std::string content;
  std::vector<double> radii;
  std::vector<double> numbers;
  int droppedWarnings;
};

// Test names and failure lines show the case by its name, not as bytes.
void PrintTo(FileCase const& c, std::ostream* out) { *out << c.name; }

class DistributionFileTest : public DistributionTest, public ::testing::WithParamInterface<FileCase> {};

// The radius vector, the number vector and the class count must all agree, so a dropped class
// removes its radius and its number together.
TEST_P(DistributionFileTest, LoadsTheClassesOfTheLastBlock) {
  Load(GetParam().content);
  EXPECT_EQ(Radii(), GetParam().radii);
  EXPECT_EQ(Numbers(), GetParam().numbers);
  EXPECT_EQ(node.precipitates[0].GetNumberOfClass(), GetParam().radii.size());
  std::string const log = readFile("log.log");
  std::string const warning = "WARNING: In initial distrib a class with a radius=0 is not taken into account\n";
  int count = 0;
  // Counts occurrences by searching again from one past each hit; the warning ends in a newline,
  // so two hits never overlap.
  for (std::size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++count;
  EXPECT_EQ(count, GetParam().droppedWarnings);
}

// The three header lines of a results file. Each block that follows starts every line with one
// value before the classes, the columns the header names R*(t), then t[s] twice.
std::string const kHeader = "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n";

INSTANTIATE_TEST_SUITE_P(
    Layouts, DistributionFileTest,
    ::testing::Values(
        FileCase{"resultsFile", kHeader + "1.5e-09 1e-09 4e-09\n100 1e+20 5e+19\n100 1e+29 2.5e+28\n",
                 {1e-9, 4e-9}, {1e20, 5e19}, 0},
        FileCase{"earlierBlocksAndTrailingBlanks",
                 kHeader + "0 0.0\n0 0.0\n0 0.0\n2e-9 1e-9 3e-9\n50 7e20 8e20\n50 1 2\n\n   \n\t\n",
                 {1e-9, 3e-9}, {7e20, 8e20}, 0},
        FileCase{"separatorsAndCrLf", "  R\t1e-9  2e-9 \r\n\n t 3e20\b4e20\r\n\r\n t 0\r\n", {1e-9, 2e-9},
                 {3e20, 4e20}, 0},
        FileCase{"phaseWithoutClasses", kHeader + "10 0.0\n10 0.0\n10 0.0\n", {}, {}, 1},
        FileCase{"zeroRadiusDropsItsClass", "R 1e-9 0 3e-9\nt 1e20 2e20 3e20\nt 0\n", {1e-9, 3e-9}, {1e20, 3e20}, 1},
        FileCase{"radiusBelowEpsilonDropped", "R 1e-17 2e-9\nt 1e20 2e20\nt 0\n", {2e-9}, {2e20}, 1},
        FileCase{"zeroNumberKept", "R 1e-9\nt 0\nt 0\n", {1e-9}, {0.0}, 0},
        // The density line of a file written by hand may be a single word.
        FileCase{"densityLineWithoutValues", "R 1e-9 2e-9\nt 1e20 2e20\nend\n", {1e-9, 2e-9}, {1e20, 2e20}, 0},
        // A header line of a results file followed by a whole block.
        FileCase{"firstHeaderLineOnly", "R*(t) R(i) R(i+1) ...\n1e-9 2e-9 4e-9\n0 1e21 2e21\n0 1 1\n", {2e-9, 4e-9},
                 {1e21, 2e21}, 0},
        // Labels spelt as the column names of a results table, but followed
        // by numbers: a block written by hand.
        FileCase{"handWrittenTimeLabels", "R 1e-9 2e-9\ntime[s] 1e21 2e21\nt[s] 1e30 2e30\n", {1e-9, 2e-9}, {1e21, 2e21},
                 0}),
    [](::testing::TestParamInfo<FileCase> const& info) { return info.param.name; });

// The eta pair comes first and Al3Sc is named twice. The loader matches pairs by phase name, lets
// the later c.dat replace b.dat, and leaves the token vector as it was given.
TEST_F(DistributionTest, PairsMayComeInAnyOrderAndTheLastPairOfANameWins) {
  writeFile("b.dat", "R 1e-9\nt 1e20\nt 0\n");
  writeFile("c.dat", "R 2e-9\nt 2e20\nt 0\n");
  writeFile("e.dat", "R 3e-9\nt 3e20\nt 0\n");
  std::vector<std::string> tokens = {"initialDistrib", "eta", "e.dat", "Al3Sc", "b.dat", "Al3Sc", "c.dat"};
  // A copy, to check that LoadInitialDistrib does not alter the tokens it is passed.
  std::vector<std::string> const before = tokens;
  node.LoadInitialDistrib(tokens);
  EXPECT_EQ(tokens, before);
  EXPECT_EQ(A::radius(node.precipitates[0]), std::vector<double>{2e-9});
  EXPECT_EQ(A::radius(node.precipitates[1]), std::vector<double>{3e-9});
}

// A second load must replace the two classes of the first, not append to them.
TEST_F(DistributionTest, ReloadingReplacesTheClasses) {
  Load("R 1e-9 2e-9\nt 1e20 2e20\nt 0\n");
  Load("R 5e-9\nt 5e20\nt 0\n");
  EXPECT_EQ(Radii(), std::vector<double>{5e-9});
}

// One refused file: its content and the fatal message it must produce, with a name used for the
// test and for printing.
struct BadFile {
  std::string name;
  std::string content;
  std::string message;
};

void PrintTo(BadFile const& c, std::ostream* out) { *out << c.name; }

// Not derived from DistributionTest: a refusal ends the process, so each case builds a whole node
// from a data file in a child process.
class DistributionRefusalTest : public NodeTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DistributionRefusalTest, EndsTheRun) {
  writeFile("a.dat", GetParam().content);
  // kBase declares the single phase Al3Sc, so one pair completes the line.
  ExpectRefused(BuildInChild(kBase + "initialDistrib Al3Sc a.dat\n"), GetParam().message);
}

// The size check compares counts after the labels: in sizesDiffer four radii meet three numbers. A
// file needs three non-empty lines, and blank ones are not counted, so emptyFile has 0. A results
// file cut short, or one of the other results tables, is refused with its own message. For a
// results table, that message names the line of its header row.
INSTANTIATE_TEST_SUITE_P(
    Values, DistributionRefusalTest,
    ::testing::Values(
        BadFile{"negativeRadius", "R 1e-9 -1e-9\nt 1 2\nt 0\n", "In initial distrib there is a nan or inf or radius < 0"},
        BadFile{"nanRadius", "R nan\nt 1\nt 0\n", "In initial distrib there is a nan or inf or radius < 0"},
        BadFile{"infRadius", "R inf\nt 1\nt 0\n", "In initial distrib there is a nan or inf or radius < 0"},
        BadFile{"negativeNumber", "R 1e-9\nt -5\nt 0\n", "In initial distrib there is a nan or inf or number < 0"},
        BadFile{"infNumber", "R 1e-9\nt inf\nt 0\n", "In initial distrib there is a nan or inf or number < 0"},
        BadFile{"nanNumber", "R 1e-9\nt nan\nt 0\n", "In initial distrib there is a nan or inf or number < 0"},
        BadFile{"sizesDiffer", "R 1e-9 2e-9 3e-9 4e-9\nt 1 2 3\nt 0\n",
                "File a.dat Number and Radius must have the same size"},
        // Fewer than the three lines of a block: no distribution at all.
        BadFile{"singleLine", "x 1\n",
                "File a.dat holds no size distribution: it needs a radius line, a number line and a line after them, "
                "and has 1 non-empty line"},
        BadFile{"emptyFile", "\n \n",
                "File a.dat holds no size distribution: it needs a radius line, a number line and a line after them, "
                "and has 0 non-empty lines"},
        BadFile{"twoLinesWithValues", "t 1e20\nt 0\n",
                "File a.dat holds no size distribution: it needs a radius line, a number line and a line after them, "
                "and has 2 non-empty lines"},
        BadFile{"radiusLineWithoutValues", "R\nt\nt 0\n", "File a.dat holds no size distribution: its radius line holds no radius"},
        BadFile{"headerOnly", "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n\n",
                "File a.dat holds no size distribution: no block of radius, number and density lines follows its header"},
        // A results file cut short: in its last block, or between two blocks,
        // which shifts the lines read by one.
        BadFile{"resultsFileCutInTheDensityLine",
                "R*(t) R(i)\nt[s] N(i)\nt[s] D(i)\n2e-9 1e-9 3e-9\n50 7e20 8e20\n50 1e29\n",
                "File a.dat: its last block is incomplete (its radius, number and density lines must hold as many "
                "values, its number and density lines start with the same time)"},
        BadFile{"resultsFileCutBetweenBlocks",
                "R*(t) R(i)\nt[s] N(i)\nt[s] D(i)\n2e-9 1e-9 3e-9\n50 7e20 8e20\n50 1e29 2e29\n2.1e-9 1e-9 3e-9\n",
                "File a.dat: its last block is incomplete (its radius, number and density lines must hold as many "
                "values, its number and density lines start with the same time)"},
        // The other results tables of a run: their last rows would read as
        // a block of radii and numbers. The header row names them, on
        // whichever line it stands.
        BadFile{"thermodynamicResultsFile",
                "Elements: Sc Al\n(volume=1m3)Precipitates: Al3Sc\n"
                "t[s] dt[s] T[K] X_Sc X_Al rmean_Al3Sc[m] r*_Al3Sc[m] fv_Al3Sc N_Al3Sc Nclass_Al3Sc\n"
                "0 0 623 0.0012 0.9988 0 0 0 0 0\n1e-6 1e-6 623 0.0012 0.9988 1e-9 9e-10 1e-8 1e15 5\n"
                "2e-6 1e-6 623 0.0012 0.9988 1e-9 9e-10 2e-8 2e15 9\n",
                "File a.dat is not a distribution file: its line 3 ('t[s] dt[s] ...') names the columns of a results "
                "table; a distribution file holds blocks of a radius line, a number line and a density line"},
        BadFile{"thermodynamicResultsFileWithoutPhases",
                "Elements: Sc Al\n\nt[s] dt[s] T[K] X_Sc X_Al\n0 0 623 0.0012 0.9988\n1 1 623 0.0012 0.9988\n"
                "2 1 623 0.0012 0.9988\n",
                "File a.dat is not a distribution file: its line 3 ('t[s] dt[s] ...') names the columns of a results "
                "table; a distribution file holds blocks of a radius line, a number line and a density line"},
        BadFile{"hardeningResultsFile",
                "time[s] eps[] sig[MPa] R[MPa] X[MPa]\n0 0 0 0 0\n1 0.001 50 0 0\n2 0.002 60 1 0\n",
                "File a.dat is not a distribution file: its line 1 ('time[s] eps[] ...') names the columns of a "
                "results table; a distribution file holds blocks of a radius line, a number line and a density line"}),
    [](::testing::TestParamInfo<BadFile> const& info) { return info.param.name; });

// Radius 0 drops the first class with a warning. The log shows that warning directly before the
// fatal error for the number -2, so radii are filtered before numbers are checked.
TEST_F(NodeTest, DroppedClassesAreLoggedBeforeTheNumberLineIsRefused) {
  testsupport::writeFile("a.dat", "R 0 1e-9\nt 1 -2\nt 0\n");
  ChildRun const run = BuildInChild(kBase + "initialDistrib Al3Sc a.dat\n");
  ExpectRefused(run, "In initial distrib there is a nan or inf or number < 0");
  EXPECT_TRUE(Contains(run.log, "WARNING: In initial distrib a class with a radius=0 is not taken into account\n"
                                "FATAL ERROR:"));
}

// With noPrecipitation there are no phases, so a bare initialDistrib line is a complete set of
// zero pairs. It is confirmed, and nothing about a missing distribution is logged.
TEST_F(NodeTest, NodeWithoutPhasesAcceptsAnEmptyDistributionLine) {
  Kalinor node;
  std::string const console = Build(node, kBase + "noPrecipitation\ninitialDistrib\n");
  EXPECT_TRUE(Contains(console, "Initial distribution: OK\n"));
  EXPECT_FALSE(Contains(readFile("log.log"), "no initial distribution"));
}

}  // namespace
