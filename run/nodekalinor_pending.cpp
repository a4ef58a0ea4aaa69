// Run-level options whose subsystem (node properties) is not available yet.
// A data file that asks for them is refused rather than run with part of it
// ignored.
#include "run/nodekalinor.h"

void NodeKalinor::RefuseUnavailable(std::string const& dataFile, std::string const& keyword) {
  std::vector<std::vector<std::string>> lines;
  input.LinesStartingWithKeyword(dataFile, keyword, lines, true);
  if (!lines.empty()) error.Fatal("Keyword '" + keyword + "' is not available yet");
}

void NodeKalinor::InitializeNodeProperties(std::string const& dataFile) {
  RefuseUnavailable(dataFile, "nodeProperty");
}
