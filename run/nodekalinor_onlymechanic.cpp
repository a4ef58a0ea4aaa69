// Mechanics-only runs: the mechanical model works on size distributions that
// an earlier run saved, with no kinetics and no solute exchange.
#include "run/nodekalinor.h"

void NodeKalinor::InitializeOnlyMechanicOption(std::string const& dataFile) {
  std::vector<std::vector<std::string>> lines;
  input.LinesStartingWithKeyword(dataFile, "onlyMechanic", lines, true);
  if (lines.empty()) return;
  onlyMechanic = true;

  input.LinesStartingWithKeyword(dataFile, "savedistribution", lines, false);
  if (lines.size() > 1) error.Fatal("In 'onlyMechanicComputation' more than one savedistribution command");
  if (lines[0].size() != 3) {
    error.Fatal("In 'onlyMechanicComputation' incorrect number of arguments for savedistribution.");
  }
  std::string const baseName = lines[0][1];

  for (Kalinor& node : nodes) node.onlyMechanic = true;
  error.Warning("If you use 'onlyMechanic' precipitation and diffusion are not computed");
  if (nodes.empty() || nodes[0].precipitates.empty()) {
    error.Fatal("Incorrect number of arguments in 'onlyMechanicComputation' 0 : 0");
  }
  error.Warning("With 'onlyMechanic' no distribution file is written: the distribution files read "
                "are kept as they are.");

  // The files of node n under the names that the distribution writer gives
  // them, for the phases of node 0.
  std::vector<std::string> request;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    request.assign(1, "initialDistrib");
    for (Precipitate const& precipitate : nodes[0].precipitates) {
      std::string const name = precipitate.GetName();
      request.push_back(name);
      request.push_back(baseName + name + "_" + std::to_string(n) + ".dat");
    }
    Kalinor& node = nodes[n];
    node.LoadInitialDistrib(request);
    // The solid solution no longer holds the solute that the reloaded
    // precipitates hold.
    node.InitializeThermodynamicData();
    node.output.SetDistributionWriting(false);
  }
}
