// nodeProperty lines applied in process: what each node holds afterwards,
// and which nodes have their initial state set up again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "node/node_test_fixture.h"
#include "run/nodekalinor.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

std::string const kFiveNodes =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.2 44.96 5.31e-4 164000\n"
    "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
    "temperatureProfile 0 623 100 623\n"
    "savethermodynamics resultsThermo 1\n"
    "savedistribution distribution 20\n"
    "nodes 5\nnode 0 0 0 0 1\nnode 1 1 0 0 1\nnode 2 2 0 0 1\nnode 3 3 0 0 1\nnode 4 4 0 0 1\n";

class NodeProperties : public testing::Test {
protected:
  // The run up to its node properties; every node's clock is then marked
  // (-1 s) so that a node set up again shows it.
  void Build(std::string const& lines) {
    testsupport::writeFile("data", kFiveNodes + lines);
    run = std::make_unique<NodeKalinor>();
    testing::internal::CaptureStdout();
    run->Kalinor::Initialize("data");
    run->InitializeNumberOfNodes("data");
    run->InitializeNodes("data", false);
    run->InitializeConnectivities("data");
    for (Kalinor& node : run->nodes) {
      node.time = -1.0;
      node.timeStep = -1.0;
    }
    run->InitializeNodeProperties("data");
    testing::internal::GetCapturedStdout();
  }

  ScopedTempDir dir;
  std::unique_ptr<NodeKalinor> run;
};

TEST_F(NodeProperties, OnlyTheCoveredNodesAreChangedAndSetUpAgain) {
  Build("nodeProperty 0 0 element Sc 0.3 44.96 5.31e-4 164000\n"
        "nodeProperty 1 1 boostPrecipitateDiffusion Al3Sc 2\n"
        "nodeProperty 3 3 temperatureProfile 10 600 100 600\n"
        "nodeProperty 4 4 noPrecipitation\n");
  std::vector<Kalinor> const& nodes = run->nodes;
  // Set up again from each node's own profile, with the first step.
  std::vector<double> const times = {0.0, 0.0, -1.0, 10.0, 0.0};
  std::vector<double> const steps = {1e-6, 1e-6, -1.0, 1e-6, 1e-6};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i].time, times[i]);
    EXPECT_EQ(nodes[i].timeStep, steps[i]);
  }
  // Nominal fractions from wt%: 0.3 wt% Sc in node 0 only.
  auto fraction = [](double sc) { return (sc / 44.96) / (sc / 44.96 + (100.0 - sc) / 26.98); };
  EXPECT_NEAR(nodes[0].elements[0].GetContentAtFrac(), fraction(0.3), 1e-15);
  EXPECT_EQ(nodes[0].elements[1].GetContentWtPc(), 99.7);
  for (std::size_t i = 1; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].elements[0].GetContentWtPc(), 0.2);
  EXPECT_EQ(PrecipitateTestAccess::boost(nodes[1].precipitates[0]), 2.0);
  EXPECT_EQ(PrecipitateTestAccess::boost(nodes[2].precipitates[0]), 1.0);
  EXPECT_EQ(nodes[3].initialTime, 10.0);
  EXPECT_EQ(nodes[3].temperature.GetTemperature(50.0), 600.0);
  EXPECT_EQ(nodes[2].temperature.GetTemperature(50.0), 623.0);
  EXPECT_FALSE(nodes[4].precipitation);
  EXPECT_TRUE(nodes[4].precipitates.empty());
  EXPECT_TRUE(nodes[3].precipitation);
  // The base node is the reference and stays as read.
  EXPECT_EQ(run->Kalinor::elements[0].GetContentWtPc(), 0.2);
  EXPECT_EQ(run->Kalinor::precipitates.size(), 1u);
}

TEST_F(NodeProperties, WithoutLinesNoNodeIsTouched) {
  Build("");
  for (Kalinor const& node : run->nodes) EXPECT_EQ(node.time, -1.0);
}

}  // namespace
