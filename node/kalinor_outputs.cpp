#include <iostream>

#include "node/kalinor.h"
#include "node/keyword_reader.h"

void Kalinor::InitializeOutputsData(std::string const& dataFile) {
  KeywordReader reader(input, error, dataFile, notVerbose);

  std::vector<std::vector<std::string>> lines = reader.Lines("savethermodynamics", false);
  if (lines.size() > 1) error.Fatal("More than one savethermodynamics command");
  if (lines[0].size() != 3) error.Fatal("incorrect number of arguments for savethermodynamics.");
  output.DefineThermoOutputs(lines[0]);
  if (!notVerbose) std::cout << "Saving thermodynamics options: OK" << std::endl;

  lines = reader.Lines("savedistribution", false);
  if (lines.size() > 1) error.Fatal("More than one savedistribution command");
  if (lines[0].size() != 3) error.Fatal("incorrect number of arguments for savedistribution.");
  output.DefineDistributionOutputs(lines[0]);
  if (!notVerbose) std::cout << "Saving distributions options: OK" << std::endl;

  lines = reader.Lines("plot_distrib");
  if (lines.size() > 1) error.Fatal("More than one plot_distrib command");
  if (lines.size() == 1) {
    if (lines[0].size() < 4) error.Fatal("incorrect number of arguments for plot_distrib.");
    output.SetNodeToPlotDistrib(lines[0][1]);
    output.DefinePlotDistributionOutputs(lines[0], precipitates);
    if (!notVerbose) std::cout << "Plot distribution options: OK" << std::endl;
  }

  lines = reader.Lines("plot_thermo");
  if (lines.size() > 1) error.Fatal("More than one plot_thermo command");
  if (lines.size() == 1) {
    if (lines[0].size() < 4) error.Fatal("incorrect number of arguments for plot_thermo.");
    output.SetNodeToPlotThermo(lines[0][1]);
    output.DefinePlotThermoOutputs(lines[0], precipitates);
    if (!notVerbose) std::cout << "Plot thermodynamics options: OK" << std::endl;
  }

  lines = reader.Lines("plot_final");
  if (lines.size() > 1) error.Fatal("More than one plot_final command");
  if (lines.size() == 1) {
    if (lines[0].size() < 3) error.Fatal("incorrect number of arguments for plot_final.");
    output.SetNodeToPlotFinal(lines[0][1]);
    output.DefinePlotFinalOutputs(lines[0], precipitates);
    if (!notVerbose) std::cout << "Plot final output options: OK" << std::endl;
  }

  reader.SingleValue({"outputPrecision", "outputPrecision", "outputPrecision"}, ToDouble,
                     ValueRule(), [this](double v) { output.SetOutputPrecision(v); });

  lines = reader.Lines("heavyOuputs");
  if (lines.size() > 1) error.Fatal("'heavyOuputs' defined twice.");
  if (lines.size() == 1) {
    if (lines[0].size() > 1) error.Fatal("heavyOuputs don't need arguments");
    output.SetHeavyOuputs(true);
    if (!notVerbose) std::cout << "heavyOuputs changed to 'true'" << std::endl;
  }
}
