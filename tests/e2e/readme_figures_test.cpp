// The figures that README.md quotes from runs of the program are those the
// program gives: the table of its Numerics section, the figures of the
// paragraphs around it and of a few sentences elsewhere, with the runs they
// name, are read from README.md itself and run again, so that a change that
// moves a result cannot leave them behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/readme_quotes.h"
#include "support/test_support.h"

namespace {

using readme::CellTexts;
using readme::ExampleWith;
using readme::HalfLastDigit;
using readme::LastResultRow;
using readme::Quoted;
using readme::RowId;
using readme::RowOf;
using readme::StepsOf;
using testsupport::ScopedTempDir;

// One cell: a number density in m^-3, a mean radius in nm and, where given,
// the number of classes and of steps, as README.md prints them.
struct Cell {
  std::string number;
  std::string radius;
  std::string classes;  // empty when the cell gives none
  std::string steps;    // empty when the cell gives none
};

struct Table {
  std::vector<std::string> criteria;  // maxCriterionIncrease of each column
  std::vector<std::string> schemes;   // classManagementType of each row
  std::vector<std::vector<Cell>> cells;
};

// The cells of a table row after the bar at start; a cell that does not
// read as one is kept as "?" and its text.
std::vector<Cell> RowCells(std::string const& line, std::size_t start) {
  std::regex const cell(R"(^\s*([0-9.]+e[0-9]+), ([0-9.]+)(, ([0-9]+)( classes)?)?(, ([0-9]+) steps)?\s*$)");
  std::vector<Cell> row;
  for (std::string const& text : CellTexts(line, start)) {
    std::smatch parts;
    if (!std::regex_match(text, parts, cell)) {
      row.push_back({"?" + text, "", "", ""});
      continue;
    }
    row.push_back({parts[1].str(), parts[2].str(), parts[4].str(), parts[7].str()});
  }
  return row;
}

// The table whose header names `classManagementType`, read from README.md.
Table NumericsTable() {
  std::vector<std::string> const lines = readme::Lines();
  Table table;
  std::regex const number(R"([0-9.]+(e-?[0-9]+)?)");
  std::regex const scheme("^\\s*\\| `([a-zA-Z]+)`");
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find("| `classManagementType` | `maxCriterionIncrease") == std::string::npos) ++i;
  if (i == lines.size()) return table;
  std::string const& header = lines[i];
  for (std::string const& text : CellTexts(header, header.find('|', header.find("classManagementType")))) {
    std::smatch found;
    if (std::regex_search(text, found, number)) table.criteria.push_back(found.str());
  }
  for (i += 2; i < lines.size() && lines[i].find('|') != std::string::npos; ++i) {
    std::string const& line = lines[i];
    std::smatch found;
    if (!std::regex_search(line, found, scheme)) continue;
    table.schemes.push_back(found[1].str());
    table.cells.push_back(RowCells(line, line.find('|', line.find('`') + 1)));
  }
  return table;
}

// The last row of a run (t dt T X X rmean[m] r*[m] fv N Nclass) rounds to
// what the cell prints: number density, mean radius in nm and classes; the
// steps, where the cell gives them, are those of the run's console.
void ExpectCell(std::vector<double> const& last, Cell const& cell, std::string const& console = "") {
  ASSERT_EQ(cell.number.rfind('?', 0), std::string::npos) << "unreadable cell:" << cell.number.substr(1);
  ASSERT_GE(last.size(), 10u);
  EXPECT_NEAR(last[8], std::atof(cell.number.c_str()), HalfLastDigit(cell.number)) << "N printed " << cell.number;
  EXPECT_NEAR(last[5] * 1e9, std::atof(cell.radius.c_str()), HalfLastDigit(cell.radius))
      << "mean radius printed " << cell.radius << " nm";
  if (!cell.classes.empty()) {
    EXPECT_EQ(last[9], std::atof(cell.classes.c_str())) << "classes printed";
  }
  if (!cell.steps.empty()) {
    EXPECT_EQ(StepsOf(console), std::atol(cell.steps.c_str())) << "steps printed";
  }
}

TEST(ReadmeFigures, TheNumericsTableHoldsTheSchemesAndCriteriaItIsRunFor) {
  Table const table = NumericsTable();
  EXPECT_EQ(table.criteria, (std::vector<std::string>{"0.01", "0.001", "0.0001"}));
  EXPECT_EQ(std::set<std::string>(table.schemes.begin(), table.schemes.end()),
            (std::set<std::string>{"lin", "quad", "old", "no"}));
  for (std::vector<Cell> const& row : table.cells) EXPECT_EQ(row.size(), table.criteria.size());
}

// The band of the volume fraction that the paragraph under the table gives
// ("The volume fraction stays between a and b throughout"); (0, 0) if none.
std::pair<double, double> VolumeFractionBand() {
  std::string const text = readme::Text();
  std::smatch found;
  std::regex const band(R"(The volume fraction stays between ([0-9.]+) and ([0-9.]+) throughout)");
  if (!std::regex_search(text, found, band)) return {0.0, 0.0};
  return {std::atof(found[1].str().c_str()), std::atof(found[2].str().c_str())};
}

// examples/AlSc_heat_treatment.txt with its classManagementType line
// changed and maxCriterionIncrease added, last row: number density,
// mean radius and classes as each cell prints them. The volume fraction
// stays within the band that the paragraph under the table gives.
class NumericsTableRow : public ::testing::TestWithParam<const char*> {};

TEST_P(NumericsTableRow, EachCellIsWhatTheRunGives) {
  std::string const scheme = GetParam();
  Table const table = NumericsTable();
  std::size_t const row = RowOf(table.schemes, scheme);
  ASSERT_LT(row, table.schemes.size()) << "README.md's Numerics table has no row `" << scheme << "`";
  ASSERT_EQ(table.cells[row].size(), table.criteria.size());
  std::string const example = testsupport::readFile(e2e::examplesDir() + "AlSc_heat_treatment.txt");
  std::pair<double, double> const band = VolumeFractionBand();
  ASSERT_LT(band.first, band.second) << "README.md gives no band of the volume fraction under the table";
  for (std::size_t column = 0; column < table.criteria.size(); ++column) {
    Cell const& cell = table.cells[row][column];
    SCOPED_TRACE(scheme + " at maxCriterionIncrease " + table.criteria[column]);
    ScopedTempDir dir;
    std::string const data = e2e::replaced(example, "\nclassManagementType old\n",
                                           "\nclassManagementType " + scheme + "\n") +
                             "maxCriterionIncrease " + table.criteria[column] + "\nnotVerbose\n";
    std::string console;
    std::vector<double> const last = LastResultRow(data, console);
    ASSERT_GE(last.size(), 10u) << console;
    ExpectCell(last, cell);
    EXPECT_GE(last[7], band.first);
    EXPECT_LE(last[7], band.second);
  }
}

// The guide that opens the Numerics section: its table, whose rows name a
// run and a classManagementType ("Al-0.3Sc aged, `old`") and whose columns
// the lines each run takes besides ("defaults", or "`maxCriterionIncrease
// 1e-3`, `increaseDT 1.001`"), and the data lines of each run, listed above
// it as "- <run>: `line`, `line`, ...".
struct GuideTable {
  std::vector<std::vector<std::string>> columns;  // lines added by each column
  std::vector<std::string> runs;                  // run of each row
  std::vector<std::string> schemes;               // classManagementType of each row
  std::vector<std::string> rows;                  // "<run>, <scheme>"
  std::vector<std::vector<Cell>> cells;
  std::map<std::string, std::vector<std::string>> lines;  // data lines of each run
};

GuideTable Guide() {
  std::vector<std::string> const lines = readme::Lines();
  GuideTable guide;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("| run, scheme |", 0) != 0) ++i;
  if (i == lines.size()) return guide;
  for (std::string const& text : CellTexts(lines[i], lines[i].find('|', 1))) guide.columns.push_back(Quoted(text));
  std::regex const row(R"(^\| ([^|`]+), `([a-zA-Z]+)` \|)");
  for (i += 2; i < lines.size() && lines[i].rfind('|', 0) == 0; ++i) {
    std::smatch found;
    if (!std::regex_search(lines[i], found, row)) continue;
    guide.runs.push_back(found[1].str());
    guide.schemes.push_back(found[2].str());
    guide.rows.push_back(found[1].str() + ", " + found[2].str());
    guide.cells.push_back(RowCells(lines[i], lines[i].find('|', 1)));
  }
  for (std::string const& line : lines) {
    for (std::string const& run : guide.runs) {
      if (line.rfind("- " + run + ": ", 0) == 0) guide.lines[run] = Quoted(line);
    }
  }
  return guide;
}

// The rows of the guide's table, as "<run>, <scheme>".
std::vector<char const*> const kGuideRows = {
    "Al-0.3Sc aged, old",      "Al-0.3Sc aged, no",      "Al-0.3Sc aged, lin",      "Al-0.3Sc aged, quad",
    "Fe-0.025C heated, old",   "Fe-0.025C heated, no",   "Fe-0.025C heated, lin",   "Fe-0.025C heated, quad",
    "Fe-0.025C quenched, old", "Fe-0.025C quenched, no", "Fe-0.025C quenched, lin", "Fe-0.025C quenched, quad"};

TEST(ReadmeFigures, TheGuideTableHoldsItsRunsAtTheDefaultsAndTwoTightSettings) {
  GuideTable const guide = Guide();
  EXPECT_EQ(guide.columns,
            (std::vector<std::vector<std::string>>{{},
                                                   {"maxCriterionIncrease 1e-3", "increaseDT 1.001"},
                                                   {"maxCriterionIncrease 1e-4", "increaseDT 1.001"}}));
  for (std::size_t r = 0; r < guide.runs.size(); ++r) {
    EXPECT_EQ(guide.cells[r].size(), guide.columns.size()) << guide.runs[r];
    EXPECT_EQ(guide.lines.count(guide.runs[r]), 1u) << "README.md lists no lines for " << guide.runs[r];
  }
  EXPECT_EQ(std::set<std::string>(guide.rows.begin(), guide.rows.end()),
            std::set<std::string>(kGuideRows.begin(), kGuideRows.end()));
}

// The data file of a run of the guide: its listed lines, with another
// targetClassNumber where one is given, then the scheme and the lines of
// a column; verbose, so that the console counts the steps.
std::string GuideRun(std::vector<std::string> const& listed, std::string const& scheme,
                     std::vector<std::string> const& column, std::string const& classes = "") {
  std::string data = "nodes 1\nsavethermodynamics resultsThermo 100\nsavedistribution distribution 1000\n"
                     "classManagementType " + scheme + "\n";
  for (std::string const& line : listed) {
    data += (!classes.empty() && line.rfind("targetClassNumber ", 0) == 0 ? "targetClassNumber " + classes : line) +
            "\n";
  }
  for (std::string const& line : column) data += line + "\n";
  return data;
}

// Each row of the guide's table, run from the lines it lists with the
// scheme of the row and the lines of each column: the last row is what its
// cells print. The tight runs of old and no hold up to some 20000 classes
// and take 5 to 20 s in Release, some ten times that under the sanitizers:
// that build leaves them out. The tight heating under no takes some 355000
// steps and 70 s in Release: the suite leaves it out, as README.md says.
class GuideTableRow : public ::testing::TestWithParam<const char*> {};

TEST_P(GuideTableRow, EachCellIsWhatTheRunGives) {
  std::string const name = GetParam();
  GuideTable const guide = Guide();
  std::size_t const r = RowOf(guide.rows, name);
  ASSERT_LT(r, guide.rows.size()) << "README.md's guide table has no row " << name;
  ASSERT_EQ(guide.cells[r].size(), guide.columns.size());
  auto const listed = guide.lines.find(guide.runs[r]);
  ASSERT_NE(listed, guide.lines.end()) << "README.md lists no lines for " << guide.runs[r];
  bool const keepsEveryClass = guide.schemes[r] == "old" || guide.schemes[r] == "no";
  for (std::size_t column = 0; column < guide.columns.size(); ++column) {
    bool const tight = !guide.columns[column].empty();
    if (testsupport::kSanitized && tight && keepsEveryClass) continue;
    if (name == "Fe-0.025C heated, no" && column == 2) continue;
    SCOPED_TRACE(name + (tight ? ", " + guide.columns[column][0] : ", defaults"));
    ScopedTempDir dir;
    std::string console;
    std::vector<double> const last =
        LastResultRow(GuideRun(listed->second, guide.schemes[r], guide.columns[column]), console);
    ASSERT_GE(last.size(), 10u) << console;
    ExpectCell(last, guide.cells[r][column], console);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, GuideTableRow, ::testing::ValuesIn(kGuideRows),
                         [](::testing::TestParamInfo<const char*> const& info) { return RowId(info.param); });

// The guide's table of class counts: the number density of its runs with
// each targetClassNumber of its header, at the defaults or at the tight
// setting that a row names ("Al-0.3Sc aged, `lin`, 1e-4"), which is that
// of a column of the guide's table.
struct CountTable {
  std::vector<std::string> counts;  // targetClassNumber of each column
  std::vector<std::string> rows;    // "<run>, <scheme>, <setting>"
  std::vector<std::string> runs, schemes, settings;
  std::vector<std::vector<std::string>> numbers;  // m^-3 as printed
};

CountTable ClassCounts() {
  std::vector<std::string> const lines = readme::Lines();
  CountTable table;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("| run, scheme, settings |", 0) != 0) ++i;
  if (i == lines.size()) return table;
  std::regex const count(R"(^\s*([0-9]+) classes\s*$)");
  std::regex const number(R"(^\s*([0-9.]+e[0-9]+)\s*$)");
  for (std::string const& text : CellTexts(lines[i], lines[i].find('|', 1))) {
    std::smatch found;
    table.counts.push_back(std::regex_match(text, found, count) ? found[1].str() : "?" + text);
  }
  std::regex const row(R"(^\| ([^|`]+), `([a-zA-Z]+)`, ([^|]+) \|)");
  for (i += 2; i < lines.size() && lines[i].rfind('|', 0) == 0; ++i) {
    std::smatch found;
    if (!std::regex_search(lines[i], found, row)) continue;
    table.runs.push_back(found[1].str());
    table.schemes.push_back(found[2].str());
    table.settings.push_back(found[3].str());
    table.rows.push_back(found[1].str() + ", " + found[2].str() + ", " + found[3].str());
    std::vector<std::string> numbers;
    for (std::string const& text : CellTexts(lines[i], lines[i].find('|', 1))) {
      std::smatch figure;
      numbers.push_back(std::regex_match(text, figure, number) ? figure[1].str() : "?" + text);
    }
    table.numbers.push_back(numbers);
  }
  return table;
}

std::vector<char const*> const kCountRows = {
    "Al-0.3Sc aged, old, defaults",        "Al-0.3Sc aged, lin, defaults",
    "Al-0.3Sc aged, quad, defaults",       "Al-0.3Sc aged, lin, 1e-4",
    "Al-0.3Sc aged, quad, 1e-4",           "Fe-0.025C heated, old, defaults",
    "Fe-0.025C heated, lin, defaults",     "Fe-0.025C heated, quad, defaults",
    "Fe-0.025C heated, lin, 1e-4",         "Fe-0.025C heated, quad, 1e-4",
    "Fe-0.025C quenched, old, defaults",   "Fe-0.025C quenched, lin, defaults",
    "Fe-0.025C quenched, quad, defaults"};

TEST(ReadmeFigures, TheClassCountTableHoldsItsRunsAtFourCounts) {
  CountTable const table = ClassCounts();
  EXPECT_EQ(table.counts, (std::vector<std::string>{"20", "60", "200", "500"}));
  EXPECT_EQ(std::set<std::string>(table.rows.begin(), table.rows.end()),
            std::set<std::string>(kCountRows.begin(), kCountRows.end()));
  for (std::vector<std::string> const& numbers : table.numbers) EXPECT_EQ(numbers.size(), table.counts.size());
}

// Each row of the table of class counts, run from the guide's lines of its
// run with each count. The rows at 1e-4 take up to 5 s in Release: the
// sanitizers leave them out.
class ClassCountRow : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassCountRow, EachCellIsWhatTheRunGives) {
  std::string const name = GetParam();
  CountTable const table = ClassCounts();
  std::size_t const r = RowOf(table.rows, name);
  ASSERT_LT(r, table.rows.size()) << "README.md's table of class counts has no row " << name;
  ASSERT_EQ(table.numbers[r].size(), table.counts.size());
  GuideTable const guide = Guide();
  auto const listed = guide.lines.find(table.runs[r]);
  ASSERT_NE(listed, guide.lines.end()) << "README.md lists no lines for " << table.runs[r];
  std::vector<std::string> setting;
  if (table.settings[r] != "defaults") {
    for (std::vector<std::string> const& column : guide.columns) {
      if (!column.empty() && column[0] == "maxCriterionIncrease " + table.settings[r]) setting = column;
    }
    ASSERT_FALSE(setting.empty()) << "the guide's table has no column " << table.settings[r];
    if (testsupport::kSanitized) GTEST_SKIP() << "tight runs are left out under the sanitizers";
  }
  for (std::size_t column = 0; column < table.counts.size(); ++column) {
    std::string const& printed = table.numbers[r][column];
    SCOPED_TRACE(name + ", targetClassNumber " + table.counts[column]);
    ASSERT_EQ(printed.rfind('?', 0), std::string::npos) << "unreadable cell:" << printed.substr(1);
    ScopedTempDir dir;
    std::string console;
    std::vector<double> const last = LastResultRow(
        GuideRun(listed->second, table.schemes[r], setting, table.counts[column]) + "notVerbose\n", console);
    ASSERT_GE(last.size(), 10u) << console;
    EXPECT_NEAR(last[8], std::atof(printed.c_str()), HalfLastDigit(printed)) << "N printed " << printed;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ClassCountRow, ::testing::ValuesIn(kCountRows),
                         [](::testing::TestParamInfo<const char*> const& info) { return RowId(info.param); });

// Half a unit of the second significant digit of a figure that README.md
// rounds to two ("150 MB", "2.6 MB").
double HalfSecondDigit(double figure) { return 0.5 * std::pow(10.0, std::floor(std::log10(figure)) - 1.0); }

// The sizes of the distribution file of a tight run of the guide at each
// period that its bullet on saving quotes, coupling included. Each run
// takes some 5 s in Release: the sanitizers leave them out.
TEST(ReadmeFigures, TheDistributionFileIsAsLargeAsQuotedAtEachPeriod) {
  if (testsupport::kSanitized) GTEST_SKIP() << "a tight run of old, left out under the sanitizers";
  std::string const text = readme::Text();
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(
      text, figures,
      std::regex(R"(the Al-0.3Sc run of the table at `(maxCriterionIncrease [^`]+)` \(with `(increaseDT [^`]+)`, )"
                 R"(under `([a-z]+)`\) writes a file of ([0-9.]+) MB with `savedistribution distribution ([0-9]+)`, )"
                 R"(([0-9.]+) MB with a period of ([0-9]+) steps, ([0-9.]+) MB with ([0-9]+) and ([0-9.]+) MB with )"
                 R"(`coupling`)")))
      << "README.md's bullet on the size of the distribution file";
  GuideTable const guide = Guide();
  auto const listed = guide.lines.find("Al-0.3Sc aged");
  ASSERT_NE(listed, guide.lines.end()) << "README.md lists no lines for Al-0.3Sc aged";
  std::string const data =
      GuideRun(listed->second, figures[3].str(), {figures[1].str(), figures[2].str(), "notVerbose"});
  std::pair<std::string, std::string> const periods[] = {{figures[5].str(), figures[4].str()},
                                                         {figures[7].str(), figures[6].str()},
                                                         {figures[9].str(), figures[8].str()},
                                                         {"coupling", figures[10].str()}};
  for (auto const& [period, megabytes] : periods) {
    SCOPED_TRACE("savedistribution distribution " + period);
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(e2e::replaced(
        data, "\nsavedistribution distribution 1000\n", "\nsavedistribution distribution " + period + "\n"));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    double const size = 1e-6 * static_cast<double>(std::filesystem::file_size("distributionAl3Sc_0.dat"));
    double const quoted = std::atof(megabytes.c_str());
    EXPECT_NEAR(size, quoted, HalfSecondDigit(quoted)) << megabytes << " MB";
  }
}

// The heat-up through the solvus and back of the Fe-0.025C of the guide,
// under old, at the defaults and at the tight setting that its paragraph
// quotes. The tight run takes some 10 s in Release: the sanitizers leave
// it out.
TEST(ReadmeFigures, TheHeatUpAndBackUnderOldNucleatesAgainAsQuoted) {
  std::string const text = readme::Text();
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(
      text, figures,
      std::regex(R"(Under `old` \(`classManagementType ([a-z]+)`, `(targetClassNumber [0-9]+)` and )"
                 R"(`(temperatureProfile [^`]+)`, with the `matrix`, `element` and `precipitate` lines of the )"
                 R"(guide's Fe-0.025C\) the same run ends at ([0-9.]+e[0-9]+) m\^-3 at the defaults, and at )"
                 R"(([0-9.]+e[0-9]+) at `(maxCriterionIncrease [^`]+)` with `(increaseDT [^`]+)`)")))
      << "README.md's paragraph on the heat-up and back under old";
  GuideTable const guide = Guide();
  auto const listed = guide.lines.find("Fe-0.025C heated");
  ASSERT_NE(listed, guide.lines.end()) << "README.md lists no lines for Fe-0.025C heated";
  std::vector<std::string> lines;
  for (std::string const& line : listed->second) {
    std::string const keyword = line.substr(0, line.find(' '));
    if (keyword == "matrix" || keyword == "element" || keyword == "precipitate") lines.push_back(line);
  }
  lines.insert(lines.end(), {figures[2].str(), figures[3].str(), "notVerbose"});
  struct Case {
    std::vector<std::string> setting;
    std::string number;  // m^-3, as printed
  };
  for (Case const& c : {Case{{}, figures[4].str()}, Case{{figures[6].str(), figures[7].str()}, figures[5].str()}}) {
    if (testsupport::kSanitized && !c.setting.empty()) continue;
    SCOPED_TRACE(c.setting.empty() ? "defaults" : c.setting[0]);
    ScopedTempDir dir;
    std::string console;
    std::vector<double> const last = LastResultRow(GuideRun(lines, figures[1].str(), c.setting), console);
    ASSERT_GE(last.size(), 10u) << console;
    EXPECT_NEAR(last[8], std::atof(c.number.c_str()), HalfLastDigit(c.number)) << "N printed " << c.number;
  }
}

// The two-step heat treatment of the Numerics section, as the list of its
// populations part (the list that shows the log line of a class
// management) quotes it.
struct TwoStepQuote {
  std::string logLine;                          // empty when the paragraph shows none
  std::map<std::string, std::string> numbers;  // m^-3 as printed, by classManagementType
};

// Each scheme named in the sentence of the first figure in m^-3 gets the
// last figure before its name: "X m^-3 under `lin` and `quad`, against Y
// under `old`" and "X m^-3 under `lin` and Y under `quad`" alike.
TwoStepQuote TwoStepParagraph() {
  std::vector<std::string> const lines = readme::Lines();
  TwoStepQuote quote;
  std::string const shown = "`WARNING: Class management ";
  auto const shownAt = std::find_if(lines.begin(), lines.end(), [&](std::string const& line) {
    return line.find(shown) != std::string::npos;
  });
  if (shownAt == lines.end()) return quote;
  // The lines of its list, as far as a blank line on either side, joined
  // by spaces so that each item's last sentence ends in ". " as the others
  // do.
  auto const listed = [](std::string const& line) { return !line.empty(); };
  auto top = shownAt;
  while (top != lines.begin() && listed(*(top - 1))) --top;
  auto end = shownAt;
  while (end != lines.end() && listed(*end)) ++end;
  std::string text;
  for (auto line = top; line != end; ++line) text += *line + " ";
  std::size_t const logStart = text.find(shown) + 1;
  quote.logLine = text.substr(logStart, text.find('`', logStart) - logStart);
  std::smatch first;
  if (!std::regex_search(text, first, std::regex(R"([0-9]+\.[0-9]+e[0-9]+ m\^-3)"))) return quote;
  std::size_t const from = static_cast<std::size_t>(first.position(0));
  std::size_t const to = std::min(text.find(". ", from), text.size());
  std::string const sentence = text.substr(from, to - from);
  std::regex const token(R"(([0-9]+\.[0-9]+e[0-9]+)|`([a-z]+)`)");
  std::string figure;
  for (std::sregex_iterator it(sentence.begin(), sentence.end(), token), none; it != none; ++it) {
    if ((*it)[1].matched) {
      figure = (*it)[1].str();
    } else {
      quote.numbers[(*it)[2].str()] = figure;
    }
  }
  return quote;
}

// The `matrix`, `element` and `precipitate` lines of AlSc_isothermal.txt
// with 100 classes, 3e5 s at 723 K then 573 K up to 1e6 s: the number
// density of the last row under each scheme, and the log line, are those
// the paragraph quotes.
TEST(ReadmeFigures, TheTwoStepTreatmentEndsAsQuoted) {
  TwoStepQuote const quote = TwoStepParagraph();
  ASSERT_FALSE(quote.logLine.empty()) << "README.md shows no `WARNING: Class management ...` line";
  for (char const* scheme : {"lin", "quad", "old"}) {
    ASSERT_EQ(quote.numbers.count(scheme), 1u) << "README.md's two-step paragraph gives no figure under `" << scheme
                                               << "`";
  }
  std::smatch named;
  ASSERT_TRUE(std::regex_search(quote.logLine, named, std::regex("^WARNING: Class management ([a-z]+) ")))
      << quote.logLine;
  std::string const logScheme = named[1].str();
  ASSERT_EQ(quote.numbers.count(logScheme), 1u) << "the paragraph runs no `" << logScheme << "`";
  std::string const example = testsupport::readFile(e2e::examplesDir() + "AlSc_isothermal.txt");
  for (auto const& [scheme, number] : quote.numbers) {
    SCOPED_TRACE(scheme);
    ASSERT_FALSE(number.empty()) << "no figure before `" << scheme << "`";
    ScopedTempDir dir;
    std::string data = e2e::replaced(example, "\ntargetClassNumber 200\n", "\ntargetClassNumber 100\n");
    data = e2e::replaced(data, "\nclassManagementType old\n", "\nclassManagementType " + scheme + "\n");
    data = e2e::replaced(data, "\ntemperatureProfile 0 623 1e6 623\n",
                         "\ntemperatureProfile 0 723 3e5 723 3.001e5 573 1e6 573\n");
    testsupport::ProcessResult const result = e2e::runData(data + "notVerbose\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    ASSERT_GE(rows.back().size(), 9u);
    EXPECT_NEAR(rows.back()[8], std::atof(number.c_str()), HalfLastDigit(number)) << "N printed " << number;
    if (scheme == logScheme) {
      std::vector<std::string> const log = testsupport::readLines("log.log");
      EXPECT_NE(std::find(log.begin(), log.end(), quote.logLine), log.end()) << quote.logLine;
    }
  }
}

// The Numerics section's comparison of timeStepManagement 1 with 3 on
// AlSc_isothermal.txt, read from README.md and run again: the last row's
// time under mode 1, and the mean radius and number density of each mode
// by default and with the increaseDT that narrows the gap.
TEST(ReadmeFigures, TimeStepManagement1EndsAsQuoted) {
  std::string const text = readme::Text();
  std::regex const quoted(
      R"(\(profile from ([0-9.e-]+) s, which mode 1 needs\) ends at ([0-9.]+) s with a mean radius of ([0-9.]+) nm )"
      R"(and ([0-9.]+e[0-9]+) m\^-3, against ([0-9.]+) nm and ([0-9.]+e[0-9]+) m\^-3 in mode 3; `increaseDT )"
      R"(([0-9.]+)` narrows the gap \(([0-9.]+) nm against ([0-9.]+) nm in mode 3\))");
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(text, figures, quoted)) << "README.md's paragraph on timeStepManagement 1";
  std::string const start = figures[1].str();
  std::string const increaseDT = figures[7].str();
  struct Case {
    int mode;
    std::string increaseDT;  // empty: the default
    std::string time;        // s, as printed; empty: not quoted
    std::string radius;      // nm
    std::string number;      // m^-3; empty: not quoted
  };
  std::vector<Case> const cases = {{1, "", figures[2].str(), figures[3].str(), figures[4].str()},
                                   {3, "", "", figures[5].str(), figures[6].str()},
                                   {1, increaseDT, "", figures[8].str(), ""},
                                   {3, increaseDT, "", figures[9].str(), ""}};
  std::string const example = testsupport::readFile(e2e::examplesDir() + "AlSc_isothermal.txt");
  for (Case const& c : cases) {
    SCOPED_TRACE("timeStepManagement " + std::to_string(c.mode) + (c.increaseDT.empty() ? "" : " increaseDT ") +
                 c.increaseDT);
    ScopedTempDir dir;
    std::string data = e2e::replaced(example, "\ntemperatureProfile 0 623 1e6 623\n",
                                     "\ntemperatureProfile " + start + " 623 1e6 623\n");
    data += "timeStepManagement " + std::to_string(c.mode) + "\nnotVerbose\n";
    if (!c.increaseDT.empty()) data += "increaseDT " + c.increaseDT + "\n";
    std::string console;
    std::vector<double> const last = LastResultRow(data, console);
    ASSERT_GE(last.size(), 9u) << console;
    if (!c.time.empty()) {
      EXPECT_NEAR(last[0], std::atof(c.time.c_str()), HalfLastDigit(c.time)) << c.time << " s";
    }
    EXPECT_NEAR(last[5] * 1e9, std::atof(c.radius.c_str()), HalfLastDigit(c.radius)) << c.radius << " nm";
    if (!c.number.empty()) {
      EXPECT_NEAR(last[8], std::atof(c.number.c_str()), HalfLastDigit(c.number)) << c.number << " m^-3";
    }
  }
}

// The onlyMechanic restart of the Numerics section: the weld chain with
// its nodes, volumes and areas as the paragraph gives them and the
// mechanical lines of AlSc_strength.txt with the paragraph's SSconstant,
// run, then restarted. The largest share over the nodes by which the
// restart's last row is off the run's, for its solid solution, its
// strength contribution and its yield strength, is what the paragraph
// quotes.
TEST(ReadmeFigures, TheOnlyMechanicRestartIsOffAsQuoted) {
  std::string const text = readme::Text();
  std::regex const quoted(
      R"(on the chain of `AlSc_weld_gradient.txt` with its nodes ([0-9.]+) µm apart \(volumes ([0-9.e-]+) m3, areas )"
      R"(([0-9.e-]+) m2\) and the mechanical lines of `AlSc_strength.txt` \(`mechanicModel 6`\) with `(SSconstant [^`]+)`, )"
      R"(the restart's solid solution is up to ([0-9.]+) % off that of the run's last row, its strength contribution )"
      R"(up to ([0-9.]+) % and the yield strength up to ([0-9.]+) %)");
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(text, figures, quoted)) << "README.md's paragraph on onlyMechanic";
  double const spacing = 1e-6 * std::atof(figures[1].str().c_str());  // m
  std::string const volume = figures[2].str();
  std::string const area = figures[3].str();
  std::string const constant = figures[4].str();

  // The chain's node and connect lines laid anew, then the mechanical lines.
  std::string data;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + "AlSc_weld_gradient.txt")) {
    std::vector<std::string> const words = e2e::tokens(line);
    if (!words.empty() && words[0] == "node") {
      std::ostringstream node;
      node << "node " << words[1] << " " << spacing * std::atof(words[1].c_str()) << " 0 0 " << volume;
      data += node.str() + "\n";
    } else if (!words.empty() && words[0] == "connect") {
      data += "connect " + words[1] + " " + words[2] + " " + area + "\n";
    } else {
      data += line + "\n";
    }
  }
  std::set<std::string> const mechanical = {"mechanicModel", "young", "poisson", "cristalloConstant",
                                            "dislocations", "grainSize", "precipitateConstants"};
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + "AlSc_strength.txt")) {
    std::vector<std::string> const words = e2e::tokens(line);
    if (!words.empty() && mechanical.count(words[0]) == 1) data += line + "\n";
  }
  data += constant + "\nnotVerbose\n";

  ScopedTempDir dir;
  testsupport::ProcessResult result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  result = e2e::runData(e2e::replaced(data, "\nsavethermodynamics resultsThermo ", "\nsavethermodynamics restart ") +
                        "onlyMechanic\n");
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  // Thermodynamic rows: t dt T X_Sc ...; mechanical rows: t dt T
  // SigmaDislo SigmaSS SigmaGrain SigmaPreciTOT sigmaFlowMicro ...
  struct Quantity {
    char const* name;
    char const* suffix;  // of the file's base name
    std::size_t header;  // lines
    std::size_t column;
    std::string quoted;  // %
  };
  Quantity const quantities[] = {{"solid solution", "", 3, 3, figures[5].str()},
                                 {"strength contribution", "Mechanic", 4, 4, figures[6].str()},
                                 {"yield strength", "Mechanic", 4, 7, figures[7].str()}};
  for (Quantity const& q : quantities) {
    SCOPED_TRACE(q.name);
    double largest = 0.0;
    for (int node = 0; node < 5; ++node) {
      std::string const file = std::string(q.suffix) + "_" + std::to_string(node) + ".dat";
      std::vector<std::vector<double>> const run = e2e::numericRows("resultsThermo" + file, q.header);
      std::vector<std::vector<double>> const restart = e2e::numericRows("restart" + file, q.header);
      ASSERT_FALSE(run.empty());
      ASSERT_FALSE(restart.empty());
      ASSERT_GT(run.back().size(), q.column);
      ASSERT_GT(restart.back().size(), q.column);
      largest = std::max(largest, std::fabs(restart.back()[q.column] / run.back()[q.column] - 1.0));
    }
    EXPECT_NEAR(100.0 * largest, std::atof(q.quoted.c_str()), HalfLastDigit(q.quoted)) << q.quoted << " %";
  }
}

// The heat-up through the solvus of the Numerics section, run from the
// lines the paragraph gives at each maxCriterionIncrease it quotes: the
// solid solution at the end of the heating, read between the rows on
// either side, and the steps at the first.
TEST(ReadmeFigures, TheHeatUpThroughTheSolvusEndsAsQuoted) {
  std::string const text = readme::Text();
  std::regex const quoted(
      R"(lines of `AlSc_isothermal.txt` with [^`]*`(element [^`]+)` and `(precipitate [^`]+)`, with )"
      R"(((?:`[^`]+`(?:, | and )?)+)\) takes some ([0-9]+) steps, and its solid solution at the end of the )"
      R"(heating \(`X_Sc` read at ([0-9.e]+) s, linearly between the rows of `(savethermodynamics [^`]+)` on )"
      R"(either side\) is ([0-9.e-]+), ([0-9.e-]+) and ([0-9.e-]+) at `maxCriterionIncrease` ([0-9.e-]+), )"
      R"(([0-9.e-]+) and ([0-9.e-]+)\.)");
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(text, figures, quoted)) << "README.md's paragraph on a heat-up through a solvus";
  std::vector<std::string> lines = {figures[1].str(), figures[2].str(), figures[6].str(), "notVerbose"};
  std::string const settings = figures[3].str();
  for (std::string const& setting : Quoted(settings)) lines.push_back(setting);
  double const end = std::atof(figures[5].str().c_str());  // s
  for (int k = 0; k < 3; ++k) {
    std::string const criterion = figures[10 + k].str();
    std::string const content = figures[7 + k].str();
    SCOPED_TRACE("maxCriterionIncrease " + criterion);
    ScopedTempDir dir;
    std::vector<std::string> run = lines;
    run.push_back("maxCriterionIncrease " + criterion);
    testsupport::ProcessResult const result = e2e::runData(ExampleWith("AlSc_isothermal.txt", run));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    auto const after = std::find_if(rows.begin(), rows.end(), [end](auto const& row) { return row[0] >= end; });
    ASSERT_TRUE(after != rows.end() && after != rows.begin());
    std::vector<double> const& before = *(after - 1);
    double const w = (end - before[0]) / ((*after)[0] - before[0]);
    double const x = before[3] + w * ((*after)[3] - before[3]);
    EXPECT_NEAR(x, std::atof(content.c_str()), HalfLastDigit(content)) << content;
    if (k == 0) {
      // A row per step, the initial and the final rows besides.
      double const steps = static_cast<double>(rows.size()) - 2.0;
      EXPECT_NEAR(steps / std::atof(figures[4].str().c_str()), 1.0, 0.05) << steps << " steps";
    }
  }
}

// The temperature at which a tensile test after a cooling takes its moduli
// and strength, the last row's, is what the Work hardening section quotes
// for the run it names.
TEST(ReadmeFigures, TheTensileTestAfterACoolingIsAtTheQuotedTemperature) {
  std::string const text = readme::Text();
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(text, figures,
                                std::regex(R"(`AlSc_tensile.txt` with `(temperatureProfile [^`]+)` \([^)]*\) tests )"
                                           R"(at ([0-9.]+) K)")))
      << "README.md's sentence on the temperature of a tensile test";
  ScopedTempDir dir;
  testsupport::writeFile("AlSc_tensile_load.txt", testsupport::readFile(e2e::examplesDir() + "AlSc_tensile_load.txt"));
  testsupport::ProcessResult const result =
      e2e::runData(ExampleWith("AlSc_tensile.txt", {figures[1].str(), "notVerbose"}));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_FALSE(rows.empty());
  std::string const temperature = figures[2].str();
  EXPECT_NEAR(rows.back()[2], std::atof(temperature.c_str()), HalfLastDigit(temperature)) << temperature << " K";
}

// The fatal line of an activation energy in kJ/mol that the physical
// checks quote, value in full, is the one that the run they name prints.
TEST(ReadmeFigures, TheUnitMistakeEndsWithTheQuotedLine) {
  std::string const text = readme::Text();
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(
      text, figures,
      std::regex(R"(`(Node 0 at time 0 s: volume fraction of Al3Sc out of \[0, 1\] \([0-9.e+]+\); check the units )"
                 R"(of the element and precipitate lines: )\.\.\.` \(an activation energy in kJ/mol: )"
                 R"(`AlSc_isothermal.txt` with `(element [^`]+)`\))")))
      << "README.md's example of a broken check";
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(ExampleWith("AlSc_isothermal.txt", {figures[2].str()}));
  EXPECT_EQ(result.exitStatus, 1);
  std::vector<std::string> const console = e2e::splitLines(result.console);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back().rfind("FATAL ERROR: " + figures[1].str(), 0), 0u) << console.back();
}

INSTANTIATE_TEST_SUITE_P(Schemes, NumericsTableRow, ::testing::Values("lin", "quad", "old", "no"),
                         [](::testing::TestParamInfo<const char*> const& info) { return std::string(info.param); });

}  // namespace
