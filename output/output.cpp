/*
 * Reads one node's output settings from data-file tokens, names its result files, and opens and
 * closes those files with checks. The savethermodynamics and savedistribution lines share
 * DefinePeriodicOutputs, which takes either a period or the coupling word. The plot lines set a
 * period and a per-phase selection through DefinePlotSelection. OpenResultFile records every file
 * it truncates in startedFiles and clears errno, so that CloseResultFile can report the system's
 * reason if the writes fail.
 */
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "alloy/precipitate.h"
#include "foundation/input.h"
#include "mechanical/mechanical.h"

namespace {

// A whole-token integer (fatal otherwise, naming the keyword and the line),
// values beyond the int range clamped to it.
int IntegerValue(std::string const& keyword, std::string const& token, std::size_t line) {
  // IntegerOf yields a double, so a token such as 3000000000 compares above INT_MAX and becomes
  // INT_MAX instead of overflowing the cast.
  const double value = IntegerOf(keyword, token, line);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// The first* flags start true, so the first write of each kind truncates its file and writes the
// header, and the first plot of each kind opens its pipe.
Output::Output()
    : outputPrecision(15),
      firstThermoWrite(true),
      mechanicalModelWritting(1),
      activationOfMechanicalOutputs(false),
      firstDistributionWrite(true),
      firstPlotDistribution(true),
      firstPlotThermo(true),
      liveScreenChecked(false),
      liveScreen(false),
      error(),
      thermoOutputPeriod(10),
      distributionOutputPeriod(10),
      plotDistributionPeriod(10),
      plotThermoPeriod(10),
      precipitatesToPlotDistribution(),
      precipitatesToPlotThermo(),
      precipitatesToPlotFinal(),
      thermoFileName("resultsThermo"),
      distributionFileName("distribution"),
      thermoCoupling(false),
      distributionCoupling(false),
      nbOfThermoResults(0),
      nbOfDistribResults(0),
      gnuplotDistributionPipe(nullptr),
      gnuplotThermoPipe(nullptr),
      nodeToPlotDistrib(-1),
      nodeToPlotThermo(-1),
      nodeToPlotFinal(-1),
      heavyOuputs(false),
      distributionWriting(true) {}

void Output::SetNodeToPlotDistrib(std::string const& token, std::size_t line) {
  nodeToPlotDistrib = IntegerValue("plot_distrib", token, line);
}

void Output::SetNodeToPlotThermo(std::string const& token, std::size_t line) {
  nodeToPlotThermo = IntegerValue("plot_thermo", token, line);
}

void Output::SetNodeToPlotFinal(std::string const& token, std::size_t line) {
  nodeToPlotFinal = IntegerValue("plot_final", token, line);
}

void Output::DefinePeriodicOutputs(std::vector<std::string> const& tokens, std::string const& keyword,
                                   std::size_t line, std::string& fileName, bool& coupling, int& period) {
  // Tokens 1 and 2 are indexed without a size check, so the caller must pass at least three
  // tokens.
  fileName = tokens[1];
  const std::string& word = tokens[2];
  // The length test comes first: an eight-digit number is refused as a
  // malformed "coupling" word, not as a period out of range.
  if (word.size() > 7) {
    // Any word of eight or more characters that begins with "coupling" is accepted, and the period
    // keeps its previous value (10 by default).
    if (word.compare(0, 8, "coupling") == 0) {
      coupling = true;
      return;
    }
    error.Fatal("either '" + keyword + "' don't begin by 'coupling' either nb is grather than 999999" +
                AtLine(line, Quoted(word)));
  }
  // A word of at most seven characters reaches here, so "1000000" parses but fails the range test
  // below, and "-5" fails it as below 1.
  period = IntegerValue(keyword, word, line);
  if (period < 1 || period > 999999) {
    error.Fatal("'" + keyword + "' number argument must be in ]0,999999]" + AtLine(line, Quoted(word)));
  }
}

void Output::DefineThermoOutputs(std::vector<std::string> const& tokens, std::size_t line) {
  DefinePeriodicOutputs(tokens, "savethermodynamics", line, thermoFileName, thermoCoupling,
                        thermoOutputPeriod);
}

void Output::DefineDistributionOutputs(std::vector<std::string> const& tokens, std::size_t line) {
  DefinePeriodicOutputs(tokens, "savedistribution", line, distributionFileName, distributionCoupling,
                        distributionOutputPeriod);
}

void Output::DefinePlotSelection(std::vector<std::string> const& tokens, std::size_t firstSelection,
                                 std::vector<Precipitate> const& precipitates,
                                 std::vector<bool>& selection) const {
  // The selection always has one flag per phase, in the same order as precipitates, even when no
  // token matches any phase.
  selection.assign(precipitates.size(), false);
  for (std::size_t t = firstSelection; t < tokens.size(); ++t) {
    // "all" anywhere among the selection tokens selects every phase; the name loop below can then
    // only set flags that are already true.
    if (tokens[t] == "all") {
      selection.assign(precipitates.size(), true);
      break;
    }
  }
  // Every name is matched against every token, so the order of names, duplicates and unknown names
  // have no effect.
  for (std::size_t k = 0; k < precipitates.size(); ++k) {
    const std::string name = precipitates[k].GetName();
    for (std::size_t t = firstSelection; t < tokens.size(); ++t) {
      if (tokens[t] == name) selection[k] = true;
    }
  }
}

void Output::DefinePlotDistributionOutputs(std::vector<std::string> const& tokens,
                                           std::vector<Precipitate> const& precipitates, std::size_t line) {
  plotDistributionPeriod = IntegerValue("plot_distrib", tokens[2], line);
  // The schedule takes the step number modulo this period.
  if (plotDistributionPeriod < 1)
    error.Fatal("Incorrect value for plot_distrib (must be >0)" + AtLine(line, Quoted(tokens[2])));
  DefinePlotSelection(tokens, 3, precipitates, precipitatesToPlotDistribution);
}

void Output::DefinePlotThermoOutputs(std::vector<std::string> const& tokens,
                                     std::vector<Precipitate> const& precipitates, std::size_t line) {
  plotThermoPeriod = IntegerValue("plot_thermo", tokens[2], line);
  if (plotThermoPeriod < 1)
    error.Fatal("Incorrect value for plot_thermo (must be >0)" + AtLine(line, Quoted(tokens[2])));
  DefinePlotSelection(tokens, 3, precipitates, precipitatesToPlotThermo);
}

void Output::DefinePlotFinalOutputs(std::vector<std::string> const& tokens,
                                    std::vector<Precipitate> const& precipitates) {
  // The selection starts at token 2 because a plot_final line has no period token.
  DefinePlotSelection(tokens, 2, precipitates, precipitatesToPlotFinal);
}

void Output::SetOutputPrecision(double const& value) {
  if (!OutputPrecisionInRange(value)) error.Fatal(outputPrecisionRefusal);
  // The value is truncated toward zero, so 15.9 gives 15 digits; the range check above guarantees
  // the result fits an int.
  outputPrecision = static_cast<int>(value);
}

bool Output::OutputPrecisionInRange(double value) {
  // Written so that a NaN fails too; a precision below 1 would make the
  // class filter threshold 10^-precision meaningless.
  return value >= 1.0 && value < static_cast<double>(INT_MAX) + 1.0;
}

void Output::SetHeavyOuputs(bool heavy) { heavyOuputs = heavy; }

void Output::SetDistributionWriting(bool write) { distributionWriting = write; }

void Output::SetActivationOfMechanicalOutputs(bool active) { activationOfMechanicalOutputs = active; }

void Output::SetMechanicalModelWritting(int model) { mechanicalModelWritting = model; }

int Output::StreamPrecision() const {
  // The exact decimal value of a double has at most 767 significant digits,
  // and %g drops trailing zeros, so any precision from here on prints alike.
  const int fullDoubleDigits = 800;
  // For example, a precision of 100000 reaches the stream as 800, and the numbers print the same.
  return outputPrecision < fullDoubleDigits ? outputPrecision : fullDoubleDigits;
}

std::string Output::ThermoFileNameOfNode(std::size_t nodeIndex) const {
  // For node 3 with the default base name, this gives resultsThermo_3.dat.
  return thermoFileName + "_" + std::to_string(nodeIndex) + ".dat";
}

std::string Output::DistributionFileNameOfNode(Precipitate const& precipitate, std::size_t nodeIndex) const {
  // The phase name follows the base name with no separator, so a phase X on node 2 writes to
  // distributionX_2.dat.
  return distributionFileName + precipitate.GetName() + "_" + std::to_string(nodeIndex) + ".dat";
}

std::vector<std::string> Output::ResultFileNames(std::vector<Precipitate> const& precipitates,
                                                 std::size_t nodeIndex) const {
  std::vector<std::string> names{ThermoFileNameOfNode(nodeIndex)};
  if (activationOfMechanicalOutputs) {
    // This name must stay the same as the one the mechanical writer opens, because this list
    // reports the node's result files.
    names.push_back(thermoFileName + "Mechanic_" + std::to_string(nodeIndex) + ".dat");
  }
  if (distributionWriting) {
    for (Precipitate const& precipitate : precipitates) {
      names.push_back(DistributionFileNameOfNode(precipitate, nodeIndex));
    }
  }
  return names;
}

std::string Output::HardeningFileName(Mechanical const& mechanical, std::size_t nodeIndex) {
  return mechanical.GetNameExtensionHardeningFile()[0] + "_node" + std::to_string(nodeIndex) + ".dat";
}

void Output::OpenResultFile(std::ofstream& file, std::string const& fileName, bool append) const {
  // errno then tells the system's reason of a failure from here to the close.
  errno = 0;
  // A truncating open starts the file afresh for its header; later rows and blocks open it with
  // app mode so they are added at the end.
  file.open(fileName, std::ios::out | (append ? std::ios::app : std::ios::trunc));
  if (!file.is_open()) error.UnableToOpen(fileName, errno);
  file.precision(StreamPrecision());
  // Only truncating opens are recorded, and each name only once, so rewriting a header does not
  // list the file twice.
  if (!append && std::find(startedFiles.begin(), startedFiles.end(), fileName) == startedFiles.end())
    startedFiles.push_back(fileName);
}

void Output::CloseResultFile(std::ofstream& file, std::string const& fileName) const {
  // A full disk shows here at the latest, when the last of the text is
  // handed to the system.
  file.close();
  // The stream's error flags persist, so a write that failed earlier also shows here. errno holds
  // whatever the system last set since OpenResultFile cleared it.
  if (file.fail()) error.UnableToWrite(fileName, errno);
}
