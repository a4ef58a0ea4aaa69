// Run-level options whose subsystems (mechanics-only runs, connections and
// node properties) are not available yet. A data file that asks for them is
// refused rather than run with part of it ignored.
#include "run/nodekalinor.h"

void NodeKalinor::RefuseUnavailable(std::string const& dataFile, std::string const& keyword) {
  std::vector<std::vector<std::string>> lines;
  input.LinesStartingWithKeyword(dataFile, keyword, lines, true);
  if (!lines.empty()) error.Fatal("Keyword '" + keyword + "' is not available yet");
}

void NodeKalinor::InitializeOnlyMechanicOption(std::string const& dataFile) {
  RefuseUnavailable(dataFile, "onlyMechanic");
}

void NodeKalinor::InitializeConnectivities(std::string const& dataFile) {
  RefuseUnavailable(dataFile, "connect");
}

void NodeKalinor::InitializeNodeProperties(std::string const& dataFile) {
  RefuseUnavailable(dataFile, "nodeProperty");
}

// Without connections the lock-step loop never asks for the flux test.
bool NodeKalinor::validFluxManagement(std::vector<Kalinor>&, std::vector<std::vector<Element>>&,
                                      std::vector<Matrix>&, std::vector<std::vector<Precipitate>>&,
                                      std::vector<double>&) {
  if (onlyMechanic) return true;
  error.Fatal("Keyword 'connect' is not available yet");
}
