// Connected nodes run through the binary: nodes that are copies of one node
// have no gradient, so connecting them changes nothing but the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

TEST(ConnectedNodes, IdenticalNodesWriteTheRowsOfUnconnectedNodes) {
  ScopedTempDir dir;
  std::string const nodes = "nodes 3\nnode 0 0 0 0 1e-9\nnode 1 1e-3 0 0 1e-9\nnode 2 2e-3 0 0 1e-9\n";
  std::string const profile = "0 623 1e3 623";
  ASSERT_EQ(e2e::runData(e2e::alscData(profile, "", nodes)).exitStatus, 0);
  std::vector<std::vector<std::vector<double>>> separate;
  for (int i = 0; i < 3; ++i) {
    separate.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3));
  }

  auto const result = e2e::runData(e2e::alscData(profile, "connect 0 1 1e-6\nconnect 2 1 1e-6\n", nodes));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const console = e2e::splitLines(result.console);
  std::size_t line = 0;
  while (line < console.size() && console[line] != "2 connections") ++line;
  ASSERT_LT(line + 2, console.size());
  EXPECT_EQ(console[line + 1], "Connection 0 in NodeKalinor: OK");
  EXPECT_EQ(console[line + 2], "Connection 1 in NodeKalinor: OK");
  EXPECT_EQ(result.console.find("Computation ended"), std::string::npos);
  EXPECT_EQ(console[console.size() - 2].compare(0, 12, "Time steps: "), 0);

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3);
    // All but the forced final row, which only the node-by-node loop writes.
    ASSERT_GT(separate[i].size(), 10u);
    EXPECT_EQ(rows, std::vector<std::vector<double>>(separate[i].begin(), separate[i].end() - 1));
  }
}

}  // namespace
