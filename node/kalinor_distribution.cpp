#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <system_error>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

void Kalinor::InitializeDistribution(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);
  std::vector<std::vector<std::string>> lines = reader.Lines("initialDistrib");
  if (lines.empty()) {
    error.Warning("no initial distribution by default in inputFile");
    return;
  }
  if (lines.size() > 1) error.Fatal("More than one initial distribution is given");
  std::size_t const arguments = lines[0].size() - 1;
  std::size_t const number = reader.LineNumber(0);
  if (arguments % 2 != 0)
    error.Fatal("We must have pair number of arguments for initial distribution." + AtLine(number));
  if (arguments / 2 != precipitates.size())
    error.Fatal("Nb of arguments/2 for initialDistrib must be equal to nb of precipitates" + AtLine(number));
  LoadInitialDistrib(lines[0], number);
  if (!notVerbose) std::cout << "Initial distribution: OK" << '\n';
}

namespace {

// A directory opens as a stream on some systems but holds no lines; it is
// treated as a missing file (NotAFileNote says so). A byte-order mark at the
// start is skipped.
bool OpenRegularFile(std::ifstream& file, std::string const& name) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return false;
  file.open(name);
  if (!file.is_open()) return false;
  SkipByteOrderMark(file);
  return true;
}

// A number of a distribution line: a token that is not wholly a number is
// refused naming the file; a non-finite one gets the caller's message.
double DistributionNumber(std::string const& fileName, std::string const& token,
                          std::string const& nonFinite) {
  double value = 0.0;
  if (ReadFiniteNumber(token, value)) return value;
  if (IsWholeNumber(token)) Error().Fatal(nonFinite);
  return NumberOf("initialDistrib file " + fileName, token);
}

// The row of column names that heads the results tables of a run (the
// thermodynamic and mechanical files, the hardening file); the header lines
// of a distribution file start "R*(t) R(i)", "t[s] N(i)" and "t[s] D(i)".
bool IsColumnNamesRow(std::vector<std::string> const& tokens) {
  return tokens.size() > 1 &&
         ((tokens[0] == "t[s]" && tokens[1] == "dt[s]") || (tokens[0] == "time[s]" && tokens[1] == "eps[]"));
}

}  // namespace

std::vector<std::string> Kalinor::LoadInitialDistrib(std::vector<std::string>& tokens, std::size_t line) {
  double const epsilon = std::numeric_limits<double>::epsilon();
  std::vector<std::string> labels;
  for (Precipitate& precipitate : precipitates) {
    std::string const name = precipitate.GetName();
    std::string fileName;
    bool named = false;
    for (std::size_t i = 1; i + 1 < tokens.size(); i += 2) {
      if (tokens[i] == name) {
        fileName = tokens[i + 1];
        named = true;
      }
    }
    if (!named) error.Fatal("Each precipitates must have its distribution." + AtLine(line, "no pair for " + name));

    // Keep the last three non-empty lines while reading the file once: the
    // radius line is the third-to-last, the number line the second-to-last.
    std::ifstream file;
    if (!OpenRegularFile(file, fileName)) {
      std::string const note = NotAFileNote(fileName, "distribution file");
      error.Fatal("File " + fileName + " not found" + (note.empty() ? WhereRelativeFilesAreLooked(fileName) : note));
    }
    std::vector<std::string> last[3];
    std::size_t nonEmpty = 0;
    // The leading lines of a distribution results file's header.
    std::size_t headerLines = 0;
    bool resultsFile = false;
    // The line (from 1) that names the columns of another results table.
    std::size_t columnNamesLine = 0;
    std::string columnNames;
    std::size_t lineNumber = 0;
    std::string text;
    std::vector<std::string> lineTokens;
    while (std::getline(file, text)) {
      ++lineNumber;
      input.Parse(text, lineTokens);
      if (lineTokens.empty()) continue;
      if (columnNamesLine == 0 && IsColumnNamesRow(lineTokens)) {
        columnNamesLine = lineNumber;
        columnNames = lineTokens[0] + " " + lineTokens[1] + " ...";
      }
      if (nonEmpty == 0) resultsFile = lineTokens[0] == "R*(t)";
      if (nonEmpty == headerLines && (lineTokens[0] == "R*(t)" || lineTokens[0] == "t[s]")) ++headerLines;
      last[0].swap(last[1]);
      last[1].swap(last[2]);
      last[2] = lineTokens;
      ++nonEmpty;
    }
    file.close();
    // Its last rows would be read as radii and numbers, and refused only
    // later, as volume fractions far beyond 1.
    if (columnNamesLine > 0) {
      error.Fatal("File " + fileName + " is not a distribution file: its line " + std::to_string(columnNamesLine) +
                  " (" + Quoted(columnNames) + ") names the columns of a results table; a distribution file "
                  "holds blocks of a radius line, a number line and a density line");
    }
    // A file without its three lines of a block (a truncated or mistyped
    // file) would start the phase from nothing without a word.
    std::string const noDistribution = "File " + fileName + " holds no size distribution: ";
    if (nonEmpty < headerLines + 3) {
      if (headerLines > 0)
        error.Fatal(noDistribution + "no block of radius, number and density lines follows its header");
      error.Fatal(noDistribution + "it needs a radius line, a number line and a line after them, and has " +
                  std::to_string(nonEmpty) + " non-empty line" + (nonEmpty == 1 ? "" : "s"));
    }
    std::vector<std::string> const& radiusLine = last[0];
    std::vector<std::string> const& numberLine = last[1];
    if (radiusLine.size() < 2) error.Fatal(noDistribution + "its radius line holds no radius");
    // In a results file the density line has one value per class and
    // starts with the time of the number line: otherwise the last block was
    // cut short and the lines read are not those of one block.
    if (resultsFile && (last[2].size() != radiusLine.size() || last[2][0] != numberLine[0])) {
      error.Fatal("File " + fileName + ": its last block is incomplete (its radius, number and density lines "
                  "must hold as many values, its number and density lines start with the same time)");
    }

    std::vector<double> radii;
    std::vector<bool> dropped;
    for (std::size_t i = 1; i < radiusLine.size(); ++i) {
      char const* const badRadius = "In initial distrib there is a nan or inf or radius < 0";
      double const r = DistributionNumber(fileName, radiusLine[i], badRadius);
      if (r < 0.0) error.Fatal(badRadius);
      bool const drop = r < epsilon;
      if (drop) error.Warning("In initial distrib a class with a radius=0 is not taken into account");
      radii.push_back(r);
      dropped.push_back(drop);
    }
    std::vector<double> numbers;
    for (std::size_t i = 1; i < numberLine.size(); ++i) {
      char const* const badNumber = "In initial distrib there is a nan or inf or number < 0";
      double const n = DistributionNumber(fileName, numberLine[i], badNumber);
      if (n < 0.0) error.Fatal(badNumber);
      numbers.push_back(n);
    }
    if (radii.size() != numbers.size())
      error.Fatal("File " + fileName + " Number and Radius must have the same size");

    std::vector<double> keptRadii;
    std::vector<double> keptNumbers;
    for (std::size_t i = 0; i < radii.size(); ++i) {
      if (dropped[i]) continue;
      keptRadii.push_back(radii[i]);
      keptNumbers.push_back(numbers[i]);
    }
    precipitate.DefineInitialDistribution(keptRadii, keptNumbers);
    labels.push_back(numberLine[0]);
  }
  return labels;
}
