#include "node/keyword_reader.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

ValueRule MustBe(std::string const& msgName, std::string const& range,
                 std::function<bool(double)> inRange) {
  ValueRule rule;
  // An empty inRange leaves accept empty, so the rule accepts every value but still carries its
  // refusal text.
  if (inRange)
    rule.accept = [inRange](double value, std::string const&) { return inRange(value); };
  rule.refusal = "Incorrect value for " + msgName + " (must be " + range + ")";
  rule.fatal = true;
  return rule;
}

double ToDouble(std::string const& name, std::string const& argument, std::size_t line) {
  return NumberOf(name, argument, line);
}

double ToUnsigned32(std::string const& name, std::string const& argument, std::size_t line) {
  // strtoul negates a leading minus sign in unsigned arithmetic; the setting
  // is an unsigned 32-bit integer, so only the low 32 bits are kept.
  char* end = nullptr;
  unsigned long const value = std::strtoul(argument.c_str(), &end, 0);
  // When strtoul stops before the end, as on "2e2" or "200.0", the token is read as a whole number
  // instead. A negative value or one above 4294967295 becomes 4294967295, so "-3.0" gives
  // 4294967295 and "2e2" gives 200.
  if (end == argument.c_str() || *end != '\0') {
    double const whole = IntegerOf(name, argument, line);
    return whole < 0.0 || whole > 4294967295.0 ? 4294967295.0 : whole;
  }
  // Base 0 reads "0x10" as 16. A "-1" wraps to all ones and keeps the low 32 bits, 4294967295.
  return static_cast<double>(static_cast<std::uint32_t>(value));
}

KeywordReader::KeywordReader(Input& input, Error const& error, std::string const& dataFile,
                             bool const& notVerbose)
    : input(input), error(error), dataFile(dataFile), notVerbose(notVerbose) {}

std::vector<std::vector<std::string>> KeywordReader::Lines(std::string const& keyword,
                                                           bool optional) {
  std::vector<std::vector<std::string>> lines;
  input.LinesStartingWithKeyword(dataFile, keyword, lines, lineNumbers, optional);
  return lines;
}

std::size_t KeywordReader::LineNumber(std::size_t i) const {
  return i < lineNumbers.size() ? lineNumbers[i] : 0;
}

bool KeywordReader::SingleValue(SettingNames const& names, Conversion const& convert,
                                ValueRule const& rule,
                                std::function<void(double)> const& store) {
  std::vector<std::vector<std::string>> const lines = Lines(names.keyword);
  // The duplicate test comes before the absence test, so an optional keyword written twice is
  // still fatal.
  if (lines.size() > 1) error.Fatal(names.msgName + " defined twice.");
  if (lines.empty()) return false;
  std::vector<std::string> const& line = lines[0];
  std::size_t const number = LineNumber(0);
  if (line.size() < 2)
    error.Fatal("Too low nb of arguments defined for " + names.msgName + "." + AtLine(number));
  if (line.size() > 2)
    error.Warning("Too many arguments defined for " + names.msgName +
                  ", only the first is taken into account.");
  std::string const& argument = line[1];
  // A token that is no number is refused naming the keyword as written in
  // the data file, where the user can find it.
  double const value = convert(names.keyword, argument, number);
  // The raw argument is passed as well, though rules from MustBe ignore it.
  if (rule.accept && !rule.accept(value, argument)) {
    if (rule.fatal) error.Fatal(rule.refusal + AtLine(number, Quoted(argument)));
    // A non-fatal refusal warns without a line number, and the value is still stored.
    error.Warning(rule.refusal);
  }
  store(value);
  // Echoes the argument as written, so "1e3" prints as 1e3 rather than 1000.
  if (!notVerbose) std::cout << names.sayName << " changed to: " << argument << '\n';
  return true;
}
