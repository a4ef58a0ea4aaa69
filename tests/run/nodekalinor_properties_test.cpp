// nodeProperty lines applied in process: what each node holds afterwards,
// and which nodes have their initial state set up again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanical/mechanical_test_access.h"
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

// Strength model 6 with Voce hardening (model 4) over load.txt; young and
// poisson tables of two and one pairs.
std::string const kMechanics =
    "mechanicModel 6\nSSconstant Sc MPa_Wpct 20\ngrainSize 5e-5 0 10 4e4\n"
    "young 300 7e10 600 6e10\npoisson 300 0.33\ndislocations 1e12 0.3 0.5\n"
    "cristalloConstant 1e7 3.06 2.86e-10 cfc\nprecipitateConstants Al3Sc 2e-9 regular 1.7e11 0.25 0 10 1 0\n"
    "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\n";

TEST_F(NodeProperties, MechanicalOverridesChangeOnlyTheCoveredNodes) {
  testsupport::writeFile("load.txt", "time eps\n0 0\n50 0.005\n100 0.01\n");
  testsupport::writeFile("curveB.dat", "time strain\n0 0\n40 0.02\n80 0.05\n100 0.08\n");
  Build(kMechanics + "nodeProperty 2 3 strainLoad curveB .dat\n"
                     "nodeProperty 1 1 parametersForHardening 8e7 20\n"
                     "nodeProperty 3 3 young 300 7.5e10\n"
                     "nodeProperty 0 1 poisson 300 0.32 600 0.36\n");
  using Access = MechanicalTestAccess;
  // What each node's hardening curve is made of: strain loading (file stem,
  // points, last strain), Voce saturation and rate, and the elastic moduli
  // at 450 K, midway between the table points.
  struct Expected {
    std::string stem;
    std::size_t points;
    double lastStrain;
    double saturation;
    double rate;
    double young;
    double poisson;
  };
  std::vector<Expected> const expected = {
      {"load", 3, 0.01, 6e7, 15, 6.5e10, 0.34},  {"load", 3, 0.01, 8e7, 20, 6.5e10, 0.34},
      {"curveB", 4, 0.08, 6e7, 15, 6.5e10, 0.33}, {"curveB", 4, 0.08, 6e7, 15, 7.5e10, 0.33},
      {"load", 3, 0.01, 6e7, 15, 6.5e10, 0.33},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    Mechanical& mechanical = run->nodes[i].mechanical;
    EXPECT_EQ(mechanical.GetNameExtensionHardeningFile()[0], expected[i].stem);
    ASSERT_EQ(mechanical.GetNumberOfMechanicalTime(), expected[i].points);
    EXPECT_EQ(mechanical.GetStrainWithIndex(expected[i].points - 1), expected[i].lastStrain);
    EXPECT_EQ(Access::voceSaturation(mechanical), expected[i].saturation);
    EXPECT_EQ(Access::voceRate(mechanical), expected[i].rate);
    mechanical.SetTemperature(450.0);
    // Linear interpolation: a few roundings of the moduli.
    EXPECT_NEAR(mechanical.GetYoung(), expected[i].young, 1e-15 * expected[i].young);
    EXPECT_NEAR(mechanical.GetPoisson(), expected[i].poisson, 1e-15);
  }
  // Every covered node is set up again; node 4 is not covered.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(run->nodes[i].time, 0.0);
  EXPECT_EQ(run->nodes[4].time, -1.0);
}

}  // namespace
