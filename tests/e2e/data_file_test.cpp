// How the binary reads a data file as a user writes it: numbers that are
// numbers only in part, a UTF-8 byte-order mark, and a misspelt keyword.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

std::string const shortProfile = "0 623 100 623";
std::string const byteOrderMark = "\xEF\xBB\xBF";

struct NumberCase {
  std::string from;
  std::string to;
  std::string message;
};

// The refusal names the keyword, the word as written and the line that
// holds it (alscData: matrix on line 1, element 2, precipitate 3,
// temperatureProfile 6, savethermodynamics 7, nodes 9, extra lines from 10),
// for the readers of every kind of line, before any result file is written.
TEST(DataFile, ATokenThatIsANumberOnlyInPartIsRefusedNamingItsLine) {
  std::string const base = e2e::alscData(shortProfile, "");
  std::string const twoNodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1 0 0 1\n";
  std::vector<NumberCase> const cases = {
      {"matrix Al 4.04e-10", "matrix Al 12abc",
       "Incorrect value for matrix: '12abc' is not a number (Line 1: '12abc')"},
      {"matrix Al 4.04e-10", "matrix Al abc", "Incorrect value for matrix: 'abc' is not a number (Line 1: 'abc')"},
      // Read up to the comma, a decimal comma would give 1 and leave no
      // precipitation at all.
      {"1.6484e-29", "1,6484e-29",
       "Incorrect value for matrix: '1,6484e-29' is not a number (Line 1: '1,6484e-29')"},
      {"Sc 0.2", "Sc 0.2x", "Incorrect value for element: '0.2x' is not a number (Line 2: '0.2x')"},
      {"0.12 3326", "0.12J 3326", "Incorrect value for precipitate: '0.12J' is not a number (Line 3: '0.12J')"},
      {"0 623 100 623", "0 623K 100 623",
       "Incorrect value for temperatureProfile: '623K' is not a number (Line 6: '623K')"},
      {"nodes 1", "nodes 1.5", "Incorrect value for nodes: '1.5' is not an integer (Line 9: '1.5')"},
      {"resultsThermo 1", "resultsThermo 5x",
       "Incorrect value for savethermodynamics: '5x' is not a number (Line 7: '5x')"},
      {"targetClassNumber 100", "targetClassNumber 200abc",
       "Incorrect value for targetClassNumber: '200abc' is not a number (Line 5: '200abc')"},
      {"nodes 1", "nodes 1\noutputPrecision 6x",
       "Incorrect value for outputPrecision: '6x' is not a number (Line 10: '6x')"},
      {"nodes 1", "nodes 1\ninflateDiffusionCoeff Sc 2x",
       "Incorrect value for inflateDiffusionCoeff: '2x' is not a number (Line 10: '2x')"},
      {"nodes 1", "nodes 1\nnode 0 0 0 0 1e-3x",
       "Incorrect value for node: '1e-3x' is not a number (Line 10: '1e-3x')"},
      {"nodes 1", "nodes 1\nplot_final 0x all",
       "Incorrect value for plot_final: '0x' is not a number (Line 10: '0x')"},
      // Messages name the keyword as written, also where the range test
      // names the setting otherwise.
      {"nodes 1", "nodes 1\ntol_Brent_Dicho 1e-6a",
       "Incorrect value for tol_Brent_Dicho: '1e-6a' is not a number (Line 10: '1e-6a')"},
      // The second of two lines of one keyword.
      {"nodes 1", "nodes 1\nSSconstant Sc MPa_Wpct 20\nSSconstant Al Pa_Xat 1e7x",
       "Incorrect value for SSconstant: '1e7x' is not a number (Line 11: '1e7x')"},
      {"nodes 1", "nodes 1\nyoung 300 70GPa",
       "Incorrect value for young: '70GPa' is not a number (Line 10: '70GPa')"},
      {"nodes 1", twoNodes + "connect 0 1 1e-6m2",
       "Incorrect value for connect: '1e-6m2' is not a number (Line 12: '1e-6m2')"},
      // A line of a node, read by the reader of its sub-keyword.
      {"nodes 1", twoNodes + "nodeProperty 1 1 element Sc 0.3x 44.96 5.31e-4 164000",
       "Incorrect value for element: '0.3x' is not a number (Line 12: '0.3x')"},
  };
  for (NumberCase const& c : cases) {
    SCOPED_TRACE(c.to);
    ScopedTempDir dir;
    testsupport::writeFile("computation.end", "");
    e2e::ExpectFatal(e2e::runData(e2e::replaced(base, c.from, c.to)), c.message);
    for (char const* file : {"resultsThermo_0.dat", "distributionAl3Sc_0.dat", "resultsThermo_1.dat"})
      EXPECT_FALSE(testsupport::fileExists(file)) << file;
  }
}

TEST(DataFile, AByteOrderMarkAtTheStartIsSkipped) {
  {
    SCOPED_TRACE("outputPrecision on the first line");
    ScopedTempDir dir;
    auto const result = e2e::runData(byteOrderMark + "outputPrecision 6\n" + e2e::alscData(shortProfile, ""));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_NE(result.console.find("\noutputPrecision changed to: 6\n"), std::string::npos);
    // The nominal Sc fraction, 0.00120113863312382 with 15 digits.
    std::vector<std::string> const row = e2e::tokens(readLines("resultsThermo_0.dat").at(3));
    ASSERT_GE(row.size(), 4u);
    EXPECT_EQ(row[3], "0.00120114");
  }
  {
    SCOPED_TRACE("matrix on the first line");
    ScopedTempDir dir;
    auto const result = e2e::runData(byteOrderMark + e2e::alscData(shortProfile, ""));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_NE(result.console.find("\nMatrix: OK\n"), std::string::npos);
    EXPECT_TRUE(testsupport::fileExists("computation.end"));
  }
}

TEST(DataFile, AWordCloseToALongKeywordIsWarnedAboutOnceAndIgnored) {
  ScopedTempDir dir;
  // alscData holds 9 lines; the extra lines start at line 10.
  std::string const extra =
      "outputPrecison 6\n"           // 10: one letter missing
      "classManagmentType no\n"      // 11: one letter missing
      "TARGETclassnumber 5\n"        // 12: letter case alone
      "# outputPrecison 7\n"         // comment marks stay silent
      "% outputPrecison 7\n"
      "// outputPrecison 7\n"
      "Note: one node, no connection\n"  // near node, nodes: too short to hint
      "nods 2\n"
      "Heat treatment of an Al-Sc alloy\n"  // far from every keyword
      "\n"
      "plot_finale 0 all\n";         // 20
  auto const result = e2e::runData(e2e::alscData(shortProfile, extra));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const expected = {
      "WARNING: Line 10: 'outputPrecison' is not a keyword (did you mean 'outputPrecision'?); the line is ignored.",
      "WARNING: Line 11: 'classManagmentType' is not a keyword (did you mean 'classManagementType'?); the line "
      "is ignored.",
      "WARNING: Line 12: 'TARGETclassnumber' is not a keyword (did you mean 'targetClassNumber'?); the line is "
      "ignored.",
      "WARNING: Line 20: 'plot_finale' is not a keyword (did you mean 'plot_final'?); the line is ignored.",
  };
  std::vector<std::string> const console = e2e::splitLines(result.console);
  std::vector<std::string> warned;
  for (std::string const& line : console)
    if (line.compare(0, 9, "WARNING: ") == 0) warned.push_back(line);
  EXPECT_EQ(warned, expected);
  // Right after the welcome line, before the node is read.
  ASSERT_GE(console.size(), 5u);
  EXPECT_EQ(console[1], expected[0]);

  // In the log, right after the parameter block.
  std::vector<std::string> const log = readLines("log.log");
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 4, log.begin() + 8), expected);

  // The lines are ignored: the defaults hold.
  EXPECT_EQ(result.console.find("outputPrecision changed"), std::string::npos);
  std::vector<std::string> const row = e2e::tokens(readLines("resultsThermo_0.dat").at(3));
  ASSERT_GE(row.size(), 4u);
  EXPECT_EQ(row[3], "0.00120113863312382");
}

// Unix (LF), Windows (CR LF) and old Mac (CR) line ends give the same run,
// and the same line numbers in messages.
TEST(DataFile, EveryLineEndConventionReadsAlike) {
  std::string const text = e2e::alscData(shortProfile, "outputPrecison 6\n");
  auto withEnds = [&text](std::string const& end) {
    std::string converted;
    for (char c : text) converted += c == '\n' ? end : std::string(1, c);
    return converted;
  };
  std::string reference;
  for (std::string const end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    ScopedTempDir dir;
    auto const result = e2e::runData(withEnds(end), e2e::Streams::Apart);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError,
              "WARNING: Line 10: 'outputPrecison' is not a keyword (did you mean 'outputPrecision'?); the line is "
              "ignored.\n");
    std::string const rows = testsupport::readFile("resultsThermo_0.dat");
    EXPECT_GT(readLines("resultsThermo_0.dat").size(), 10u);
    if (reference.empty()) reference = rows;
    EXPECT_EQ(rows, reference);
  }
}

// A refused line is named by its number, counted as the warning of a
// misspelt keyword counts it, and by the word refused; the message starts
// with the refusal's own text, which scripts match, and the line follows. Blank and comment lines count,
// and a CR LF line end counts once.
TEST(DataFile, ARefusalNamesTheLineAndTheWordRefused) {
  // Two lines before alscData: the matrix line is line 3, savedistribution
  // line 10, nodes line 11, the extra lines from 12.
  std::string const base = "# Al-Sc, refused\n\n" + e2e::alscData(shortProfile, "");
  std::vector<NumberCase> const cases = {
      {"resultsThermo 1", "resultsThermo coupIing",
       "either 'savethermodynamics' don't begin by 'coupling' either nb is grather than 999999 (Line 9: 'coupIing')"},
      {"distribution 20", "distribution 12345678",
       "either 'savedistribution' don't begin by 'coupling' either nb is grather than 999999 (Line 10: '12345678')"},
      {"distribution 20", "distribution 1000000",
       "'savedistribution' number argument must be in ]0,999999] (Line 10: '1000000')"},
      {"distribution 20", "distribution 0",
       "'savedistribution' number argument must be in ]0,999999] (Line 10: '0')"},
      {"classManagementType lin", "classManagementType od",
       "Unrecongnized type in 'classManagementType' choice (valid: no, old, lin, distrib, quad, oldWithLess) "
       "(Line 6: 'od')"},
      {"targetClassNumber 100", "targetClassNumber 1",
       "Incorrect value for targetClassNumber (must be in [2;1000000]) (Line 7: '1')"},
      // A missing value: no word to name, the line only.
      {"5.31e-4 164000", "5.31e-4", "element command needs 5 arguments and 4 were given for element Sc (Line 4)"},
      {"matrix Al 4.04e-10 1.6484e-29 26.98", "matrix Al 4.04e-10 1.6484e-29",
       "matrix command needs 4 arguments and 3 were given. (Line 3)"},
      {"sphere homogeneous Sc 1 Al 3", "sphere homogeneous Sc 1 Al", "Insufficient number of arguments for precipitate "
                                                                     "Al3Sc (Line 5)"},
      {"resultsThermo 1", "resultsThermo", "incorrect number of arguments for savethermodynamics. (Line 9)"},
      {"0 623 100 623", "0 623 100", "incorrect number of arguments for temperature profile. (Line 8)"},
      {"nodes 1", "nodes 1\ninitialDT", "Too low nb of arguments defined for initialDT. (Line 12)"},
      // The times out of order, the time or the temperature refused.
      {"0 623 100 623", "0 623 100 623 50 623",
       "Time value for temperature definition must be increasing (Line 8: '100' then '50')"},
      {"0 623 100 623", "0 623 100 623 100 650",
       "Time value for temperature definition must be increasing (Line 8: '100' then '100')"},
      {"0 623 100 623", "-1 623 100 623", "Invalid time for time-temperature history (Line 8: '-1')"},
      {"0 623 100 623", "0 623 100 -623",
       "Invalid temperature for time-temperature history (Line 8: '-623' at time '100')"},
      {"0 623 100 623", "0 0 100 623", "Invalid temperature for time-temperature history (Line 8: '0' at time '0')"},
      // Values out of range.
      {"Sc 0.2", "Sc -0.2", "Invalid content in wt% for element: Sc (Line 4: '-0.2')"},
      {"5.31e-4 164000", "5.31e-4 -164000", "Invalid diffusion Q for element: Sc (Line 4: '-164000')"},
      {"matrix Al 4.04e-10", "matrix Al -4.04e-10", "Invalid lattice parameter for the matrix (Line 3: '-4.04e-10')"},
      {"0.12 3326", "-0.12 3326", "Invalid surface energy for precipitate: Al3Sc (Line 5: '-0.12')"},
      {"homogeneous", "heterogeneous 1.5 1e20",
       "Invalid heterogeneous nucleation coefficient for precipitate: Al3Sc (Line 5: '1.5')"},
      {"Sc 1 Al 3", "Sc -1 Al 3", "Invalid chemistry for precipitate: Al3Sc (Line 5: '-1')"},
      {"nodes 1", "nodes 0", "Incorrect value for nodes (must be a finite number >= 1) (Line 11: '0')"},
      {"nodes 1", "nodes 1\nincreaseDT 0.5", "Incorrect value for increaseDT (must be >=1) (Line 12: '0.5')"},
      {"nodes 1", "nodes 1\noutputPrecision 0", "Incorrect value for outputPrecision (must be in [1;2147483648[) "
                                                 "(Line 12: '0')"},
      {"nodes 1", "nodes 1\nplot_thermo 0 0 all", "Incorrect value for plot_thermo (must be >0) (Line 12: '0')"},
      {"nodes 1", "nodes 1\ncriterion radius",
       "This criterion is not active (valid: Rstar, rstar, solContent, solcontent) (Line 12: 'radius')"},
      {"nodes 1", "nodes 1\ninflateDiffusionCoeff Sc 0",
       "Incorrect value for inflateDiffusionCoeff (must be >0) (Line 12: '0')"},
      // A refusal that names the word names the line too.
      {"sphere", "sphear",
       "Undefined shape for precipitate: sphear, should be sphere, rod, cylinder, cylinderFunction, RodFunction "
       "(Line 5)"},
      {"Sc 1 Al 3", "Sc 1 Zr 3", "element Zr for precipitates not found in defined elements. (Line 5)"},
  };
  for (NumberCase const& c : cases) {
    SCOPED_TRACE(c.to);
    ScopedTempDir dir;
    // An earlier run's results stay as they were.
    testsupport::writeFile("resultsThermo_0.dat", "earlier\n");
    // Windows line ends, which the other refusal tests do not use.
    std::string data;
    for (char const ch : e2e::replaced(base, c.from, c.to))
      data += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    e2e::ExpectFatal(e2e::runData(data, e2e::Streams::Apart), c.message);
    EXPECT_EQ(testsupport::readFile("resultsThermo_0.dat"), "earlier\n");
    EXPECT_FALSE(testsupport::fileExists("distributionAl3Sc_0.dat"));
  }
}

// A results table of a run given as an initial distribution: its last rows
// would be read as radii and numbers, and the run refused only later, for a
// volume fraction far beyond 1. The distribution file of the same run loads.
TEST(DataFile, AResultsTableGivenAsInitialDistributionIsNamedAsNoDistributionFile) {
  ScopedTempDir dir;
  std::string const data = e2e::alscData(shortProfile, "");
  ASSERT_EQ(e2e::runData(data).exitStatus, 0);
  std::string const thermo = testsupport::readFile("resultsThermo_0.dat");
  testsupport::writeFile("results.dat", thermo);
  testsupport::writeFile("start.dat", testsupport::readFile("distributionAl3Sc_0.dat"));

  e2e::ExpectFatal(e2e::runData(data + "initialDistrib Al3Sc results.dat\n", e2e::Streams::Apart),
                   "File results.dat is not a distribution file: its line 3 ('t[s] dt[s] ...') names the columns of "
                   "a results table; a distribution file holds blocks of a radius line, a number line and a density "
                   "line");
  EXPECT_EQ(testsupport::readFile("resultsThermo_0.dat"), thermo);

  auto const result = e2e::runData(data + "initialDistrib Al3Sc start.dat\n");
  EXPECT_EQ(result.exitStatus, 0) << result.console;
}

// Values that no run can work with are refused as they are read, naming the
// keyword and the value, and lists of words say which are valid. A file
// named in the data file is looked for from the working directory.
TEST(DataFile, UnworkableValuesAndMissingFilesAreNamed) {
  std::string const base = e2e::alscData(shortProfile, "");
  std::string const strength =
      "mechanicModel 6\nyoung 293 7.0e10\npoisson 293 0.345\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
      "dislocations 1e12 0.3 0.5\ngrainSize 1e-4 0 10 4e4\nSSconstant Sc MPa_Wpct 0\n"
      "precipitateConstants Al3Sc 2e-9 triangularPath 1.65e11 0.2 0 10 1 0\n"
      "hardeningModel 4\nparametersForHardening 6e7 15\n";
  std::vector<NumberCase> const cases = {
      {"5.31e-4 164000", "0 164000",
       "Invalid diffusion D0 for element: Sc (element line: D0 = 0; it must be > 0 m2/s, as precipitate Al3Sc holds "
       "it)"},
      {"Sc 1 Al 3", "Sc 0 Al 3",
       "Invalid chemistry for precipitate: Al3Sc (precipitate line: Sc 0 leaves the phase without a solute; at least "
       "one element other than the matrix needs a stoichiometry > 0) (Line 3)"},
      {"classManagementType lin", "classManagementType linear",
       "Unrecongnized type in 'classManagementType' choice (valid: no, old, lin, distrib, quad, oldWithLess) "
       "(Line 4: 'linear')"},
      {"nodes 1", "nodes 1\ncriterion radius",
       "This criterion is not active (valid: Rstar, rstar, solContent, solcontent) (Line 10: 'radius')"},
      {"nodes 1", "nodes 1\ninitialDistrib Al3Sc start.dat",
       "File start.dat not found" + testsupport::lookedForInWorkingDirectory},
      {"nodes 1", "nodes 1\n" + strength + "strainLoad curve .dat",
       "File 'curve.dat' not found for the command 'strainLoad'" + testsupport::lookedForInWorkingDirectory},
  };
  for (NumberCase const& c : cases) {
    SCOPED_TRACE(c.to);
    ScopedTempDir dir;
    e2e::ExpectFatal(e2e::runData(e2e::replaced(base, c.from, c.to), e2e::Streams::Apart), c.message);
  }
}

}  // namespace
