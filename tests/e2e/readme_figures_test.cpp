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
#include "e2e/readme_tables.h"
#include "support/test_support.h"

namespace {

using readme::Cell;
using readme::CellTexts;
using readme::ClassCounts;
using readme::CountTable;
using readme::Guide;
using readme::GuideRun;
using readme::GuideTable;
using readme::NumericsTable;
using readme::Table;
using readme::ExampleWith;
using readme::HalfLastDigit;
using readme::LastResultRow;
using readme::Quoted;
using readme::RowId;
using readme::RowOf;
using readme::StepsOf;
using testsupport::ScopedTempDir;

// The last row of a run (t dt T X X rmean[m] r*[m] fv N Nclass) rounds to
// what the cell prints: number density, mean radius in nm, volume fraction
// and classes; the steps, where the cell gives them, are those of the run's
// console.
void ExpectCell(std::vector<double> const& last, Cell const& cell, std::string const& console = "") {
  ASSERT_EQ(cell.number.rfind('?', 0), std::string::npos) << "unreadable cell:" << cell.number.substr(1);
  ASSERT_GE(last.size(), 10u);
  EXPECT_NEAR(last[8], std::atof(cell.number.c_str()), HalfLastDigit(cell.number)) << "N printed " << cell.number;
  EXPECT_NEAR(last[5] * 1e9, std::atof(cell.radius.c_str()), HalfLastDigit(cell.radius))
      << "mean radius printed " << cell.radius << " nm";
  if (!cell.fraction.empty()) readme::ExpectPrinted(last[7], cell.fraction, "volume fraction");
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
// ("Every run of the table ends with a volume fraction between a and b");
// (0, 0) if none.
std::pair<double, double> VolumeFractionBand() {
  std::string const text = readme::Text();
  std::smatch found;
  std::regex const band(R"(Every run of the table ends with a volume fraction between ([0-9.]+) and ([0-9.]+)\.)");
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

// The rows of the guide's table, as "<run>, <scheme>".
std::vector<char const*> const kGuideRows = {
    "Al-0.3Sc aged, old",      "Al-0.3Sc aged, no",      "Al-0.3Sc aged, lin",      "Al-0.3Sc aged, quad",
    "Fe-0.025C heated, old",   "Fe-0.025C heated, no",   "Fe-0.025C heated, lin",   "Fe-0.025C heated, quad",
    "Fe-0.025C quenched, old", "Fe-0.025C quenched, no", "Fe-0.025C quenched, lin", "Fe-0.025C quenched, quad"};

TEST(ReadmeFigures, TheGuideTableHoldsItsRunsAtTheDefaultsAndThreeTightSettings) {
  GuideTable const guide = Guide();
  EXPECT_EQ(guide.columns,
            (std::vector<std::vector<std::string>>{{},
                                                   {"increaseDT 1.001"},
                                                   {"maxCriterionIncrease 1e-3", "increaseDT 1.001"},
                                                   {"maxCriterionIncrease 1e-4", "increaseDT 1.001"}}));
  for (std::size_t r = 0; r < guide.runs.size(); ++r) {
    EXPECT_EQ(guide.cells[r].size(), guide.columns.size()) << guide.runs[r];
    EXPECT_EQ(guide.lines.count(guide.runs[r]), 1u) << "README.md lists no lines for " << guide.runs[r];
  }
  EXPECT_EQ(std::set<std::string>(guide.rows.begin(), guide.rows.end()),
            std::set<std::string>(kGuideRows.begin(), kGuideRows.end()));
}

// Each row of the guide's table, run from the lines it lists with the
// scheme of the row and the lines of each column: the last row is what its
// cells print. The tight runs of old and no hold up to some 20000 classes
// and take 5 to 20 s in Release, some ten times that under the sanitizers:
// that build leaves them out. The tight heating under no takes some 355000
// steps and over a minute in Release: the suite leaves it out, as README.md
// says.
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
    if (name == "Fe-0.025C heated, no" && tight && guide.columns[column][0] == "maxCriterionIncrease 1e-4") continue;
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
      std::regex(R"(the Al-0.3Sc run at `(maxCriterionIncrease [^`]+)` \(with `(increaseDT [^`]+)`, )"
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
  std::vector<std::string> lastRows;  // of the results table of each period
  for (auto const& [period, megabytes] : periods) {
    SCOPED_TRACE("savedistribution distribution " + period);
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(e2e::replaced(
        data, "\nsavedistribution distribution 1000\n", "\nsavedistribution distribution " + period + "\n"));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const rows = testsupport::readLines("resultsThermo_0.dat");
    ASSERT_FALSE(rows.empty());
    lastRows.push_back(rows.back());
    double const size = 1e-6 * static_cast<double>(std::filesystem::file_size("distributionAl3Sc_0.dat"));
    double const quoted = std::atof(megabytes.c_str());
    EXPECT_NEAR(size, quoted, HalfSecondDigit(quoted)) << megabytes << " MB";
  }
  // The period of the distribution file moves no figure of the run.
  for (std::string const& row : lastRows) EXPECT_EQ(row, lastRows.front());
}

// The heat-up through the solvus and back of the Fe-0.025C of the guide,
// under old, at the defaults and with increaseDT 1.001 at 0.01 and 1e-3:
// each run ends as quoted, the figure has converged once the one quoted at
// 1e-4 is taken as well, and the defaults' share of it is the one the
// paragraph and the guide quote. The run at 1e-4 takes over a minute in
// Release: the suite leaves it out. The tight runs take 5 and 10 s: the
// sanitizers leave them out too.
TEST(ReadmeFigures, TheHeatUpAndBackUnderOldNucleatesAgainAsQuoted) {
  std::string const text = readme::Text();
  std::smatch const figures = readme::Find(
      text,
      R"(Under `old` \(`classManagementType ([a-z]+)`, `(targetClassNumber [0-9]+)` and )"
      R"(`(temperatureProfile [^`]+)`, with the `matrix`, `element` and `precipitate` lines of the )"
      R"(guide's Fe-0.025C\) the same run ends at ([0-9.]+e[0-9]+) m\^-3 at the defaults, and at )"
      R"(([0-9.]+e[0-9]+) at `(maxCriterionIncrease [^`]+)` with `(increaseDT [^`]+)`, as with `increaseDT 1.001` )"
      R"(alone \(([0-9.]+e[0-9]+)\) and at 1e-4 with it \(([0-9.]+e[0-9]+)\): that is its converged figure, and the )"
      R"(defaults give ([0-9.]+) times as many\.)",
      "paragraph on the heat-up and back under old");
  ASSERT_FALSE(figures.empty());
  std::smatch const guideShare =
      readme::Find(text, R"(Fe-0.025C heated through its solvus at 100 K/s and cooled back ends at the defaults with )"
                         R"(([0-9.]+) times its converged number density under `old`)",
                   "guide's bullet on the heat-up and back");
  ASSERT_FALSE(guideShare.empty());
  std::vector<std::string> lines = readme::GuideAlloy(Guide(), "Fe-0.025C heated");
  ASSERT_FALSE(lines.empty());
  lines.insert(lines.end(), {figures[2].str(), figures[3].str(), "notVerbose"});
  struct Case {
    std::vector<std::string> setting;
    std::string number;  // m^-3, as printed
  };
  std::vector<Case> const cases = {{{}, figures[4].str()},
                                   {{figures[7].str()}, figures[8].str()},
                                   {{figures[6].str(), figures[7].str()}, figures[5].str()}};
  std::vector<double> numbers;  // m^-3, as run
  for (Case const& c : cases) {
    if (testsupport::kSanitized && !c.setting.empty()) continue;
    SCOPED_TRACE(c.setting.empty() ? "defaults" : c.setting[0]);
    ScopedTempDir dir;
    std::string console;
    std::vector<double> const last = LastResultRow(GuideRun(lines, figures[1].str(), c.setting), console);
    ASSERT_GE(last.size(), 10u) << console;
    readme::ExpectPrinted(last[8], c.number, "N");
    numbers.push_back(last[8]);
  }
  if (numbers.size() < cases.size()) return;
  double const converged = std::atof(figures[9].str().c_str());
  readme::ExpectConverged(numbers[1], numbers[2], converged, "N");
  readme::ExpectPrinted(numbers[0] / converged, figures[10].str(), "share of the defaults");
  readme::ExpectPrinted(numbers[0] / converged, guideShare[1].str(), "share of the defaults in the guide");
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
  std::vector<double> radii;  // nm, of each case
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
    radii.push_back(last[5]);
  }
  // The smaller increaseDT narrows the gap between the modes.
  EXPECT_LT(std::fabs(radii[2] - radii[3]), std::fabs(radii[0] - radii[1]));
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
// either side, which moves less at each tightening, and the steps at the
// first.
TEST(ReadmeFigures, TheHeatUpThroughTheSolvusEndsAsQuoted) {
  std::string const text = readme::Text();
  readme::Find(text, R"(and its solid solution moves less at each tightening\. The same Al-0.3Sc coarsened at 771 K)",
               "claim that the heat-up's solid solution moves less at each tightening");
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
  std::vector<double> contents;  // X_Sc at the end of the heating, at each setting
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
    contents.push_back(x);
    if (k == 0) {
      // A row per step, the initial and the final rows besides.
      double const steps = static_cast<double>(rows.size()) - 2.0;
      EXPECT_NEAR(steps / std::atof(figures[4].str().c_str()), 1.0, 0.05) << steps << " steps";
    }
  }
  ASSERT_EQ(contents.size(), 3u);
  EXPECT_LT(std::fabs(contents[2] - contents[1]), std::fabs(contents[1] - contents[0]));
}

// The fast heat-up of the Numerics section, run from the lines its
// sentence gives: it ends, and only its first step is forced through. Some
// two million steps, 5 s in Release: the sanitizers leave it out.
TEST(ReadmeFigures, TheFastHeatUpForcesNoStepBeyondItsFirst) {
  if (testsupport::kSanitized) GTEST_SKIP() << "some two million steps";
  std::smatch const quote = readme::Find(
      readme::Text(),
      R"(A heat-up at 100 K/s from the aged state \(the `matrix`, `element` and `precipitate` lines of the guide's )"
      R"(Fe-0.025C, with `(classManagementType [^`]+)` and `(targetClassNumber [^`]+)`, aged ([0-9]+) s at ([0-9]+) K )"
      R"(and heated to ([0-9]+) K in ([0-9]+) s\) runs to its end at `(maxCriterionIncrease [^`]+)` without forcing a )"
      R"(step beyond its first\.)",
      "sentence on the fast heat-up");
  ASSERT_FALSE(quote.empty());
  std::vector<std::string> const alloy = readme::GuideAlloy(Guide(), "Fe-0.025C heated");
  ASSERT_FALSE(alloy.empty());
  std::string data = "nodes 1\nsavethermodynamics resultsThermo 100000\nsavedistribution distribution 999999\nnotVerbose\n";
  for (std::string const& line : alloy) data += line + "\n";
  double const aged = std::atof(quote[3].str().c_str());
  double const heated = aged + std::atof(quote[6].str().c_str());
  std::ostringstream profile;
  profile << "temperatureProfile 0 " << quote[4].str() << ' ' << aged << ' ' << quote[4].str() << ' ' << heated << ' '
          << quote[5].str() << "\n";
  data += quote[1].str() + "\n" + quote[2].str() + "\n" + quote[7].str() + "\n" + profile.str();
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()[0], heated);
  EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite"), 1u);
}

// The guide's Al-0.3Sc heated through its solvus under the default class
// scheme, run from the lines the guide lists for it: its solid solution on
// the row at the end of the heating, at the defaults and at the tight
// settings the bullet quotes, has converged, and the defaults lie the share
// above it that the bullet quotes. The run at 1e-4 takes some 35 s in
// Release: the suite leaves it out and takes the figure the bullet quotes.
// The tight runs take 6 to 7 s: the sanitizers leave them out.
TEST(ReadmeFigures, TheGuideHeatUpThroughTheSolvusFollowsTheDissolutionAtTheDefaults) {
  std::string const text = readme::Text();
  std::smatch const listed = readme::Find(text, R"(\n- Al-0.3Sc heated through its solvus: ([^(]+) \(([^\n]+)\n)",
                                          "guide's lines of the Al-0.3Sc heated through its solvus");
  ASSERT_FALSE(listed.empty());
  std::string const remark = listed[2].str();
  std::smatch const end = readme::Find(remark, R"(on the row of ([0-9]+) s)", "time of the end of the heating");
  std::smatch const figures = readme::Find(
      text,
      R"(Al-0.3Sc heated through its solvus ends its heating at the defaults with a solid solution ([0-9.]+) % above its )"
      R"(converged one \(`X_Sc` ([0-9.e-]+), against ([0-9.e-]+) at 0.01, 1e-3 and 1e-4, each with `increaseDT 1.001`\))",
      "guide's figures of the Al-0.3Sc heated through its solvus");
  ASSERT_FALSE(end.empty());
  ASSERT_FALSE(figures.empty());
  std::string data = "nodes 1\nsavedistribution distribution 100000\nnotVerbose\n";
  for (std::string const& line : Quoted(listed[1].str())) data += line + "\n";
  double const time = std::atof(end[1].str().c_str());  // s
  std::vector<std::vector<std::string>> const settings = {
      {}, {"increaseDT 1.001"}, {"maxCriterionIncrease 1e-3", "increaseDT 1.001"}};
  std::vector<double> contents;  // X_Sc at the end of the heating
  for (std::vector<std::string> const& setting : settings) {
    if (testsupport::kSanitized && !setting.empty()) continue;
    SCOPED_TRACE(setting.empty() ? "defaults" : setting[0]);
    ScopedTempDir dir;
    std::string run = data;
    for (std::string const& line : setting) run += line + "\n";
    testsupport::ProcessResult const result = e2e::runData(run);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    auto const at = std::find_if(rows.begin(), rows.end(), [time](auto const& row) { return row[0] == time; });
    ASSERT_NE(at, rows.end()) << "no row at " << time << " s";
    contents.push_back((*at)[3]);
    readme::ExpectPrinted(contents.back(), setting.empty() ? figures[2].str() : figures[3].str(), "X_Sc");
  }
  if (contents.size() < settings.size()) return;
  double const converged = std::atof(figures[3].str().c_str());
  readme::ExpectConverged(contents[1], contents[2], converged, "X_Sc");
  readme::ExpectPercent(contents[0] / converged - 1.0, figures[1].str(), "the defaults above the converged one");
}

// The two slow coolings of the Numerics section, run from the lines they
// give at the defaults and at each setting up to 1e-4 that they quote: each
// ends as quoted, has not converged, and the defaults end at the shares of
// the tight figures that the section and the guide quote. The runs at 1e-5
// take two to thirteen minutes in Release: the suite takes the figures the
// section quotes. The run of Al-Sc at 1e-4 takes some 10 s: the sanitizers
// leave the runs at 1e-4 out.
TEST(ReadmeFigures, TheSlowCoolingsEndAsQuoted) {
  std::string const text = readme::Text();
  std::string const figure = "([0-9.]+e[0-9]+)";
  std::string const tightened = ", and, each with `increaseDT 1.001`, at " + figure +
                                " at `maxCriterionIncrease 0.01`, " + figure + " at 1e-3, " + figure + " at 1e-4 and " +
                                figure + " at 1e-5";
  std::smatch const alsc = readme::Find(
      text,
      R"(Al-0.3 wt% Sc with a surface energy of 0.11 J/m2 \(`(matrix [^`]+)`, `(element [^`]+)` and `(precipitate [^`]+)`, )"
      R"(no `classManagementType` line, `(temperatureProfile [^`]+)`: [^)]*\) ends at )" + figure +
          R"( m\^-3 at the defaults)" + tightened +
          R"(\. It has not converged: from 1e-3 to 1e-4 it moves by ([0-9]+) %, then from 1e-4 to 1e-5 by ([0-9]+) %, )"
          R"(and only a run at 1e-6 could show a second small move\. The defaults end at ([0-9.]+) times the figure )"
          R"(at 1e-5\.)",
      "paragraph on the slow cooling of Al-Sc");
  std::smatch const fec = readme::Find(
      text,
      R"(Fe-0.02 wt% C with Fe3C of surface energy 0.25 J/m2 \(`(matrix [^`]+)`, `(element [^`]+)` and )"
      R"(`(precipitate [^`]+)`, no `classManagementType` line\) cooled from 973 K to 473 K in 1e5 s \()"
      R"(`(temperatureProfile [^`]+)`\) ends at )" + figure + R"( m\^-3 at the defaults)" + tightened +
          R"( \([^)]*\)\. It has not converged either: from 1e-4 to 1e-5 it still falls by ([0-9]+) %\. The defaults )"
          R"(end at ([0-9.]+) times the figure at 1e-4 and ([0-9.]+) times that at 1e-5\.)",
      "paragraph on the slow cooling of Fe-C");
  std::smatch const guide = readme::Find(
      text,
      R"(the slow coolings of Slow coolings at ([0-9.]+) times \(Al-Sc\) and ([0-9.]+) times \(Fe-C\) their figures at )"
      R"(1e-5, which have not converged\.)",
      "guide's shares of the slow coolings");
  std::smatch const falling = readme::Find(
      text, R"(the Fe-C number density falls at each tightening from 1e-3 on \(([0-9.e]+), ([0-9.e]+) and ([0-9.e]+) )"
            R"(m\^-3 at 1e-3, 1e-4 and 1e-5\))",
      "guide's figures of the Fe-C slow cooling");
  ASSERT_FALSE(alsc.empty() || fec.empty() || guide.empty() || falling.empty());
  struct Cooling {
    std::string name;
    std::smatch const& quote;
  };
  std::map<std::string, std::vector<double>> numbers;  // at the defaults, 0.01, 1e-3 and 1e-4
  for (Cooling const& c : {Cooling{"Al-Sc", alsc}, Cooling{"Fe-C", fec}}) {
    std::string data = "nodes 1\nsavethermodynamics resultsThermo 1000\nsavedistribution distribution 100000\n"
                       "notVerbose\n";
    for (int line = 1; line <= 4; ++line) data += c.quote[line].str() + "\n";
    std::vector<std::vector<std::string>> const settings = {{},
                                                            {"increaseDT 1.001"},
                                                            {"maxCriterionIncrease 1e-3", "increaseDT 1.001"},
                                                            {"maxCriterionIncrease 1e-4", "increaseDT 1.001"}};
    for (std::size_t k = 0; k < settings.size(); ++k) {
      if (testsupport::kSanitized && k == 3) continue;
      SCOPED_TRACE(c.name + (k == 0 ? ", defaults" : ", " + settings[k][0]));
      ScopedTempDir dir;
      std::string run = data;
      for (std::string const& line : settings[k]) run += line + "\n";
      std::string console;
      std::vector<double> const last = LastResultRow(run, console);
      ASSERT_GE(last.size(), 10u) << console;
      readme::ExpectPrinted(last[8], c.quote[5 + k].str(), "N");
      numbers[c.name].push_back(last[8]);
    }
  }
  std::vector<double> const& al = numbers["Al-Sc"];
  std::vector<double> const& fe = numbers["Fe-C"];
  double const al5 = std::atof(alsc[9].str().c_str());
  double const fe5 = std::atof(fec[9].str().c_str());
  readme::ExpectPrinted(al[0] / al5, alsc[12].str(), "Al-Sc: the defaults against 1e-5");
  readme::ExpectPrinted(al[0] / al5, guide[1].str(), "Al-Sc in the guide");
  readme::ExpectPrinted(fe[0] / fe5, fec[12].str(), "Fe-C: the defaults against 1e-5");
  readme::ExpectPrinted(fe[0] / fe5, guide[2].str(), "Fe-C in the guide");
  if (testsupport::kSanitized) return;
  readme::ExpectPercent(1.0 - al[3] / al[2], alsc[10].str(), "Al-Sc from 1e-3 to 1e-4");
  readme::ExpectPercent(1.0 - al5 / al[3], alsc[11].str(), "Al-Sc from 1e-4 to 1e-5");
  readme::ExpectPercent(1.0 - fe5 / fe[3], fec[10].str(), "Fe-C from 1e-4 to 1e-5");
  readme::ExpectPrinted(fe[0] / fe[3], fec[11].str(), "Fe-C: the defaults against 1e-4");
  readme::ExpectNotConverged({al[1], al[2], al[3], al5}, "Al-Sc");
  readme::ExpectNotConverged({fe[1], fe[2], fe[3], fe5}, "Fe-C");
  // The guide's Fe-C figures are the section's, falling from 1e-3 on.
  std::vector<double> const guideFe = {std::atof(falling[1].str().c_str()), std::atof(falling[2].str().c_str()),
                                       std::atof(falling[3].str().c_str())};
  readme::ExpectPrinted(fe[2], falling[1].str(), "guide, 1e-3");
  readme::ExpectPrinted(fe[3], falling[2].str(), "guide, 1e-4");
  EXPECT_EQ(falling[3].str(), fec[9].str());
  EXPECT_GT(guideFe[0], guideFe[1]);
  EXPECT_GT(guideFe[1], guideFe[2]);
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
