// Command line and data-file reader. The data file is a list of keyword
// lines; every request reads the whole file again and returns, split into
// tokens, the lines whose first token is the requested keyword.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/error.h"

class Input {
public:
  // Data-file name from the command line: the value after "-path" (default
  // empty) joined without separator to the value after "-file" (default
  // "data"). Other arguments are ignored. Fatal when "-path" or "-file" is
  // the last argument.
  std::string FileName(int const& argc, char const* const* argv) const;

  // Empties lines, then appends the tokens of every line of the file whose
  // token 0 equals keyword exactly, in file order (keyword kept as token 0).
  // Fatal when the file cannot be opened, or when nothing matched and
  // optional is false.
  void LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                std::vector<std::vector<std::string>>& lines,
                                bool optional) const;

  // Empties tokens, then appends the words of line in order; a word is a
  // maximal run of characters other than blank, TAB, LF, backspace and CR.
  void Parse(std::string line, std::vector<std::string>& tokens) const;

private:
  Error error;
};

// Every number read from a data file, an initial-distribution file or a
// strain-load file goes through these: the whole token must be a number as
// strtod writes them (decimal or hexadecimal), and a finite one.

// True, with value set, when the whole (non-empty) token is a finite number.
bool ReadFiniteNumber(std::string const& token, double& value);

// The number in token, or fatal "Incorrect value for <name>: '<token>' is
// not a number" ("is not a finite number" for inf, nan and overflow).
double NumberOf(std::string const& name, std::string const& token);

// As NumberOf, and the number must have no fractional part: fatal
// "Incorrect value for <name>: '<token>' is not an integer" otherwise.
double IntegerOf(std::string const& name, std::string const& token);

// Number in token i of a keyword line (NumberOf, named by the keyword in
// token 0); a token the line does not have reads 0, so a short line never
// reads past its end.
double TokenNumber(std::vector<std::string> const& tokens, std::size_t i);
