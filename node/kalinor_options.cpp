#include <iostream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

void Kalinor::InitializeTemperature(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);
  std::vector<std::vector<std::string>> const lines = reader.Lines("temperatureProfile", false);
  if (lines.size() > 1) error.Fatal("More than one reference temperature profile given");
  std::size_t const arguments = lines[0].size() - 1;
  std::size_t const number = reader.LineNumber(0);
  if (arguments % 2 != 0) error.Fatal("incorrect number of arguments for temperature profile." + AtLine(number));
  if (arguments < 4) error.Fatal("you must have at least 4 arguments for temperature profile." + AtLine(number));
  temperature.DefineTemperature(lines[0], number);
  initialTime = temperature.GetInitialTime();
  if (!notVerbose) std::cout << "Temperature profile: OK" << '\n';
}

void Kalinor::InitializeOptions(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);
  // A first step or a criterion bound that is not > 0 would never let the
  // run advance, so both are refused like the other out-of-range values. A
  // relative change below a few roundings of a double cannot be told from
  // none, so a smaller bound is no bound at all.
  reader.SingleValue({"increaseDT", "increaseDT", "increaseDT"}, ToDouble,
                     MustBe("increaseDT", ">=1", [](double v) { return v >= 1.0; }),
                     [this](double v) { increaseDT = v; });
  reader.SingleValue({"initialDT", "initialDT", "initialDT"}, ToDouble,
                     MustBe("initialDT", ">0", [](double v) { return v > 0.0; }),
                     [this](double v) { initialDT = v; });
  reader.SingleValue({"maxCriterionIncrease", "maxCriterionIncrease", "maxCriterionIncrease"},
                     ToDouble,
                     MustBe("maxCriterionIncrease", ">=1e-15", [](double v) { return v >= 1e-15; }),
                     [this](double v) { maxCriterionIncrease = v; });
  reader.SingleValue({"timeStepManagement", "timeStepManagement", "timeStepManagement"}, ToDouble,
                     MustBe("timeStepManagement", "1 or 3",
                            [](double v) { return v == 1.0 || v == 3.0; }),
                     [this](double v) { timeStepManagement = static_cast<int>(v); });
}
