// Shared reading of data-file keywords for the node set-up, above all the
// pattern of an optional keyword that holds one value: count of lines,
// missing argument, extra arguments, value test, store, echo of the argument
// as written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/input.h"

// Names of one single-value setting.
struct SettingNames {
  std::string keyword;  // data-file keyword
  std::string msgName;  // name used in the error and warning messages
  std::string sayName;  // name used in the console confirmation
};

// Test of the converted value (the argument as written is passed too).
struct ValueRule {
  std::function<bool(double value, std::string const& argument)> accept;  // empty: any value
  std::string refusal;  // message when the value is not accepted
  bool fatal = true;    // false: the refusal is only a warning and the value is kept
};

// Rule for a value that must satisfy inRange, refused (fatal) with the
// pattern's message "Incorrect value for <msgName> (must be <range>)".
// A NaN fails every test written as a positive condition.
ValueRule MustBe(std::string const& msgName, std::string const& range,
                 std::function<bool(double)> inRange);

// Conversion of a first argument; name is the keyword and line the
// data-file line of the argument, both named in messages.
using Conversion =
    std::function<double(std::string const& name, std::string const& argument, std::size_t line)>;

// Conversions of a number; a token that is not wholly a finite number is
// fatal "Incorrect value for <name>: '<argument>' is not a number" and
// AtLine naming the argument.
double ToDouble(std::string const& name, std::string const& argument, std::size_t line);
// strtoul, base 0, low 32 bits; a whole number written as a double (2e2,
// 200.0) is taken too.
double ToUnsigned32(std::string const& name, std::string const& argument, std::size_t line);

class KeywordReader {
public:
  // The reader keeps references: the node's input, its error object and its
  // notVerbose flag must outlive it.
  KeywordReader(Input& input, Error const& error, std::string const& dataFile,
                bool const& notVerbose);

  // Every line whose first token is keyword (token 0 the keyword). A missing
  // mandatory keyword is fatal in the input reader.
  std::vector<std::vector<std::string>> Lines(std::string const& keyword, bool optional = true);

  // Data-file line number (from 1) of line i of the last Lines call, for
  // AtLine; 0 when there is no such line.
  std::size_t LineNumber(std::size_t i) const;

  // The single-value pattern. Returns false (nothing changed, nothing
  // printed) when the keyword is absent. Otherwise, in this order: two lines
  // or more are fatal "<msg> defined twice."; no argument is fatal "Too low
  // nb of arguments defined for <msg>." and AtLine; more than one argument is
  // the warning "Too many arguments defined for <msg>, only the first is
  // taken into account."; the first argument is converted (a token that is
  // no number is fatal, naming the keyword and the line) and goes through rule (a fatal
  // refusal ends with AtLine naming the argument); store receives it;
  // unless notVerbose "<say> changed to: <first argument>".
  bool SingleValue(SettingNames const& names, Conversion const& convert,
                   ValueRule const& rule, std::function<void(double)> const& store);

private:
  Input& input;
  Error const& error;
  std::string dataFile;
  bool const& notVerbose;
  std::vector<std::size_t> lineNumbers;  // of the last Lines call
};
