// The results half of the program's contract: a complete run leaves only
// finite numbers in its result tables.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace e2e {

// True, with value set, when strtod reads the whole (non-empty) token; inf
// and nan are numbers in this sense, so that they are caught as such.
inline bool wholeNumber(std::string const& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return !token.empty() && end == token.c_str() + token.size();
}

// The first value of a result table that is not a finite number, as
// "<file> line <n>: <token>"; empty when there is none. A row is a line whose
// first token is a number: all its tokens must be finite numbers. Other lines
// are headers, of which only the node volume "(volume=<v>m3)" is a number.
inline std::string firstNonFinite(std::string const& file) {
  std::vector<std::string> const lines = testsupport::readLines(file);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string const where = file + " line " + std::to_string(n + 1) + ": ";
    std::string const& line = lines[n];
    if (line.compare(0, 8, "(volume=") == 0) {
      double const volume = std::strtod(line.c_str() + 8, nullptr);
      if (!std::isfinite(volume)) return where + line;
      continue;
    }
    std::vector<std::string> const words = tokens(line);
    double value = 0.0;
    if (words.empty() || !wholeNumber(words[0], value)) continue;
    for (std::string const& word : words) {
      if (!wholeNumber(word, value) || !std::isfinite(value)) return where + word;
    }
  }
  return std::string();
}

// firstNonFinite over every result table (*.dat) of a folder.
inline std::string firstNonFiniteInFolder(std::string const& folder) {
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dat") continue;
    std::string const found = firstNonFinite(entry.path().string());
    if (!found.empty()) return found;
  }
  return std::string();
}

// The first row of a result table whose volume fraction (`fv_` columns) or
// solid-solution content (`X_` columns) lies outside [0, 1], as
// "<file> line <n>: <column> <value>"; empty when there is none. The column
// names stand on the header line that starts with "t[s]".
inline std::string firstFractionOutOfRange(std::string const& file) {
  std::vector<std::string> const lines = testsupport::readLines(file);
  std::vector<std::pair<std::size_t, std::string>> fractions;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> const words = tokens(lines[n]);
    if (words.empty()) continue;
    double value = 0.0;
    if (!wholeNumber(words[0], value)) {
      if (words[0] != "t[s]") continue;
      fractions.clear();
      for (std::size_t c = 0; c < words.size(); ++c) {
        if (words[c].compare(0, 3, "fv_") == 0 || words[c].compare(0, 2, "X_") == 0) {
          fractions.emplace_back(c, words[c]);
        }
      }
      continue;
    }
    for (auto const& [column, name] : fractions) {
      if (column >= words.size()) continue;
      if (!wholeNumber(words[column], value) || !(value >= 0.0 && value <= 1.0)) {
        return file + " line " + std::to_string(n + 1) + ": " + name + " " + words[column];
      }
    }
  }
  return std::string();
}

// firstFractionOutOfRange over every result table (*.dat) of a folder.
inline std::string firstFractionOutOfRangeInFolder(std::string const& folder) {
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dat") continue;
    std::string const found = firstFractionOutOfRange(entry.path().string());
    if (!found.empty()) return found;
  }
  return std::string();
}

}  // namespace e2e
