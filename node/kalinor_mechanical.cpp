// Mechanical keywords of the node: which lines reach the readers of the
// mechanical model, in which order and with which checks around them, and
// the agreement of a coupled strain loading with the temperature profile;
// the strength and coupled hardening of a step, and the hardening curves.
#include <climits>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Rules of a keyword that may stand on one line only.
struct OneLineRule {
  std::string twice;                                   // message for a second line
  std::function<bool(std::size_t arguments)> countOk;  // test of the argument count
  std::string badCount;                                // message when it fails
  std::function<void()> requirement = {};              // checked between the two tests
};

// The keyword's line once it passed the rules; nothing when there is none.
// reader is the one that gave lines: a bad count names their line.
std::optional<std::vector<std::string>> OneLine(Error const& error, Lines const& lines,
                                                KeywordReader const& reader, OneLineRule const& rule) {
  // The tests run in a fixed order. A second line is refused before anything else, and a missing
  // line gives nothing without running requirement. requirement runs before the count, and the
  // count excludes the keyword: "grainSize a b c d" has five tokens and four arguments.
  if (lines.size() > 1) error.Fatal(rule.twice);
  if (lines.empty()) return std::nullopt;
  if (rule.requirement) rule.requirement();
  if (!rule.countOk(lines[0].size() - 1)) error.Fatal(rule.badCount + AtLine(reader.LineNumber(0)));
  return lines[0];
}

// A model number, a whole number within [lowest, highest], both within int;
// one outside ends the run with refusal and the line, so that no number
// beyond int is taken for the limit of int.
int ModelNumber(Error const& error, std::string const& keyword, std::string const& token, std::size_t line,
                double lowest, double highest, std::string const& refusal) {
  // The comparison is negated, so a value failing either bound, or a NaN, takes the refusal. The
  // cast comes only after the range test, so "mechanicModel 7" against the range 0 to 6 is refused
  // rather than converted.
  double const value = IntegerOf(keyword, token, line);
  if (!(value >= lowest && value <= highest)) error.Fatal(refusal + AtLine(line));
  return static_cast<int>(value);
}

// The data-file lines of the count lines of the reader's last Lines call.
std::vector<std::size_t> LineNumbers(KeywordReader const& reader, std::size_t count) {
  // It must follow the matching Lines call directly, as reader.LineNumber refers to the lines of
  // the reader's last call.
  std::vector<std::size_t> numbers;
  for (std::size_t i = 0; i < count; ++i) numbers.push_back(reader.LineNumber(i));
  return numbers;
}

// Arguments come in temperature and value pairs: "young 293 70e9 573 60e9" has four arguments and
// passes; none or three are refused.
bool EvenPairs(std::size_t arguments) { return arguments >= 2 && arguments % 2 == 0; }

// Names of the columns of an uncoupled hardening row, by row length.
std::vector<char const*> const& HardeningRowNames(std::size_t length) {
  static std::vector<char const*> const phenomenological = {
      "time", "strain", "stress", "yield strength", "isotropic hardening R", "kinematic hardening X"};
  static std::vector<char const*> const dislocation = {
      "time", "strain", "stress", "plastic strain", "cumulated plastic strain", "dislocation density",
      "precipitate loop density", "grain-boundary loops nG", "grain-boundary back stress X_G",
      "precipitate loops nPPT", "precipitate back stress Xppt", "isotropic hardening R",
      "by-passed volume fraction", "by-passed mean length", "by-passed spacing"};
  static std::vector<char const*> const reversible = {
      "time", "strain", "stress", "plastic strain", "cumulated plastic strain", "dislocation density",
      "grain-boundary loops nG", "grain-boundary back stress X_G", "isotropic hardening R",
      "by-passed volume fraction"};
  // Rows are told apart by length only. Fifteen values make a dislocation row and ten a reversible
  // one. Any other length gets the phenomenological names, which cover only its first six columns.
  if (length == dislocation.size()) return dislocation;
  if (length == reversible.size()) return reversible;
  return phenomenological;
}

}  // namespace

void Kalinor::CheckFiniteHardening(double const& rowTime) const {
  // Each quantity is checked against rowTime, the time at which a failing value is reported.
  auto check = [&](char const* quantity, double value) { RequireFinite(rowTime, quantity, value); };
  check("strain", mechanical.GetCurrentStrain());
  check("stress", mechanical.GetCurrentStressMechanic());
  check("plastic strain", mechanical.Get_epsP());
  check("cumulated plastic strain", mechanical.Get_epsPcum());
  check("isotropic hardening R", mechanical.GetIsotropHardening());
  check("kinematic hardening X", mechanical.GetKinematicHardening_phenomeno());
  check("dislocation density", mechanical.Get_dislo());
  check("precipitate loop density", mechanical.Get_disloPPT());
  check("grain-boundary loops nG", mechanical.Get_nG());
  check("grain-boundary back stress X_G", mechanical.Get_X_G());
  check("precipitate loops nPPT", mechanical.Get_n_ppt());
  check("precipitate back stress Xppt", mechanical.Get_Xppt());
}

void Kalinor::InitializeMechanical(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);

  Lines lines = reader.Lines("mechanicModel");
  if (lines.size() > 1) error.Fatal("More than one 'mechanicModel' information given");
  // A bare mechanicModel line is accepted but leaves the model off: mechanicModel stays false, and
  // a later hardeningModel line is then refused.
  if (lines.size() == 1 && lines[0].size() > 1) {
    if (lines[0].size() > 2)
      error.Warning("'mechanicModel' needs only one argument, extra arguments are neglected.");
    std::string const& model = lines[0][1];
    // The range 0 to 6 matches the seven strength models that mechanicalComputation indexes by
    // this number.
    mechanical.SetModel(ModelNumber(error, "mechanicModel", model, reader.LineNumber(0), 0, 6,
                                    "The actived mechanical model # " + model + " is not implemented"));
    mechanical.SetVerboseMode(notVerbose);
    mechanicModel = true;
  }

  // A hardeningModel line, even without its argument, asks for strainLoad
  // and admits couplingHardening.
  lines = reader.Lines("hardeningModel");
  bool const hardeningLine = !lines.empty();
  if (lines.size() > 1)
    error.Fatal("More than one 'hardeningChoice' information given: give one 'hardeningModel' line");
  if (hardeningLine && !mechanicModel)
    error.Fatal("If you have 'hardeningModel' you must have 'mechanicModel'");
  // Only a model number turns hardeningComputation on. A line without it still demands strainLoad,
  // but parametersForHardening is then refused with a message saying the number is missing.
  if (hardeningLine && lines[0].size() > 1) {
    if (lines[0].size() > 2)
      error.Warning("'hardeningChoice' needs only one arguments, extra arguments are neglected.");
    // Numbers within int that are no hardening model are refused where the
    // law is set up.
    std::string const& model = lines[0][1];
    mechanical.SetHardeningModel(ModelNumber(error, "hardeningModel", model, reader.LineNumber(0), INT_MIN, INT_MAX,
                                             "This hardening model is not implemented: 'hardeningModel " + model +
                                                 "' is not a hardening model; write a number from 1 to 16"));
    mechanical.SetActivedHardening(true);
    hardeningComputation = true;
  }

  lines = reader.Lines("parametersForHardening");
  if (!lines.empty() && !hardeningComputation)
    error.Fatal(std::string("If the 'hardeningModel' is present you must have parameters of model "
                            "'parametersForHardening': ") +
                (hardeningLine ? "the 'hardeningModel' line gives no model number"
                               : "the 'hardeningModel' line is missing"));
  // Allowed but reported on the console, so that a run does not use all-zero parameters unnoticed.
  if (lines.empty() && hardeningComputation)
    error.WarningOnConsole("'hardeningModel " + std::to_string(mechanical.GetHardeningModel()) +
                  "' runs with its default parameters (all 0): no 'parametersForHardening' line was given");
  if (auto line = OneLine(error, lines, reader,
                          {"More than one 'parametersForHardening' information given",
                           [](std::size_t n) { return n >= 1; },
                           "Nb of arguments for 'parametersForHardening' must be bigger than 1"}))
    mechanical.DefineCoefficientsForHardeningModel(*line, reader.LineNumber(0));

  lines = reader.Lines("SSconstant");
  // Several lines are allowed. They are read against the element list set up earlier, each with
  // its own data-file line for messages.
  if (!lines.empty()) mechanical.DefineSScontribution(lines, elements, LineNumbers(reader, lines.size()));

  if (auto line = OneLine(error, reader.Lines("grainSize"), reader,
                          {"You can have only 1keyword 'grainSize' in input data",
                           [](std::size_t n) { return n == 4; },
                           "'grainSize' must have 4 arguments."}))
    mechanical.DefineGrainSize(*line, reader.LineNumber(0));

  if (auto line = OneLine(error, reader.Lines("young"), reader,
                          {"You have one matrix so you must have only one Young modulus", EvenPairs,
                           "You must have for each temperature a young modulus (pair arguments)"}))
    mechanical.DefineYoungModulus(*line, reader.LineNumber(0));

  if (auto line = OneLine(error, reader.Lines("poisson"), reader,
                          {"You have one matrix so you must have only one Poisson coefficient",
                           EvenPairs,
                           "You must have for each temperature a Poisson coeff (pair arguments)"}))
    mechanical.DefinePoissonCoeff(*line, reader.LineNumber(0));

  if (auto line = OneLine(error, reader.Lines("dislocations"), reader,
                          {"You can have only 1keyword 'dislocations' in input data",
                           [](std::size_t n) { return n == 3; }, "dislocations must have 3 arguments."}))
    mechanical.DefineDislocationsConstants(*line, reader.LineNumber(0));

  if (auto line = OneLine(error, reader.Lines("cristalloConstant"), reader,
                          {"You can have only 1keyword 'cristalloConstant' in input data",
                           [](std::size_t n) { return n >= 4; },
                           "'cristalloConstant' must have, at least 4 arguments."}))
    mechanical.DefineCristalloConstant(*line, reader.LineNumber(0));

  lines = reader.Lines("precipitateConstants");
  // Read against the current precipitate list, so the phases must be defined before this call.
  if (!lines.empty()) mechanical.DefinePrecipitateConstants(lines, precipitates, LineNumbers(reader, lines.size()));

  lines = reader.Lines("strainLoad");
  // Exactly two arguments, the file name and its extension. The line is demanded only when a
  // hardeningModel line stands, with or without its number.
  if (auto line = OneLine(error, lines, reader,
                          {"you can have only one line 'strainLoad'",
                           [](std::size_t n) { return n == 2; },
                           "'strainLoad' must have 2arguments: 1)the name of the file 2) the "
                           "extension"}))
    mechanical.loadStrainLoading((*line)[1], (*line)[2]);
  else if (hardeningLine)
    error.Fatal("If you have 'hardeningModel' you must have 'strainLoad' keyword");

  // The requirement runs after the twice test and before the count test, so a couplingHardening
  // line without a hardeningModel line is refused for that before its argument is looked at.
  if (auto line = OneLine(
          error, reader.Lines("couplingHardening"), reader,
          {"couplingHardening defined twice.", [](std::size_t n) { return n == 1; },
           "You must have one argument for 'couplingHardening': strong or semi",
           [&] {
             if (!hardeningLine)
               error.Fatal("If you have 'couplingHardening' you must have 'hardeningComputation': add a "
                           "'hardeningModel' line");
           }})) {
    std::string const& word = (*line)[1];
    // Both capitalisations are accepted. Each sets the node's flag and the mechanical model's
    // flag; mechanicalComputation reads the node's flags to choose the integration.
    if (word == "strong" || word == "Strong") {
      mechanicalHardeningCoupling = true;
      mechanical.SetMechanicalHardeningCoupling(true);
      if (!notVerbose) std::cout << "mechanicalHardeningCoupling is true" << '\n';
    } else if (word == "semi" || word == "Semi") {
      mechanicalSemiHardeningCoupling = true;
      mechanical.SetMechanicalSemiHardeningCoupling(true);
      if (!notVerbose) std::cout << "mechanicalSemiHardeningCoupling is true" << '\n';
    } else {
      error.Fatal("For 'couplingHardening' it is 'strong' or 'semi' for argument" +
                  AtLine(reader.LineNumber(0), Quoted(word)));
    }
    // Run once the coupling is known; it reads the times of the strain loading and of the
    // temperature profile.
    checkVectorOfHardeningCoupling();
  }

  if (mechanicModel) {
    // Only when a model was chosen is it checked and are the mechanical outputs switched on with
    // its number.
    mechanical.CheckMechanicalModel();
    output.SetActivationOfMechanicalOutputs(true);
    output.SetMechanicalModelWritting(mechanical.GetModel());
  }
  if (!notVerbose) std::cout << "Load mechanical data: OK" << '\n';
}

void Kalinor::checkVectorOfHardeningCoupling() {
  // Only a coupled run needs the strain loading and the temperature profile to span the same
  // times.
  if (!mechanicalHardeningCoupling && !mechanicalSemiHardeningCoupling) return;
  auto text = [](auto value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
  };
  // Values are printed with a stream's default six significant digits, so a message may show
  // equal-looking times: an end of 3600 against 3600.0000001 shows both as 3600, yet they differ
  // in the exact test below.
  std::string const node = text(nodeIndex);
  std::string const endStrain = text(mechanical.GetEndMechanicalTime());
  std::string const endProfile = text(temperature.GetTotalTime());
  // GetAndCheckInitialTime is called once, and its value serves both the message and the test.
  double const firstProfileTime = temperature.GetAndCheckInitialTime();
  std::string const firstStrain = text(mechanical.GetFirstMechanicalTime());
  std::string const firstProfile = text(firstProfileTime);
  std::string const head =
      "Node:" + node + ", File '" + mechanical.GetNameExtensionHardeningFile()[0] +
      "': If hardening/precipitation coupling is actived the ";
  // Exact comparison: a step must end on the strain-load point itself.
  if (!(mechanical.GetEndMechanicalTime() == temperature.GetTotalTime()))
    error.Fatal(head + "finalMechanical time " + endStrain +
                " must be the same than final 'temperatureProfile' time" + endProfile);
  if (!(mechanical.GetFirstMechanicalTime() == firstProfileTime))
    error.Fatal(head + "firstMechanical time " + firstStrain +
                " must be the same than first 'temperatureProfile' time" + firstProfile);
}

void Kalinor::mechanicalComputation(bool initial, bool atStrainPoint, std::size_t strainIndex,
                                    Matrix const& matrix,
                                    std::vector<Element> const& elements,
                                    std::vector<Precipitate> const& precipitates, double const& T) {
  if (!mechanicModel) return;
  // Both coupling flags at once are refused before any strength is computed.
  if (mechanicalHardeningCoupling && mechanicalSemiHardeningCoupling)
    error.Fatal("You cannot have 'mechanicalHardeningCoupling' & 'mechanicalSemiHardeningCoupling'");
  using StrengthModel = void (Mechanical::*)(Matrix const&, std::vector<Element> const&,
                                             std::vector<Precipitate> const&, double, double);
  // The table is indexed by the model number: 0 gives ModelVesk, 5 ModelTolm and 6
  // ModelVeskSphere. Its order must follow the numbers accepted for mechanicModel.
  static StrengthModel const models[] = {
      &Mechanical::ModelVesk,  &Mechanical::ModelOne,  &Mechanical::ModelTwo,
      &Mechanical::ModelThree, &Mechanical::ModelFour, &Mechanical::ModelTolm,
      &Mechanical::ModelVeskSphere};
  int const model = mechanical.GetModel();
  // This guard keeps the table index within the seven entries.
  if (model < 0 || model > 6)
    error.Fatal("In 'mechanicalComputation' model n°" + std::to_string(model) + " is not defined");
  // The temperature is set before the call so the strength model sees the current T; time and
  // timeStep are the node's current step.
  mechanical.SetTemperature(T);
  (mechanical.*models[model])(matrix, elements, precipitates, time, timeStep);

  // A coupled run starts its dislocation state (models 9 to 16) from the
  // set-up microstructure, as the uncoupled pass does from the last one.
  if (initial && (mechanicalHardeningCoupling || mechanicalSemiHardeningCoupling))
    mechanical.SetInitialDislocationState(false);
  // The hardening increment runs on the strength just computed.
  if (!initial && !atStrainPoint && mechanicalHardeningCoupling) {
    // Strong coupling integrates the hardening over each ordinary step, from time to time +
    // timeStep, and checks the state at the step's end.
    mechanical.BehaviourCoupledIntegration(time, timeStep);
    CheckFiniteHardening(time + timeStep);
  }
  if (!initial && atStrainPoint && mechanicalSemiHardeningCoupling) {
    // Semi coupling integrates only at a strain-load point, by its index, and checks the state at
    // that point's time.
    mechanical.BehaviourSemiCoupledIntegration(strainIndex);
    CheckFiniteHardening(mechanical.GetMechanicalTimeWithIndex(strainIndex));
  }
}

void Kalinor::WriteMechanicalHardeningResults(bool first, bool final) {
  if (!mechanicModel || !hardeningComputation) return;
  // During the run each call checks the current state and writes one row at the node's time; first
  // marks the row that opens the file.
  if (!final) {
    CheckFiniteHardening(time);
    output.HardeningResults(first, false, time, mechanical, nodeIndex, uncoupledHardeningResults);
    return;
  }
  // The set-up line goes: the file restarts with the header and the table.
  uncoupledHardeningResults.clear();
  output.HardeningResults(true, true, time, mechanical, nodeIndex, uncoupledHardeningResults);
  // The uncoupled pass runs over the strain loading after the run and returns its table of rows.
  uncoupledHardeningResults = mechanical.BehaviourUncoupledIntegration();
  for (std::vector<double> const& row : uncoupledHardeningResults) {
    // Every value of every row is checked, named by its column, with the row's first value as its
    // time.
    std::vector<char const*> const& names = HardeningRowNames(row.size());
    for (std::size_t k = 0; k < row.size() && k < names.size(); ++k)
      RequireFinite(row[0], names[k], row[k]);
  }
  // The table is written only after all its rows were checked.
  output.HardeningResults(false, true, time, mechanical, nodeIndex, uncoupledHardeningResults);
}
