// Command line and data-file reader. The data file is a list of keyword
// lines; every request reads the whole file again and returns, split into
// tokens, the lines whose first token is the requested keyword.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "foundation/error.h"

// A first word of a data-file line that looks like a misspelt keyword.
struct KeywordTypo {
  std::size_t line;     // line number in the file, 1 for the first line
  std::string word;     // the first word as written
  std::string keyword;  // the nearest keyword
};

class Input {
public:
  // Checks the command line before the run touches any file. Accepted:
  // "-path DIR" and "-file NAME", where the argument after an option is its
  // value whatever it is spelled. "-h" or "--help" (not as a value) prints
  // the usage and ends the process with status 0. An option without its
  // value ("Kalinor have been launch with an incorrect number of arguments")
  // or any other argument ("Unknown argument '<argument>'") prints the usage
  // and the fatal line on the console only, and ends with status 1; so does
  // a data file that cannot be read ("File <name> not found", then
  // NotAFileNote for a directory, PathHint otherwise).
  void CheckCommandLine(int const& argc, char const* const* argv) const;

  // Data-file name from the command line: the value after "-path" (default
  // empty) joined without separator to the value after "-file" (default
  // "data"). Other arguments are ignored here (CheckCommandLine refuses
  // them first). Fatal when "-path" or "-file" is the last argument.
  std::string FileName(int const& argc, char const* const* argv) const;

  // For a data file that cannot be read: when the value of the last
  // "-path" names a directory without its trailing '/', "; -path <value> is
  // a directory: did you mean -path <value>/ ?"; otherwise "".
  std::string PathHint(int const& argc, char const* const* argv) const;

  // Empties lines, then appends the tokens of every line of the file whose
  // token 0 equals keyword exactly, in file order (keyword kept as token 0).
  // Fatal when the file cannot be opened, or when nothing matched and
  // optional is false.
  void LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                std::vector<std::vector<std::string>>& lines,
                                bool optional) const;
  // As above, and numbers receives the line number of each line kept (from
  // 1, as KeywordTypo counts them), for messages that name the line.
  void LinesStartingWithKeyword(std::string const& fileName, std::string const& keyword,
                                std::vector<std::vector<std::string>>& lines,
                                std::vector<std::size_t>& numbers, bool optional) const;

  // True when fileName names a file that can be opened for reading (not a
  // directory).
  bool CanRead(std::string const& fileName) const;

  // Empties tokens, then appends the words of line in order; a word is a
  // maximal run of characters other than blank, TAB, LF, backspace and CR.
  void Parse(std::string line, std::vector<std::string>& tokens) const;

  // Lines of the file whose first word is none of keywords but lies within
  // two edits of one of six characters or more (EditDistanceIgnoringCase),
  // in file order, each with the nearest such keyword (the first listed
  // among equally near ones). Words that begin with "#", "%" or "//" are
  // comments and never reported. Fatal when the file cannot be opened.
  std::vector<KeywordTypo> KeywordTypos(std::string const& fileName,
                                        std::vector<std::string> const& keywords) const;

private:
  // Calls visit with the line number (from 1) and the text of every line of
  // the file, a byte-order mark at its start skipped. Fatal "File <name>
  // not found" (and NotAFileNote) when the file cannot be opened.
  void ForEachLine(std::string const& fileName,
                   std::function<void(std::size_t, std::string const&)> const& visit) const;

  Error error;
};

// Usage text of the command line, several lines, each ended by a line feed.
std::string CommandLineUsage();

// End of a message that refuses a data-file line, so that the user finds
// it: " (Line <line>)", or " (Line <line>: <what>)" naming what was refused
// (Quoted words), lines counted from 1 as in the warning of a misspelt
// keyword. A line 0 stands for words that no data-file line holds (a line
// built by the program, a unit test): "" then.
std::string AtLine(std::size_t line);
std::string AtLine(std::size_t line, std::string const& what);

// word between single quotes, as messages name the words of a file.
std::string Quoted(std::string const& word);

// For a file that could not be read because fileName names a directory:
// "; it is a directory, not a <kind>"; otherwise "". Scripts match the
// "File <name> not found" that it follows.
std::string NotAFileNote(std::string const& fileName, std::string const& kind);

// For a file that the data file names and that was not found: for a
// relative name, " (looked for relative to the working directory <dir>;
// -path applies to the data file only)"; for an absolute one, "". Users
// expect such names to be relative to the data file.
std::string WhereRelativeFilesAreLooked(std::string const& fileName);

// Reads the next line of a text file into line, without its end: a line
// ends at LF, CR LF or a lone CR (the line end of old Mac files, which
// would otherwise make the whole file one line). False at the end of the
// stream with nothing read, as std::getline.
bool GetTextLine(std::istream& in, std::string& line);

// Skips a UTF-8 byte-order mark (bytes EF BB BF) at the current position of
// a stream just opened, and nothing else. Some editors save text files with
// one; left in place it would stick to the first word of the first line.
// Every reader of a text file given to the program calls it right after
// opening the file.
void SkipByteOrderMark(std::istream& in);

// Levenshtein distance (insertions, deletions and substitutions of one
// character) between a and b with ASCII letter case ignored.
std::size_t EditDistanceIgnoringCase(std::string const& a, std::string const& b);

// Every number read from a data file, an initial-distribution file or a
// strain-load file goes through these: the whole token must be a number as
// strtod writes them (decimal or hexadecimal), and a finite one.

// True when the whole (non-empty) token is a number as strtod reads it,
// inf and nan included.
bool IsWholeNumber(std::string const& token);

// True, with value set, when the whole (non-empty) token is a finite number.
bool ReadFiniteNumber(std::string const& token, double& value);

// The number in token, or fatal "Incorrect value for <name>: '<token>' is
// not a number" ("is not a finite number" for inf, nan and overflow), ended
// by AtLine(line, token quoted): line is the data-file line that holds the
// token; 0 adds nothing, for a token of another file or of the environment,
// which name then names.
double NumberOf(std::string const& name, std::string const& token, std::size_t line = 0);

// As NumberOf, and the number must have no fractional part: fatal
// "Incorrect value for <name>: '<token>' is not an integer" otherwise.
double IntegerOf(std::string const& name, std::string const& token, std::size_t line = 0);

// Number in token i of a keyword line (NumberOf, named by the keyword in
// token 0, on data-file line line); a token the line does not have reads 0,
// so a short line never reads past its end.
double TokenNumber(std::vector<std::string> const& tokens, std::size_t i, std::size_t line = 0);
