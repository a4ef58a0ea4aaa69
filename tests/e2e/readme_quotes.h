// Helpers of the tests that read a figure or a claim from README.md or
// examples/README.md and run again what it quotes: the README's text, its
// table cells and backticked lines, and the checks that a value rounds to a
// printed figure and that values computed over several runs are what a
// claim states.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace readme {

// A file of the repository, by its path from the root ("README.md"), read
// once: matches may point into it for the whole test.
inline std::string const& Text(std::string const& file = "README.md") {
  static std::map<std::string, std::string> read;
  auto const found = read.find(file);
  if (found != read.end()) return found->second;
  return read[file] = testsupport::readFile(std::string(KALINOR_SOURCE_DIR) + "/" + file);
}

inline std::vector<std::string> Lines(std::string const& file = "README.md") {
  return testsupport::readLines(std::string(KALINOR_SOURCE_DIR) + "/" + file);
}

// The first match of pattern in text; the test fails, naming what, where
// there is none. The match points into text, which must outlive it.
inline std::smatch Find(std::string const& text, std::string const& pattern, std::string const& what) {
  std::smatch found;
  EXPECT_TRUE(std::regex_search(text, found, std::regex(pattern))) << "README.md has no " << what;
  return found;
}
std::smatch Find(std::string&& text, std::string const& pattern, std::string const& what) = delete;

// The texts between backticks in text, in order.
inline std::vector<std::string> Quoted(std::string const& text) {
  std::vector<std::string> quoted;
  std::regex const inBackticks("`([^`]+)`");
  for (std::sregex_iterator it(text.begin(), text.end(), inBackticks), none; it != none; ++it) {
    quoted.push_back((*it)[1].str());
  }
  return quoted;
}

// The figures of a list as README.md prints them ("0.47, 0.71 and 0.80",
// "1.02, 1.01, 1.005 and 1.002"), in order.
inline std::vector<std::string> Listed(std::string const& list) {
  std::vector<std::string> figures;
  std::regex const figure("[0-9][0-9.e-]*");
  for (std::sregex_iterator it(list.begin(), list.end(), figure), none; it != none; ++it) figures.push_back(it->str());
  return figures;
}

// The texts of the cells of a table line after the bar at start.
inline std::vector<std::string> CellTexts(std::string const& line, std::size_t start) {
  std::vector<std::string> texts;
  for (std::size_t end = line.find('|', start + 1); end != std::string::npos;
       start = end, end = line.find('|', start + 1)) {
    texts.push_back(line.substr(start + 1, end - start - 1));
  }
  return texts;
}

// The index of name in rows; rows.size() when it is none of them.
inline std::size_t RowOf(std::vector<std::string> const& rows, std::string const& name) {
  return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), name) - rows.begin());
}

// A test name made of a row's letters and digits.
inline std::string RowId(char const* row) {
  std::string id;
  for (char const* c = row; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) id += *c;
  }
  return id;
}

// Half a unit of the last digit that `printed` shows: a value must round
// to it. A hair more for the decimal reading of both.
inline double HalfLastDigit(std::string const& printed) {
  std::size_t const e = printed.find_first_of("eE");
  std::string const mantissa = printed.substr(0, e);
  std::size_t const dot = mantissa.find('.');
  int const decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  int const exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
  return 0.5 * std::pow(10.0, exponent - decimals) * (1.0 + 1e-9);
}

// value rounds to what README.md prints.
inline void ExpectPrinted(double value, std::string const& printed, std::string const& what = "") {
  EXPECT_NEAR(value, std::atof(printed.c_str()), HalfLastDigit(printed)) << what << " printed " << printed;
}

// A share (0.15 for 15 %) rounds to the per cent that README.md prints.
inline void ExpectPercent(double share, std::string const& printed, std::string const& what = "") {
  ExpectPrinted(100.0 * share, printed, what + " (%)");
}

// The smallest and the largest of values round to the two ends of a range
// that README.md prints ("0.81 to 1.00").
inline void ExpectRange(std::vector<double> const& values, std::string const& low, std::string const& high,
                        std::string const& what = "") {
  ASSERT_FALSE(values.empty()) << what;
  auto const ends = std::minmax_element(values.begin(), values.end());
  ExpectPrinted(*ends.first, low, what + ", the low end");
  ExpectPrinted(*ends.second, high, what + ", the high end");
}

// The share by which, as README.md defines a converged figure, each of two
// successive tenfold tightenings of maxCriterionIncrease may move it.
inline double ConvergenceBound() {
  static double const bound = [] {
    std::smatch const found = Find(Text(), R"(move it by less than ([0-9]+) % each)", "definition of a converged figure");
    return found.empty() ? 0.0 : std::atof(found[1].str().c_str()) / 100.0;
  }();
  return bound;
}

// Three figures of one run at settings each tenfold tighter than the one
// before (increaseDT 1.001 throughout) have converged: each tightening moves
// the figure by less than the bound.
inline void ExpectConverged(double loose, double middle, double tight, std::string const& what = "") {
  double const bound = ConvergenceBound();
  EXPECT_GT(bound, 0.0);
  EXPECT_LT(std::fabs(middle / loose - 1.0), bound) << what << ": the first tightening";
  EXPECT_LT(std::fabs(tight / middle - 1.0), bound) << what << ": the second tightening";
}

// Figures of one run at settings each tenfold tighter than the one before
// have not converged: no two successive tightenings both move the figure by
// less than the bound.
inline void ExpectNotConverged(std::vector<double> const& figures, std::string const& what = "") {
  double const bound = ConvergenceBound();
  EXPECT_GT(bound, 0.0);
  for (std::size_t k = 2; k < figures.size(); ++k) {
    bool const settled = std::fabs(figures[k - 1] / figures[k - 2] - 1.0) < bound &&
                         std::fabs(figures[k] / figures[k - 1] - 1.0) < bound;
    EXPECT_FALSE(settled) << what << ": converged at the figure " << k;
  }
}

// Runs data in the working folder and returns the last row of its results
// table (t dt T X... then rmean r* fv N Nclass of each phase); nothing, with
// the console in `console`, when the run fails.
inline std::vector<double> LastResultRow(std::string const& data, std::string& console) {
  testsupport::ProcessResult const result = e2e::runData(data);
  console = result.console;
  if (result.exitStatus != 0) return {};
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  return rows.empty() ? std::vector<double>{} : rows.back();
}

// The steps that the console of a verbose run counts ("Time steps: 436");
// -1 when it gives none.
inline long StepsOf(std::string const& console) {
  std::smatch found;
  if (!std::regex_search(console, found, std::regex(R"((^|\n)Time steps: ([0-9]+)\n)"))) return -1;
  return std::atol(found[2].str().c_str());
}

// The lines of an example with those of the given keywords left out, then
// the given lines.
inline std::string ExampleWith(std::string const& example, std::vector<std::string> const& lines) {
  std::set<std::string> keywords;
  for (std::string const& line : lines) keywords.insert(line.substr(0, line.find(' ')));
  std::string data;
  for (std::string const& line : testsupport::readLines(e2e::examplesDir() + example)) {
    std::vector<std::string> const words = e2e::tokens(line);
    if (words.empty() || keywords.count(words[0]) == 0) data += line + "\n";
  }
  for (std::string const& line : lines) data += line + "\n";
  return data;
}

}  // namespace readme
