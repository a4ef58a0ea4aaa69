#include "foundation/input.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\b' || c == '\r';
}

// An input stream opens a directory without complaint on Linux and then reads
// nothing, so a directory has to be refused explicitly.
bool IsDirectory(std::string const& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string Input::FileName(int const& argc, char const* const* argv) const {
  std::string prefix;
  std::string name = "data";
  // The scan moves on by one argument, so an option's value is examined too
  // and may itself act as an option.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-path" || argument == "-file") {
      if (i + 1 >= argc) error.Fatal("Kalinor have been launch with an incorrect number of arguments");
      if (argument == "-path") {
        prefix = argv[i + 1];
      } else {
        name = argv[i + 1];
      }
    }
  }
  return prefix + name;
}

void Input::LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                     std::vector<std::vector<std::string>>& lines,
                                     bool optional) const {
  lines.clear();
  std::ifstream file;
  if (!IsDirectory(fileName)) file.open(fileName);
  if (!file.is_open()) error.Fatal("File " + fileName + " not found");

  std::string line;
  std::vector<std::string> tokens;
  while (std::getline(file, line)) {
    Parse(line, tokens);
    if (!tokens.empty() && tokens[0] == keyword) lines.push_back(tokens);
  }
  file.close();

  if (lines.empty() && !optional) error.Fatal("keyword " + keyword + " not found in datafile.");
}

void Input::Parse(std::string line, std::vector<std::string>& tokens) const {
  tokens.clear();
  std::size_t start = 0;
  const std::size_t length = line.size();
  while (start < length) {
    while (start < length && IsSeparator(line[start])) ++start;
    std::size_t end = start;
    while (end < length && !IsSeparator(line[end])) ++end;
    if (end > start) tokens.push_back(line.substr(start, end - start));
    start = end;
  }
}

namespace {

// Whole-token strtod; finiteness is the caller's question.
bool ReadWholeNumber(std::string const& token, double& value) {
  char const* begin = token.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && *end == '\0';
}

}  // namespace

bool ReadFiniteNumber(std::string const& token, double& value) {
  double number = 0.0;
  if (!ReadWholeNumber(token, number) || !std::isfinite(number)) return false;
  value = number;
  return true;
}

double NumberOf(std::string const& name, std::string const& token) {
  double value = 0.0;
  if (!ReadWholeNumber(token, value))
    Error().Fatal("Incorrect value for " + name + ": '" + token + "' is not a number");
  if (!std::isfinite(value))
    Error().Fatal("Incorrect value for " + name + ": '" + token + "' is not a finite number");
  return value;
}

double IntegerOf(std::string const& name, std::string const& token) {
  double const value = NumberOf(name, token);
  if (value != std::trunc(value))
    Error().Fatal("Incorrect value for " + name + ": '" + token + "' is not an integer");
  return value;
}

double TokenNumber(std::vector<std::string> const& tokens, std::size_t i) {
  return i < tokens.size() ? NumberOf(tokens[0], tokens[i]) : 0.0;
}
