/*
 * Reads the precipitation section of a node's data file into its list of Precipitate objects.
 * Unless noPrecipitation appears, each precipitate line builds one phase from the elements already
 * read, and duplicate names are fatal. The numerical settings that follow are read by SingleValue
 * and handed through toEveryPhase to every phase present at that moment, so the phases must exist
 * before them. Word options are turned into numeric codes by the two converters and refused
 * through KnownWord when the word is not listed.
 */
#include <cmath>
#include <iostream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

namespace {

// Word codes of the root finder of the two-element growth and of the
// re-gridding scheme; 0 marks a word that is not one of them.
double NonLinearAlgorithmCode(std::string const&, std::string const& word, std::size_t) {
  // Matching is exact and case-sensitive: "brent" gives 3, which KnownWord accepts and every phase
  // receives, while "Brent" gives 0 and is refused.
  if (word == "NR") return 1.0;
  if (word == "CNR") return 2.0;
  if (word == "brent") return 3.0;
  if (word == "dicho") return 4.0;
  return 0.0;
}

// Same scheme for classManagementType: "quad" gives 5, an unlisted word gives 0.
double ClassManagementCode(std::string const&, std::string const& word, std::size_t) {
  if (word == "no") return 1.0;
  if (word == "old") return 2.0;
  if (word == "lin") return 3.0;
  if (word == "distrib") return 4.0;
  if (word == "quad") return 5.0;
  if (word == "oldWithLess") return 6.0;
  return 0.0;
}

ValueRule KnownWord(std::string const& refusal) {
  ValueRule rule;
  // The converters return 0 for an unknown word, so a nonzero code is the only test; the argument
  // text is not looked at.
  rule.accept = [](double code, std::string const&) { return code != 0.0; };
  rule.refusal = refusal;
  return rule;
}

}  // namespace

void Kalinor::InitializePrecipitates(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);

  // Presence alone counts: the line's arguments are not read.
  if (!reader.Lines("noPrecipitation").empty()) {
    precipitation = false;
    error.Warning("'noPrecitation' by default in input file");
  }

  // When false, no phase is built here and the settings below go to whatever precipitates already
  // holds.
  if (precipitation) {
    std::vector<std::vector<std::string>> lines = reader.Lines("precipitate", false);
    if (!notVerbose)
      std::cout << lines.size() << " precipitate(s) defined in the data file." << '\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::vector<std::string>& line = lines[i];
      // A line needs at least 10 tokens, keyword included; the refusal names token 1 when there is
      // one, and the line's number.
      if (line.size() < 10)
        error.Fatal("Insufficient number of arguments for precipitate " +
                    (line.size() > 1 ? line[1] : std::string()) + AtLine(reader.LineNumber(i)));
      Precipitate precipitate(elements);
      precipitate.DefinePrecipitate(line, reader.LineNumber(i));
      // push_back stores a copy, so the list holds one Precipitate per line in file order.
      precipitates.push_back(precipitate);
      if (!notVerbose) std::cout << "Precipitate " << precipitate.GetName() << ": OK" << '\n';
    }
    // Names are compared after all lines are built, each pair once; the first of a clashing pair
    // is named.
    for (std::size_t i = 0; i + 1 < precipitates.size(); ++i)
      for (std::size_t j = i + 1; j < precipitates.size(); ++j)
        if (precipitates[i].GetName() == precipitates[j].GetName())
          error.Fatal("precipitate " + precipitates[i].GetName() + " defined twice.");
  }

  // Each setting goes to every phase. A tolerance that is not > 0 would
  // keep the bracketing root finders iterating for ever, so it is refused.
  ValueRule const anyValue;
  // Returns the setter that SingleValue calls with the converted value; it loops over precipitates
  // when called, not when built.
  auto toEveryPhase = [this](auto setter) {
    return [this, setter](double value) {
      for (Precipitate& precipitate : precipitates) setter(precipitate, value);
    };
  };

  reader.SingleValue({"tol_Brent_Dicho", "BrentDichoTolerance", "Brent or dichotomy tolerance"},
                     ToDouble, MustBe("BrentDichoTolerance", ">0", [](double v) { return v > 0.0; }),
                     toEveryPhase([](Precipitate& p, double v) { p.SetBrentDichoAlgorithmTolerance(v); }));
  // anyValue, a default-constructed rule, tests no range here, unlike the Brent and dichotomy
  // tolerance above.
  reader.SingleValue({"tol_divideResidu_NR", "NRtolerance", "NewtonRaphson algorithm tolerance"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) { p.SetNewtonRaphsonAlgorithmTolerance(v); }));
  // The count is read as a double and passed to SetNRmaximumCount as is.
  reader.SingleValue({"NR_maximumCount", "NR_maximumCount", "NewtonRaphson maximumCount"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) { p.SetNRmaximumCount(v); }));
  reader.SingleValue({"nonLinearAlgorithm", "nonLinearAlgorithm", "nonLinearAlgorithm"},
                     NonLinearAlgorithmCode,
                     KnownWord("This choice for nonLinearAlgorithm is not recognized "
                               "(valid: NR, CNR, brent, dicho)"),
                     toEveryPhase([](Precipitate& p, double v) { p.SetNonLinearAlgorithm(v); }));
  reader.SingleValue({"diffusionCoefficientRatio", "diffusionCoefficientRatio",
                      "diffusionCoefficientRatio"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) { p.SetDiffusionCoefficientRatio(v); }));

  // One line per phase, each a phase name and a factor; every line's
  // argument count is checked during the first phase's pass.
  std::vector<std::vector<std::string>> const boosts = reader.Lines("boostPrecipitateDiffusion");
  if (!boosts.empty()) {
    // The count must equal the number of phases, but names are not checked to be distinct: two
    // lines for one phase both pass, the later setting winning, and a line naming no phase is
    // skipped.
    if (boosts.size() != precipitates.size())
      error.Fatal("nb of 'boostPrecipitateDiffusion' must be equal to the nb of precipitates");
    for (Precipitate& precipitate : precipitates) {
      for (std::size_t i = 0; i < boosts.size(); ++i) {
        std::vector<std::string> const& line = boosts[i];
        // Exactly three tokens: keyword, phase name and factor.
        if (line.size() < 3)
          error.Fatal("Too low nb of arguments defined for boostPrecipitateDiffusion (2 required)." +
                      AtLine(reader.LineNumber(i)));
        if (line.size() > 3)
          error.Fatal("Too many arguments defined for boostPrecipitateDiffusion (2 required)." +
                      AtLine(reader.LineNumber(i)));
        if (line[1] != precipitate.GetName()) continue;
        // NumberOf converts token 2 with the keyword and line number.
        precipitate.SetBoostPrecipitateDiffusion(
            NumberOf("boostPrecipitateDiffusion", line[2], reader.LineNumber(i)));
        if (!notVerbose)
          std::cout << "boostPrecipitateDiffusion changed to: " << line[2] << " for " << line[1]
                    << '\n';
      }
    }
  }

  // targetClassNumber bounds the class count of nucleation and of every
  // re-gridding scheme: fewer than 2 classes or a huge number (a minus sign
  // wraps round to about 4e9) cannot work, so both are refused.
  ValueRule classNumberRule = MustBe("targetClassNumber", "in [2;1000000]", nullptr);
  classNumberRule.accept = [](double v, std::string const& argument) {
    // The sign strtoul honours: the first character after leading white space.
    std::size_t const first = argument.find_first_not_of(" \t\n\v\f\r");
    // Example: "  -5" has '-' first after the blanks and is refused whatever value the conversion
    // gave; "1000" passes, and "1" is under 2.
    bool const negative = first != std::string::npos && argument[first] == '-';
    return !negative && v >= 2.0 && v <= 1000000.0;
  };
  reader.SingleValue({"targetClassNumber", "targetClassNumber", "targetClassNumber"},
                     ToUnsigned32, classNumberRule,
                     toEveryPhase([](Precipitate& p, double v) {
                       // The rule caps v at 1000000, so the cast to unsigned int keeps it.
                       p.SetTargetClassNumber(static_cast<unsigned int>(v));
                     }));
  reader.SingleValue({"limitOfpreciInClassForDissolution", "limitOfpreciInClassForDissolution",
                      "limitOfpreciInClassForDissolution"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) {
                       p.SetLimitOfpreciInClassForDissolution(v);
                     }));
  ValueRule changeNumberRule =
      MustBe("changeNumberInClass", "]0;1]", [](double v) { return v > 0.0 && v <= 1.0; });
  // Only this rule has fatal cleared, so a value outside ]0;1] does not take the fatal refusal
  // that the other rules keep.
  changeNumberRule.fatal = false;
  reader.SingleValue({"changeNumberInClass", "changeNumberInClass", "changeNumberInClass"},
                     ToDouble, changeNumberRule,
                     toEveryPhase([](Precipitate& p, double v) { p.SetChangeNumberInClass(v); }));

  // Like noPrecipitation, a presence switch: one line sets every phase and its arguments are not
  // read; two lines are fatal.
  std::vector<std::vector<std::string>> const unstationnary = reader.Lines("unstationnaryNucleation");
  if (unstationnary.size() > 1) error.Fatal("unstationnaryNucleation defined twice.");
  if (unstationnary.size() == 1) {
    for (Precipitate& precipitate : precipitates) precipitate.SetUnstationnaryNucleation(true);
    error.Warning("unstationnaryNucleation changed to: true");
  }

  reader.SingleValue({"classManagementType", "classManagementType", "classManagementType"},
                     ClassManagementCode,
                     KnownWord("Unrecongnized type in 'classManagementType' choice "
                               "(valid: no, old, lin, distrib, quad, oldWithLess)"),
                     toEveryPhase([](Precipitate& p, double v) { p.SetClassManagementType(v); }));
  reader.SingleValue({"minDissolutionLimit", "minDissolutionLimit", "minDissolutionLimit"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) { p.SetMinDissolutionLimit(v); }));
  reader.SingleValue({"maxDissolutionLimit", "maxDissolutionLimit", "maxDissolutionLimit"},
                     ToDouble, anyValue,
                     toEveryPhase([](Precipitate& p, double v) { p.SetMaxDissolutionLimit(v); }));
}
