// Mechanics-only runs: the mechanical model works on size distributions that
// an earlier run saved, with no kinetics and no solute exchange.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "run/nodekalinor.h"

void NodeKalinor::InitializeOnlyMechanicOption(std::string const& dataFile) {
  std::vector<std::vector<std::string>> lines;
  input.LinesStartingWithKeyword(dataFile, "onlyMechanic", lines, true);
  if (lines.empty()) return;
  onlyMechanic = true;

  std::vector<std::size_t> numbers;
  input.LinesStartingWithKeyword(dataFile, "savedistribution", lines, numbers, false);
  if (lines.size() > 1) error.Fatal("In 'onlyMechanicComputation' more than one savedistribution command");
  if (lines[0].size() != 3) {
    error.Fatal("In 'onlyMechanicComputation' incorrect number of arguments for savedistribution." +
                AtLine(numbers[0]));
  }
  std::string const baseName = lines[0][1];

  for (Kalinor& node : nodes) node.onlyMechanic = true;
  error.Warning("If you use 'onlyMechanic' precipitation and diffusion are not computed");
  if (nodes.empty() || nodes[0].precipitates.empty()) {
    error.Fatal("Incorrect number of arguments in 'onlyMechanicComputation' 0 : 0");
  }
  error.Warning("With 'onlyMechanic' no distribution file is written: the distribution files read "
                "are kept as they are.");

  // A block of another time than the end of the profile gives the strength
  // of another microstructure than the one the earlier run ended with.
  std::string offEndFile;
  double offEndTime = 0.0;
  double offEndProfileEnd = 0.0;
  std::size_t otherOffEndFiles = 0;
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
    std::vector<std::string> const blockTimes = node.LoadInitialDistrib(request);
    double const end = node.temperature.GetTotalTime();
    // Times are written with the result precision.
    int const digits = std::min(node.output.GetOutputPrecision(), std::numeric_limits<double>::digits10);
    double const tolerance = std::max(std::pow(10.0, 1 - digits) * std::fabs(end),
                                      std::numeric_limits<double>::epsilon());
    // Under timeStepManagement 1 the last step of a run ends past the last
    // profile point.
    bool const endsPastEnd = node.timeStepManagement == 1;
    for (std::size_t p = 0; p < node.precipitates.size(); ++p) {
      std::string const fileName =
          baseName + node.precipitates[p].GetName() + "_" + std::to_string(n) + ".dat";
      double time = 0.0;
      if (!ReadFiniteNumber(blockTimes[p], time)) continue;
      if (std::fabs(time - end) <= tolerance || (endsPastEnd && time > end)) continue;
      if (!offEndFile.empty()) {
        ++otherOffEndFiles;
        continue;
      }
      offEndFile = fileName;
      offEndTime = time;
      offEndProfileEnd = end;
    }
    // The solid solution no longer holds the solute that the reloaded
    // precipitates hold.
    node.InitializeThermodynamicData();
    node.output.SetDistributionWriting(false);
  }
  if (!offEndFile.empty()) {
    std::ostringstream message;
    message << "The distribution read from " << offEndFile << " is the one at " << offEndTime
            << " s, not at the end of the temperature profile (" << offEndProfileEnd
            << " s): the strength computed is that of another microstructure.";
    if (otherOffEndFiles > 0) message << " Other files read at another time: " << otherOffEndFiles << ".";
    error.WarningOnConsole(message.str());
  }
}
