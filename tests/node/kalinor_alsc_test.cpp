// A complete realistic data file (Al-0.2 wt% Sc with Al3Sc spheres aged at
// 623 K) builds a node whose initial state matches values computed by hand,
// with and without an initial size distribution read from a file in the
// layout of the size-distribution results.

#include <gtest/gtest.h>

#include <cmath>

#include "node_test_fixture.h"

using namespace nodetest;
using testsupport::dataPath;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Nominal atomic fractions: (0.2/44.956) / (0.2/44.956 + 99.8/26.982) for
// Sc, and the rest for the matrix entry Al (99.8 wt%, 26.982).
double const kScNominal = 1.2013343172443344e-3;
double const kAlNominal = 0.99879866568275566;
// Al atomic volume a^3/4 with a = 4.04e-10 m; no interstitial in solution.
double const kVatAl = 1.6484816e-29;
// Relative tolerance: the hand values carry 17 digits; the code takes a few
// more roundings along a different order of operations.
double const kRel = 1e-12;

void ExpectRelative(double actual, double expected) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * kRel) << "expected " << expected;
}

class AlScTest : public NodeTest {
protected:
  // The data file of the test data, with extra lines appended.
  std::string DataFile(std::string const& extra = "") {
    return readFile(dataPath("node_alsc.dat")) + extra;
  }
};

TEST_F(AlScTest, BuildsTheInitialStateWithoutDistribution) {
  Kalinor node;
  std::string const console = Build(node, DataFile());

  ASSERT_EQ(node.elements.size(), 2u);
  EXPECT_EQ(node.elements[0].GetName(), "Sc");
  EXPECT_EQ(node.elements[1].GetName(), "Al");
  EXPECT_EQ(node.elements[1].GetContentWtPc(), 99.8);
  ExpectRelative(node.elements[0].GetContentAtFrac(), kScNominal);
  ExpectRelative(node.elements[1].GetContentAtFrac(), kAlNominal);
  // Without initial classes nothing is precipitated.
  ExpectRelative(node.elements[0].GetSolidSolContent(), kScNominal);
  ExpectRelative(node.elements[1].GetSolidSolContent(), kAlNominal);
  EXPECT_EQ(node.matrix.GetAtomicVolumeSS(), kVatAl);

  EXPECT_EQ(node.time, 0.0);
  EXPECT_EQ(node.timeStep, 1e-3);  // initialDT of the file, mode 3
  EXPECT_EQ(node.temperatureTimeIndex, 1u);
  EXPECT_EQ(node.initialTime, 0.0);
  EXPECT_EQ(node.increaseDT, 1.05);
  EXPECT_EQ(node.maxCriterionIncrease, 0.05);

  // Criterion 1: the phase's surface energy is taken up at its first
  // nucleation only, so the stored initial critical radius is 0.
  ASSERT_EQ(node.criterionValues.size(), 1u);
  EXPECT_EQ(node.criterionValues[0], 0.0);
  // The supersaturation was computed at 623 K: Xsc Xal^3 / 10^(2 - 4250/623).
  ExpectRelative(node.precipitates[0].GetSolubilityFraction(), 79.41958242898284);

  Precipitate const& phase = node.precipitates[0];
  EXPECT_EQ(phase.GetNumberOfClass(), 0u);
  EXPECT_EQ(PrecipitateTestAccess::classManagementType(phase), 4.0);
  EXPECT_EQ(PrecipitateTestAccess::targetClassNumber(phase), 200u);
  EXPECT_EQ(PrecipitateTestAccess::nonLinearAlgorithm(phase), 3.0);
  EXPECT_EQ(node.output.GetOutputPrecision(), 8);
  EXPECT_EQ(node.output.GetThermoFileName(), "alsc");
  EXPECT_TRUE(Contains(console, "classManagementType changed to: distrib\n"));
  EXPECT_TRUE(Contains(console, "initialDT changed to: 1e-3\n"));
}

TEST_F(AlScTest, SolidSolutionCriterionStartsFromTheNominalFractions) {
  Kalinor node;
  Build(node, DataFile("criterion solContent\n"));
  ASSERT_EQ(node.criterionValues.size(), 2u);
  ExpectRelative(node.criterionValues[0], kScNominal);
  ExpectRelative(node.criterionValues[1], kAlNominal);
}

// The distribution file holds an earlier block of a phase without classes,
// then the last block: radii 1, 2 and 3 nm with 1e22, 5e21 and 1e21 per m3.
class AlScDistributionTest : public AlScTest {
protected:
  void SetUp() override {
    writeFile("node_alsc_al3sc.dat", readFile(dataPath("node_alsc_al3sc.dat")));
  }
  std::string const distribLine = "initialDistrib Al3Sc node_alsc_al3sc.dat\n";
};

// Volume fraction 4 pi / 3 (1e-27 1e22 + 8e-27 5e21 + 27e-27 1e21) and the
// ratio of atomic volumes 1.6484816e-29 / 1.7293e-29 of the file, through
// Xss = (X0 - r x f) / (1 - r f) with x = 1/4 for Sc and 3/4 for Al.
double const kVolumeFraction = 3.225368457685521e-4;
double const kScSolid = 1.1248143643546702e-3;
double const kAlSolid = 0.99887518563564537;

TEST_F(AlScDistributionTest, InitialClassesTakeTheirSoluteFromTheSolidSolution) {
  Kalinor node;
  std::string const console = Build(node, DataFile(distribLine + "criterion solContent\n"));
  Precipitate const& phase = node.precipitates[0];
  ASSERT_EQ(phase.GetNumberOfClass(), 3u);
  EXPECT_EQ(PrecipitateTestAccess::radius(phase), (std::vector<double>{1e-9, 2e-9, 3e-9}));
  EXPECT_EQ(PrecipitateTestAccess::number(phase), (std::vector<double>{1e22, 5e21, 1e21}));
  ExpectRelative(phase.VolumeFraction(), kVolumeFraction);
  EXPECT_TRUE(Contains(console, "Initial distribution: OK\n"));

  ExpectRelative(node.elements[0].GetContentAtFrac(), kScNominal);
  ExpectRelative(node.elements[0].GetSolidSolContent(), kScSolid);
  ExpectRelative(node.elements[1].GetSolidSolContent(), kAlSolid);
  // The phase takes Sc and Al in the ratio 1:3, so the solid solution still
  // sums to one atom per site.
  EXPECT_NEAR(node.elements[0].GetSolidSolContent() + node.elements[1].GetSolidSolContent(), 1.0, 1e-15);
  ASSERT_EQ(node.criterionValues.size(), 2u);
  ExpectRelative(node.criterionValues[0], kScSolid);
  ExpectRelative(node.criterionValues[1], kAlSolid);
  EXPECT_EQ(node.matrix.GetAtomicVolumeSS(), kVatAl);
  EXPECT_EQ(node.timeStep, 1e-3);
}

TEST_F(AlScDistributionTest, ImprovedMassBalanceUsesTheGenericForm) {
  Kalinor node;
  Build(node, DataFile(distribLine + "improvedMassBalance\n"));
  // (X0 (1 - f + r f) - x r f) / (1 - f) with the values above.
  ExpectRelative(node.elements[0].GetSolidSolContent(), 1.1248132105453738e-3);
}

TEST_F(AlScDistributionTest, DistributionThatExhaustsTheSoluteIsRefused) {
  // 2.4e21 classes of 10 nm hold more Sc than the alloy has.
  writeFile("heavy.dat", "1e-8 1e-8\n0 2.4e21\n0 0\n");
  ChildRun const run = BuildInChild(DataFile("initialDistrib Al3Sc heavy.dat\n"));
  ExpectRefused(run, "X is not >0 for first massBalance, so initialDistrib have a problem");
}

}  // namespace
