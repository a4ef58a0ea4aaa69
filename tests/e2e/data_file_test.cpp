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

TEST(DataFile, ATokenThatIsANumberOnlyInPartIsRefusedByName) {
  std::string const base = e2e::alscData(shortProfile, "");
  std::vector<NumberCase> const cases = {
      {"matrix Al 4.04e-10", "matrix Al 12abc", "Incorrect value for matrix: '12abc' is not a number"},
      {"matrix Al 4.04e-10", "matrix Al abc", "Incorrect value for matrix: 'abc' is not a number"},
      // A decimal comma once read as 1, which left no precipitation at all.
      {"1.6484e-29", "1,6484e-29", "Incorrect value for matrix: '1,6484e-29' is not a number"},
      {"Sc 0.2", "Sc 0.2x", "Incorrect value for element: '0.2x' is not a number"},
      {"0.12 3326", "0.12J 3326", "Incorrect value for precipitate: '0.12J' is not a number"},
      {"0 623 100 623", "0 623K 100 623", "Incorrect value for temperatureProfile: '623K' is not a number"},
      {"nodes 1", "nodes 1.5", "Incorrect value for nodes: '1.5' is not an integer"},
      {"resultsThermo 1", "resultsThermo 5x", "Incorrect value for savethermodynamics: '5x' is not a number"},
      {"targetClassNumber 100", "targetClassNumber 200abc",
       "Incorrect value for targetClassNumber: '200abc' is not a number"},
      {"nodes 1", "nodes 1\noutputPrecision 6x", "Incorrect value for outputPrecision: '6x' is not a number"},
      {"nodes 1", "nodes 1\ninflateDiffusionCoeff Sc 2x",
       "Incorrect value for inflateDiffusionCoeff: '2x' is not a number"},
      {"nodes 1", "nodes 1\nnode 0 0 0 0 1e-3x", "Incorrect value for node: '1e-3x' is not a number"},
      {"nodes 1", "nodes 1\nplot_final 0x all", "Incorrect value for plot_final: '0x' is not a number"},
      // Messages name the keyword as written, also where the range test
      // names the setting otherwise.
      {"nodes 1", "nodes 1\ntol_Brent_Dicho 1e-6a", "Incorrect value for tol_Brent_Dicho: '1e-6a' is not a number"},
  };
  for (NumberCase const& c : cases) {
    SCOPED_TRACE(c.to);
    ScopedTempDir dir;
    testsupport::writeFile("computation.end", "");
    e2e::ExpectFatal(e2e::runData(e2e::replaced(base, c.from, c.to)), c.message);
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

}  // namespace
