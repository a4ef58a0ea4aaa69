// Node placement, copies, and the initial thermodynamic state and first
// time step under both time-step modes.

#include <gtest/gtest.h>

#include "node_test_fixture.h"

using namespace nodetest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string Phases(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += "precipitate P" + std::to_string(i) + " 1.7293e-29 0.12 4250 2.0 sphere homogeneous Sc 1 Al 3\n";
  return lines;
}

TEST_F(NodeTest, SetVolumeReachesEveryPhaseAndTheMatrix) {
  Kalinor node;
  Build(node, kBase + Phases(2));
  ASSERT_EQ(node.precipitates.size(), 3u);
  node.setVolume(2.5e-9);
  EXPECT_EQ(node.getVolume(), 2.5e-9);
  EXPECT_EQ(node.matrix.GetVolumeNode(), 2.5e-9);
  for (Precipitate const& phase : node.precipitates) EXPECT_EQ(phase.GetVolumeNode(), 2.5e-9);
}

TEST_F(NodeTest, SetVolumeWithoutPhasesStillReachesTheMatrix) {
  Kalinor node;
  Build(node, kBase + "noPrecipitation\n");
  node.setVolume(4.0);
  EXPECT_EQ(node.getVolume(), 4.0);
  EXPECT_EQ(node.matrix.GetVolumeNode(), 4.0);
}

TEST(KalinorPlacement, SettersStoreWithoutChecks) {
  Kalinor node;
  node.setNodeIndex(7);
  node.setXPos(-1.5);
  node.setYPos(2e-3);
  node.setZPos(0.25);
  EXPECT_EQ(node.nodeIndex, 7u);
  EXPECT_EQ(node.xPos, -1.5);
  EXPECT_EQ(node.yPos, 2e-3);
  EXPECT_EQ(node.zPos, 0.25);
}

TEST_F(NodeTest, CopyIsIndependentAndCarriesTheSettings) {
  writeFile("a.dat", "R 1e-9 2e-9\nt 1e20 2e20\nt 0\n");
  Kalinor source;
  Build(source, kBase + "initialDistrib Al3Sc a.dat\noutputPrecision 9\nincreaseDT 1.3\n");
  Kalinor copy = source;
  copy.precipitates[0].DefineInitialDistribution({5e-9}, {1e21});
  copy.elements[0].SetSolidSolContent(0.5);
  copy.setVolume(3.0);
  EXPECT_EQ(source.precipitates[0].GetNumberOfClass(), 2u);
  EXPECT_EQ(PrecipitateTestAccess::radius(source.precipitates[0]), (std::vector<double>{1e-9, 2e-9}));
  EXPECT_NE(source.elements[0].GetSolidSolContent(), 0.5);
  EXPECT_EQ(source.matrix.GetVolumeNode(), 1.0);
  EXPECT_EQ(copy.output.GetOutputPrecision(), 9);
  EXPECT_EQ(copy.increaseDT, 1.3);

  Kalinor assigned;
  assigned = source;
  EXPECT_EQ(assigned.precipitates[0].GetNumberOfClass(), 2u);
  EXPECT_EQ(assigned.output.GetOutputPrecision(), 9);
}

TEST_F(NodeTest, Mode3StartsAtTheFirstTimeWithInitialDTAndPrintsNothing) {
  Kalinor node;
  std::string const console =
      Build(node, Without("temperatureProfile") + "temperatureProfile 0 473 3600 473\nnotVerbose\n");
  EXPECT_EQ(node.time, 0.0);
  EXPECT_EQ(node.timeStep, 1e-6);
  EXPECT_EQ(node.temperatureTimeIndex, 1u);
  EXPECT_EQ(console, "");
}

TEST_F(NodeTest, Mode1StartsAtATenThousandthOfTheFirstTimeWithTheRadiusCriterion) {
  Kalinor node;
  std::string const console = Build(node, Without("temperatureProfile") +
                                              "temperatureProfile 10 623 100 623\ntimeStepManagement 1\n"
                                              "criterion solContent\nnotVerbose\n");
  EXPECT_EQ(node.time, 10.0);
  EXPECT_EQ(node.timeStep, 10.0 / 10000.0);
  EXPECT_EQ(node.criterion, 1);
  EXPECT_EQ(node.criterionValues.size(), 1u);
  // The echo names the criterion the run uses; both set-up calls of the
  // atomic volume print, even under notVerbose.
  EXPECT_EQ(console,
            "criterion is:Rstar\n"
            "If time step management is not 3 then VatSS=VatM\n"
            "If time step management is not 3 then VatSS=VatM\n");
}

TEST_F(NodeTest, InitialDTEqualToTheFirstIntervalIsAccepted) {
  Kalinor node;
  Build(node, Without("temperatureProfile") + "temperatureProfile 10 623 11 623 100 623\ninitialDT 1\n");
  EXPECT_EQ(node.timeStep, 1.0);
  EXPECT_EQ(node.time, 10.0);
}

TEST_F(NodeTest, OnePointProfileIsRefusedWhenTheFirstStepIsSetUp) {
  // The reader wants two points, so the profile is shortened afterwards.
  Kalinor node;
  Build(node, kBase);
  node.temperature.DefineTemperature({"temperatureProfile", "5", "623"});
  testsupport::ProcessResult const result = testsupport::runInChild([&node] { node.InitializeThermodynamicData(); });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(Contains(result.console, "FATAL ERROR: Time index out of range\n"));
}

TEST_F(NodeTest, RadiusCriterionStoresOneZeroRadiusPerPhase) {
  writeFile("a.dat", "R 1e-9\nt 1e20\nt 0\n");
  Kalinor node;
  Build(node, kBase + Phases(1) + "initialDistrib Al3Sc a.dat P0 a.dat\n");
  // The surface energy is taken up at the first nucleation only, so every
  // critical radius computed at set-up is 0, with or without classes.
  EXPECT_EQ(node.criterionValues, (std::vector<double>{0.0, 0.0}));
}

TEST_F(NodeTest, ContentCriterionStoresEveryEntryMatrixLast) {
  Kalinor node;
  Build(node, "matrix Al 4.05e-10 1.66e-29 27\nelement Mg 0.5 24.3 1e-4 1.3e5\nelement Si 0.5 28.1 2e-4 1.3e5\n"
              "precipitate B 1.7e-29 0.1 100 1 sphere homogeneous Mg 1 Si 1\n"
              "temperatureProfile 0 453 3600 453\nsavethermodynamics th 10\nsavedistribution di 10\n"
              "criterion solContent\n");
  ASSERT_EQ(node.criterionValues.size(), 3u);
  // Without classes each solid-solution content is the nominal fraction,
  // e.g. (0.5/24.3) / (0.5/24.3 + 0.5/28.1 + 99/27) for Mg.
  double const sum = 0.5 / 24.3 + 0.5 / 28.1 + 99.0 / 27.0;
  EXPECT_DOUBLE_EQ(node.criterionValues[0], (0.5 / 24.3) / sum);
  EXPECT_DOUBLE_EQ(node.criterionValues[1], (0.5 / 28.1) / sum);
  EXPECT_DOUBLE_EQ(node.criterionValues[2], (99.0 / 27.0) / sum);
}

// Fe-0.1 wt% C with Fe3C classes of 1 nm, 1e23 per m3 (volume fraction
// f = 4 pi / 3 1e-27 1e23). Carbon is interstitial: the first mass balance
// runs with VatSS = (1 - X0) Vat from the nominal fraction X0, and the stored
// VatSS is then (1 - Xss) Vat from the solid-solution fraction
// Xss = (X0 - r f / 4) / (1 - r f), r = VatSS / 1e-29. Under mode 1 the
// matrix keeps VatSS = Vat.
TEST_F(NodeTest, SolidSolutionAtomicVolumeComesFromTheSolidSolutionAfterTheFirstBalance) {
  writeFile("fe3c.dat", "R 1e-9\nt 1e23\nt 0\n");
  std::string const steel =
      "matrix Fe 2.87e-10 1.18e-29 55.845\nelement C 0.1 12.011 2e-6 8e4\n"
      "precipitate Fe3C 1e-29 0.2 100 1 sphere homogeneous C 1 Fe 3\n"
      "savethermodynamics th 10\nsavedistribution di 10\ninitialDistrib Fe3C fe3c.dat\nnotVerbose\n";
  // X0 = (0.1/12.011) / (0.1/12.011 + 99.9/55.845), computed by hand.
  double const solid = 0.004511804304218406;
  double const vatSS = 1.1746760709210223e-29;
  // Relative 1e-12: the hand values carry 16 digits, the code rounds along
  // another order of operations.
  Kalinor mode3;
  Build(mode3, steel + "temperatureProfile 0 700 100 700\n");
  EXPECT_NEAR(mode3.elements[0].GetSolidSolContent(), solid, solid * 1e-12);
  EXPECT_NEAR(mode3.matrix.GetAtomicVolumeSS(), vatSS, vatSS * 1e-12);

  testsupport::ScopedTempDir local;
  writeFile("fe3c.dat", "R 1e-9\nt 1e23\nt 0\n");
  Kalinor mode1;
  std::string const console =
      Build(mode1, steel + "temperatureProfile 10 700 100 700\ntimeStepManagement 1\n");
  EXPECT_EQ(mode1.matrix.GetAtomicVolumeSS(), 1.18e-29);
  EXPECT_EQ(console,
            "If time step management is not 3 then VatSS=VatM\n"
            "If time step management is not 3 then VatSS=VatM\n");
}

TEST_F(NodeTest, SettingUpTheStateTwiceGivesTheSameValues) {
  writeFile("a.dat", "R 1e-9 2e-9\nt 1e22 5e21\nt 0\n");
  Kalinor node;
  Build(node, kBase + "initialDistrib Al3Sc a.dat\ncriterion solContent\n");
  std::vector<double> const criterion = node.criterionValues;
  double const content = node.elements[0].GetSolidSolContent();
  node.time = 50.0;
  node.timeStep = 3.0;
  node.temperatureTimeIndex = 2;
  node.InitializeThermodynamicData();
  EXPECT_EQ(node.criterionValues, criterion);
  EXPECT_EQ(node.elements[0].GetSolidSolContent(), content);
  EXPECT_EQ(node.time, 0.0);
  EXPECT_EQ(node.timeStep, 1e-6);
  EXPECT_EQ(node.temperatureTimeIndex, 1u);
}

}  // namespace
