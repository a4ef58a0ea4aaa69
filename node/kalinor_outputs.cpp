/*
 * Reads the output section of a node's data file and hands each setting to the Output object. The
 * two save lines for thermodynamics and distributions come first, then the three plot lines
 * through one table, then the output precision and the heavy-outputs switch. Each line is checked
 * for repetition and token count before Output sees it, and each refusal goes through error.Fatal,
 * naming the line where one is known.
 */
#include <functional>
#include <iostream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

void Kalinor::InitializeOutputsData(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);

  // Token 0 is the keyword, so three tokens are the keyword and two arguments; a second
  // savethermodynamics line is fatal before its tokens are looked at.
  std::vector<std::vector<std::string>> lines = reader.Lines("savethermodynamics", false);
  if (lines.size() > 1) error.Fatal("More than one savethermodynamics command");
  if (lines[0].size() != 3)
    error.Fatal("incorrect number of arguments for savethermodynamics." + AtLine(reader.LineNumber(0)));
  output.DefineThermoOutputs(lines[0], reader.LineNumber(0));
  if (!notVerbose) std::cout << "Saving thermodynamics options: OK" << '\n';

  lines = reader.Lines("savedistribution", false);
  if (lines.size() > 1) error.Fatal("More than one savedistribution command");
  if (lines[0].size() != 3)
    error.Fatal("incorrect number of arguments for savedistribution." + AtLine(reader.LineNumber(0)));
  output.DefineDistributionOutputs(lines[0], reader.LineNumber(0));
  if (!notVerbose) std::cout << "Saving distributions options: OK" << '\n';

  // The three plot lines share one layout: node number, then the selection.
  // Only the two with a period test a range; every refusal names the line.
  using Tokens = std::vector<std::string>;
  struct PlotLine {
    char const* keyword;
    std::size_t minimumTokens;
    // Each entry calls its own Output member through this pointer with token 1, the node number,
    // before the selection is defined.
    void (Output::*setNode)(std::string const&, std::size_t line);
    // A std::function lets the three defines share one field, although plot_final's define takes
    // no line number; its lambda drops that number.
    std::function<void(Tokens const&, std::size_t line)> define;
    char const* confirmation;
  };
  PlotLine const plotLines[] = {
      {"plot_distrib", 4, &Output::SetNodeToPlotDistrib,
       [this](Tokens const& tokens, std::size_t line) {
         output.DefinePlotDistributionOutputs(tokens, precipitates, line);
       },
       "Plot distribution options: OK"},
      {"plot_thermo", 4, &Output::SetNodeToPlotThermo,
       [this](Tokens const& tokens, std::size_t line) { output.DefinePlotThermoOutputs(tokens, precipitates, line); },
       "Plot thermodynamics options: OK"},
      {"plot_final", 3, &Output::SetNodeToPlotFinal,
       [this](Tokens const& tokens, std::size_t) { output.DefinePlotFinalOutputs(tokens, precipitates); },
       "Plot final output options: OK"},
  };
  for (PlotLine const& plot : plotLines) {
    // A plot line may be absent: an empty result skips the entry.
    lines = reader.Lines(plot.keyword);
    if (lines.size() > 1) error.Fatal(std::string("More than one ") + plot.keyword + " command");
    if (lines.size() == 1) {
      if (lines[0].size() < plot.minimumTokens)
        error.Fatal(std::string("incorrect number of arguments for ") + plot.keyword + "." +
                    AtLine(reader.LineNumber(0)));
      (output.*plot.setNode)(lines[0][1], reader.LineNumber(0));
      // The define gets all tokens, keyword included, and reads precipitates as they stand at this
      // call.
      plot.define(lines[0], reader.LineNumber(0));
      if (!notVerbose) std::cout << plot.confirmation << '\n';
    }
  }

  // The range of SetOutputPrecision, tested here first so that the refusal
  // names the line.
  ValueRule precisionRule;
  // The argument text is ignored; only the converted number is tested.
  precisionRule.accept = [](double v, std::string const&) { return Output::OutputPrecisionInRange(v); };
  precisionRule.refusal = Output::outputPrecisionRefusal;
  reader.SingleValue({"outputPrecision", "outputPrecision", "outputPrecision"}, ToDouble, precisionRule,
                     [this](double v) { output.SetOutputPrecision(v); });

  lines = reader.Lines("heavyOuputs");
  if (lines.size() > 1) error.Fatal("'heavyOuputs' defined twice.");
  if (lines.size() == 1) {
    // The keyword alone turns the switch on; any further token is fatal.
    if (lines[0].size() > 1) error.Fatal("heavyOuputs don't need arguments" + AtLine(reader.LineNumber(0)));
    output.SetHeavyOuputs(true);
    if (!notVerbose) std::cout << "heavyOuputs changed to 'true'" << '\n';
  }
}

// Lists the result files of this node: Output's files for its phases, then the hardening file when
// both flags hold.
std::vector<std::string> Kalinor::ResultFileNames() const {
  std::vector<std::string> names = output.ResultFileNames(precipitates, nodeIndex);
  // As WriteMechanicalHardeningResults decides.
  if (mechanicModel && hardeningComputation) names.push_back(Output::HardeningFileName(mechanical, nodeIndex));
  return names;
}
