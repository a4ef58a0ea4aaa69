// The tables of README.md's Numerics section, read from README.md: the
// table of the class schemes, the guide's table with the data lines of its
// runs, and the guide's table of class counts, each cell as printed.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/readme_quotes.h"

namespace readme {

// One cell: a number density in m^-3, a mean radius in nm and, where given,
// the volume fraction and the number of classes and of steps, as README.md
// prints them.
struct Cell {
  std::string number;
  std::string radius;
  std::string fraction; // empty when the cell gives none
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
inline std::vector<Cell> RowCells(std::string const& line, std::size_t start) {
  std::regex const cell(
      R"(^\s*([0-9.]+e[0-9]+), ([0-9.]+)(, (0\.[0-9]+))?(, ([0-9]+)( classes)?)?(, ([0-9]+) steps)?\s*$)");
  std::vector<Cell> row;
  for (std::string const& text : CellTexts(line, start)) {
    std::smatch parts;
    if (!std::regex_match(text, parts, cell)) {
      row.push_back({"?" + text, "", "", "", ""});
      continue;
    }
    row.push_back({parts[1].str(), parts[2].str(), parts[4].str(), parts[6].str(), parts[9].str()});
  }
  return row;
}

// The table whose header names `classManagementType`, read from README.md.
inline Table NumericsTable() {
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

inline GuideTable Guide() {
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

// The `matrix`, `element` and `precipitate` lines that the guide lists for
// one of its runs; none, and a failure, where it lists none.
inline std::vector<std::string> GuideAlloy(GuideTable const& guide, std::string const& run) {
  std::vector<std::string> alloy;
  auto const listed = guide.lines.find(run);
  EXPECT_NE(listed, guide.lines.end()) << "README.md lists no lines for " << run;
  if (listed == guide.lines.end()) return alloy;
  for (std::string const& line : listed->second) {
    std::string const keyword = line.substr(0, line.find(' '));
    if (keyword == "matrix" || keyword == "element" || keyword == "precipitate") alloy.push_back(line);
  }
  return alloy;
}

// The data file of a run of the guide: its listed lines, with another
// targetClassNumber where one is given, then the scheme and the lines of
// a column; verbose, so that the console counts the steps.
inline std::string GuideRun(std::vector<std::string> const& listed, std::string const& scheme,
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

inline CountTable ClassCounts() {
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

}  // namespace readme
