#include "foundation/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <sys/stat.h>

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\b' || c == '\r';
}

// Token 0 of line as Input::Parse splits it, "" for a blank line.
std::string_view FirstWord(std::string const& line) {
  std::size_t start = 0;
  while (start < line.size() && IsSeparator(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !IsSeparator(line[end])) ++end;
  return std::string_view(line).substr(start, end - start);
}

// An input stream opens a directory without complaint on Linux and then reads
// nothing, so a directory has to be refused explicitly.
bool IsDirectory(std::string const& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsOption(std::string const& argument) { return argument == "-path" || argument == "-file"; }

// The launch message names no problem by itself: the option is added.
std::string MissingValue(std::string const& option) {
  return "Kalinor have been launch with an incorrect number of arguments: " + option +
         " lacks its value";
}

}  // namespace

std::string CommandLineUsage() {
  return "Usage: kalinor [-path DIRECTORY_PREFIX] [-file DATA_FILE]\n"
         "  -path DIRECTORY_PREFIX  put in front of the data-file name as written\n"
         "                          (a directory needs its trailing '/')\n"
         "  -file DATA_FILE         data file to read (default: data)\n"
         "  -h, --help              print this help and exit\n"
         "Results, log.log and computation.end are written to the working directory.\n"
         "Exit status: 0 after a complete run, 1 after a fatal error.\n"
         "Environment: KALINOR_THREADS=N runs the nodes on N threads (default: one per\n"
         "  processor the program may use; 1 runs them one after the other).\n"
         "The data file's keywords and the result files are described in README.md,\n"
         "  beside the program's sources.\n";
}

void Input::CheckCommandLine(int const& argc, char const* const* argv) const {
  auto refuse = [this](std::string const& message) {
    // Part of the error report, so on standard error with it.
    std::cout.flush();
    std::cerr << CommandLineUsage();
    error.FatalOnConsole(message);
  };
  for (int i = 1; i < argc; ++i) {
    std::string const argument = argv[i];
    if (IsOption(argument)) {
      if (i + 1 >= argc) refuse(MissingValue(argument));
      continue;
    }
    // FileName examines an option's value too, so a value spelled "-path"
    // or "-file" acts as an option (handled above); any other is a value.
    if (i > 1 && IsOption(argv[i - 1])) continue;
    if (argument == "-h" || argument == "--help") {
      std::cout << CommandLineUsage() << std::flush;
      std::exit(0);
    }
    refuse("Unknown argument '" + argument + "'");
  }
  // Most often a run started in the wrong folder, which may hold an
  // earlier run: the usage says how to name the data file.
  std::string const dataFile = FileName(argc, argv);
  if (!CanRead(dataFile)) {
    std::string const note = NotAFileNote(dataFile, "data file");
    refuse("File " + dataFile + " not found" + (note.empty() ? PathHint(argc, argv) : note));
  }
}

std::string Input::FileName(int const& argc, char const* const* argv) const {
  std::string prefix;
  std::string name = "data";
  // The scan moves on by one argument, so an option's value is examined too
  // and may itself act as an option.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsOption(argument)) {
      if (i + 1 >= argc) error.Fatal(MissingValue(argument));
      if (argument == "-path") {
        prefix = argv[i + 1];
      } else {
        name = argv[i + 1];
      }
    }
  }
  return prefix + name;
}

std::string Input::PathHint(int const& argc, char const* const* argv) const {
  // The prefix is joined to the name as written, so a directory without its
  // '/' runs into the name ("examplesdata").
  std::string prefix;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "-path") prefix = argv[i + 1];
  }
  if (prefix.empty() || prefix.back() == '/' || !IsDirectory(prefix)) return "";
  return "; -path " + prefix + " is a directory: did you mean -path " + prefix + "/ ?";
}

bool Input::CanRead(std::string const& fileName) const {
  if (IsDirectory(fileName)) return false;
  std::ifstream file(fileName);
  return file.is_open();
}

void Input::ForEachLine(std::string const& fileName,
                        std::function<void(std::size_t, std::string const&)> const& visit) const {
  std::ifstream file;
  if (!IsDirectory(fileName)) file.open(fileName);
  if (!file.is_open()) error.Fatal("File " + fileName + " not found" + NotAFileNote(fileName, "data file"));
  SkipByteOrderMark(file);

  std::string line;
  std::size_t number = 0;
  while (GetTextLine(file, line)) visit(++number, line);
}

void Input::LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                     std::vector<std::vector<std::string>>& lines,
                                     bool optional) const {
  std::vector<std::size_t> numbers;
  LinesStartingWithKeyword(fileName, keyword, lines, numbers, optional);
}

void Input::LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                     std::vector<std::vector<std::string>>& lines,
                                     std::vector<std::size_t>& numbers, bool optional) const {
  lines.clear();
  numbers.clear();
  // The file is read again for every keyword, and a profile line may hold
  // thousands of points: only the lines of the keyword are split.
  std::vector<std::string> tokens;
  ForEachLine(fileName, [&](std::size_t number, std::string const& line) {
    std::string_view const word = FirstWord(line);
    if (word.empty() || word != keyword) return;
    Parse(line, tokens);
    lines.push_back(tokens);
    numbers.push_back(number);
  });
  if (lines.empty() && !optional) error.Fatal("keyword " + keyword + " not found in datafile.");
}

std::vector<KeywordTypo> Input::KeywordTypos(std::string const& fileName,
                                             std::vector<std::string> const& keywords) const {
  // Shorter keywords are near too many ordinary words (a comment line
  // "Note: ..." is one edit from "node") for a hint to help.
  std::size_t const shortestHinted = 6;
  std::size_t const maximumEdits = 2;
  std::vector<KeywordTypo> typos;
  ForEachLine(fileName, [&](std::size_t line, std::string const& text) {
    std::string const word(FirstWord(text));
    if (word.empty()) return;
    if (word[0] == '#' || word[0] == '%' || word.compare(0, 2, "//") == 0) return;
    if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) return;
    std::size_t best = maximumEdits + 1;
    std::string nearest;
    for (std::string const& keyword : keywords) {
      if (keyword.size() < shortestHinted) continue;
      // The distance is at least the difference of the lengths.
      if (word.size() > keyword.size() + maximumEdits || keyword.size() > word.size() + maximumEdits)
        continue;
      std::size_t const distance = EditDistanceIgnoringCase(word, keyword);
      if (distance < best) {
        best = distance;
        nearest = keyword;
      }
    }
    if (best <= maximumEdits) typos.push_back({line, word, nearest});
  });
  return typos;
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

std::string NotAFileNote(std::string const& fileName, std::string const& kind) {
  return IsDirectory(fileName) ? "; it is a directory, not a " + kind : "";
}

std::string AtLine(std::size_t line) { return line == 0 ? "" : " (Line " + std::to_string(line) + ")"; }

std::string AtLine(std::size_t line, std::string const& what) {
  return line == 0 ? "" : " (Line " + std::to_string(line) + ": " + what + ")";
}

std::string Quoted(std::string const& word) { return "'" + word + "'"; }

std::string WhereRelativeFilesAreLooked(std::string const& fileName) {
  if (!fileName.empty() && fileName[0] == '/') return "";
  std::error_code failed;
  std::string const directory = std::filesystem::current_path(failed).string();
  return " (looked for relative to the working directory" + (failed ? std::string() : " " + directory) +
         "; -path applies to the data file only)";
}

bool GetTextLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* const buffer = in.rdbuf();
  using Traits = std::char_traits<char>;
  bool any = false;
  for (Traits::int_type c = buffer->sbumpc(); !Traits::eq_int_type(c, Traits::eof()); c = buffer->sbumpc()) {
    any = true;
    char const character = Traits::to_char_type(c);
    if (character == '\n') return true;
    if (character == '\r') {
      if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) buffer->sbumpc();
      return true;
    }
    line += character;
  }
  in.setstate(std::ios::eofbit);
  return any;
}

void SkipByteOrderMark(std::istream& in) {
  char const mark[] = {'\xEF', '\xBB', '\xBF'};
  std::streampos const start = in.tellg();
  char head[3] = {};
  if (in.read(head, 3) && std::equal(head, head + 3, mark)) return;
  in.clear();
  in.seekg(start);
}

std::size_t EditDistanceIgnoringCase(std::string const& a, std::string const& b) {
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  // One row of the dynamic-programming table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t const above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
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

bool IsWholeNumber(std::string const& token) {
  double ignored = 0.0;
  return ReadWholeNumber(token, ignored);
}

bool ReadFiniteNumber(std::string const& token, double& value) {
  double number = 0.0;
  if (!ReadWholeNumber(token, number) || !std::isfinite(number)) return false;
  value = number;
  return true;
}

double NumberOf(std::string const& name, std::string const& token, std::size_t line) {
  double value = 0.0;
  std::string const refused = "Incorrect value for " + name + ": " + Quoted(token);
  if (!ReadWholeNumber(token, value)) Error().Fatal(refused + " is not a number" + AtLine(line, Quoted(token)));
  if (!std::isfinite(value)) Error().Fatal(refused + " is not a finite number" + AtLine(line, Quoted(token)));
  return value;
}

double IntegerOf(std::string const& name, std::string const& token, std::size_t line) {
  double const value = NumberOf(name, token, line);
  if (value != std::trunc(value))
    Error().Fatal("Incorrect value for " + name + ": " + Quoted(token) + " is not an integer" +
                  AtLine(line, Quoted(token)));
  return value;
}

double TokenNumber(std::vector<std::string> const& tokens, std::size_t i, std::size_t line) {
  return i < tokens.size() ? NumberOf(tokens[0], tokens[i], line) : 0.0;
}
