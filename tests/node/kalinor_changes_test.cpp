// Changes of one node by name: an element (with the matrix entry rebuilt), a
// precipitate phase, a diffusion boost, and the matrix replaced from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "node_test_fixture.h"

using namespace nodetest;
using testsupport::ExpectFatal;

namespace {

using Tokens = std::vector<std::string>;

// Al-Mg-Si with one phase and settings that a new phase must not lose.
std::string const kAlMgSi =
    "matrix Al 4.04e-10 1.6484816e-29 26.982\n"
    "element Mg 0.6 24.305 1.49e-4 120000\n"
    "element Si 0.3 28.086 1.38e-4 117000\n"
    "precipitate MgSi 2.0e-29 0.1 3000 1.0 sphere homogeneous Mg 1 Si 1\n"
    "temperatureProfile 0 453 36000 453\n"
    "savethermodynamics th 10\n"
    "savedistribution di 10\n"
    "notVerbose\n";

// Same phase name as the MgSi of kAlMgSi, but with atomic volume 2.1e-29, 0.15, solubility product
// A 3100 and 1.1, so a test can tell the replacement from the built phase (2.0e-29, 0.1, 3000,
// 1.0).
std::string const kMgSiLine = "precipitate MgSi 2.1e-29 0.15 3100 1.1 sphere homogeneous Mg 1 Si 1";

// Tokenizes a line with the same Input parser the data file goes through, keeping the keyword as
// the first token, so the change methods get the token list they would get from a file.
Tokens Split(std::string const& line) {
  Tokens tokens;
  Input().Parse(line, tokens);
  return tokens;
}

// Each test gets a fresh node built from kAlMgSi in SetUp; elements hold Mg, Si and then the
// matrix entry Al, and precipitates hold MgSi.
class NodeChanges : public NodeTest {
protected:
  void SetUp() override { Build(node, kAlMgSi); }
  Kalinor node;
};

TEST_F(NodeChanges, ElementReplacedAndMatrixEntryRebuiltToSixDigits) {
  node.ChangeElement(Split("element Si 1.234567 28.0855 2e-4 118000"));
  ASSERT_EQ(node.elements.size(), 3u);
  EXPECT_EQ(node.elements[0].GetName(), "Mg");
  EXPECT_EQ(node.elements[0].GetContentWtPc(), 0.6);
  EXPECT_EQ(node.elements[1].GetName(), "Si");
  EXPECT_EQ(node.elements[1].GetContentWtPc(), 1.234567);
  EXPECT_EQ(node.elements[1].GetDiffusionD0(), 2e-4);
  EXPECT_EQ(node.elements[1].GetDiffusionQ(), 118000.0);
  // 100 - 0.6 - 1.234567 = 98.165433, which the entry holds as 98.1654.
  EXPECT_EQ(node.elements[2].GetName(), "Al");
  EXPECT_EQ(node.elements[2].GetContentWtPc(), 98.1654);
  EXPECT_EQ(node.elements[2].GetMolarMass(), 26.982);
  // The rebuilt matrix entry carries no diffusion data, so its coefficient at 453 K is zero.
  EXPECT_EQ(node.elements[2].GetDiffusionCoefficient(453.0), 0.0);

  // A line for the matrix itself is checked, then the entry is rebuilt from
  // the other entries: nothing of the line stays.
  node.ChangeElement(Split("element Al 50 27 1 1"));
  // Content and molar mass are still those rebuilt from Mg and Si (100 - 0.6 - 1.234567), not 50
  // and 27 from the line.
  EXPECT_EQ(node.elements[2].GetContentWtPc(), 98.1654);
  EXPECT_EQ(node.elements[2].GetMolarMass(), 26.982);
}

// improvedMassBalance and the inflateDiffusionCoeff factors are node settings: a replaced element
// and the rebuilt matrix entry must get them again, and the entry that was not replaced must keep
// them.
TEST_F(NodeChanges, ReplacedEntriesKeepTheMassBalanceAndInflationOfTheNode) {
  Kalinor improved;
  Build(improved, kAlMgSi + "improvedMassBalance\ninflateDiffusionCoeff Si 4\ninflateDiffusionCoeff Al 2\n");
  improved.ChangeElement(Split("element Si 0.5 28.086 1e-4 0"));
  Element const& si = improved.elements[1];
  Element const& al = improved.elements[2];
  EXPECT_FALSE(si.GetSimplifiedMassBalance());
  EXPECT_FALSE(al.GetSimplifiedMassBalance());
  EXPECT_FALSE(improved.elements[0].GetSimplifiedMassBalance());
  EXPECT_EQ(si.GetInflateDiffusionCoeff(), 4.0);
  EXPECT_EQ(al.GetInflateDiffusionCoeff(), 2.0);
  // D0 of the line, times the node's factor (Q = 0: D = D0).
  EXPECT_EQ(si.GetDiffusionCoefficient(453.0), 4e-4);

  // The fixture node was built without these lines, so the same replacement keeps the simplified
  // balance and a factor of 1.
  node.ChangeElement(Split("element Si 0.5 28.086 1e-4 0"));
  EXPECT_TRUE(node.elements[1].GetSimplifiedMassBalance());
  EXPECT_EQ(node.elements[1].GetInflateDiffusionCoeff(), 1.0);
}

TEST_F(NodeChanges, ElementRefusals) {
  // Names compare exactly.
  ExpectFatal([&] { node.ChangeElement(Split("element si 0.5 28.086 1e-4 1e5")); },
              "name of Element for current node not defined in elements list.");
  // 0.6 + 99.5 wt% leave the matrix entry a negative content.
  ExpectFatal([&] { node.ChangeElement(Split("element Si 99.5 28.086 1e-4 1e5")); },
              "Invalid content in wt% for element: Al");
  // A negative D0 is refused with the element's own name in the message.
  ExpectFatal([&] { node.ChangeElement(Split("element Si 0.5 28.086 -1e-4 1e5")); },
              "Invalid diffusion D0 for element: Si");
  ExpectFatal(
      [&] {
        // With the matrix renamed, the last entry (Al) no longer matches the matrix name, so the
        // position check refuses any element change.
        node.matrix.SetName("Fe");
        node.ChangeElement(Split("element Si 0.5 28.086 1e-4 1e5"));
      },
      "Incorrect position of the matrix in the list of elements.");
}

// The replacement is rebuilt from the line, but the settings that the data file gave the node are
// applied again: class management (lin, expected as 3), target class number, algorithm (brent,
// expected as 3), dissolution limits, unstationary nucleation and the per-phase boost.
TEST_F(NodeChanges, PrecipitateReplacedAtItsPlaceWithTheDataFileSettings) {
  Kalinor tuned;
  Build(tuned, kAlMgSi + "precipitate Other 2.0e-29 0.1 3000 1.0 sphere homogeneous Mg 2 Si 1\n"
                         "classManagementType lin\ntargetClassNumber 77\nnonLinearAlgorithm brent\n"
                         "diffusionCoefficientRatio 500\nminDissolutionLimit 3e-10\nmaxDissolutionLimit 4e-10\n"
                         "unstationnaryNucleation\nboostPrecipitateDiffusion MgSi 3\n"
                         "boostPrecipitateDiffusion Other 5\n");
  // Gives the old phase two classes, so the zero class count below shows that the replacement
  // starts without a distribution.
  tuned.precipitates[0].DefineInitialDistribution({1e-9, 2e-9}, {1e20, 1e20});

  Tokens line = Split(kMgSiLine);
  // The line goes in by non-const reference because the definition can remove tokens from it.
  tuned.ChangePrecipitate(line);
  ASSERT_EQ(tuned.precipitates.size(), 2u);
  Precipitate const& fresh = tuned.precipitates[0];
  EXPECT_EQ(fresh.GetName(), "MgSi");
  EXPECT_EQ(fresh.GetAtomicVolume(), 2.1e-29);
  EXPECT_EQ(fresh.GetSolProdA(), 3100.0);
  EXPECT_EQ(fresh.GetNumberOfClass(), 0u);
  EXPECT_EQ(PrecipitateTestAccess::classManagementType(fresh), 3.0);
  EXPECT_EQ(PrecipitateTestAccess::targetClassNumber(fresh), 77u);
  EXPECT_EQ(PrecipitateTestAccess::nonLinearAlgorithm(fresh), 3.0);
  EXPECT_EQ(PrecipitateTestAccess::diffusionCoefficientRatio(fresh), 500.0);
  EXPECT_EQ(PrecipitateTestAccess::minDissolutionLimit(fresh), 3e-10);
  EXPECT_EQ(PrecipitateTestAccess::maxDissolutionLimit(fresh), 4e-10);
  EXPECT_TRUE(PrecipitateTestAccess::unstationnaryNucleation(fresh));
  EXPECT_EQ(PrecipitateTestAccess::boost(fresh), 3.0);
  // Only the named phase is replaced; Other keeps its place and its own boost of 5.
  EXPECT_EQ(tuned.precipitates[1].GetName(), "Other");
  EXPECT_EQ(PrecipitateTestAccess::boost(tuned.precipitates[1]), 5.0);
}

// Each of the three copies of the fixture node gets the same line, with the optional tokens
// dormant and rod 8.
TEST_F(NodeChanges, EachNodeNeedsItsOwnCopyOfAPrecipitateLine) {
  Tokens line = Split("precipitate MgSi dormant 2.1e-29 0.15 3100 1.1 rod 8 homogeneous Mg 1 Si 1");
  Tokens const written = line;
  std::vector<Kalinor> nodes(3, node);
  for (Kalinor& each : nodes) {
    // A fresh copy per node: after one call on a shared vector, "dormant" is gone, so later nodes
    // would no longer see it.
    Tokens own = written;
    each.ChangePrecipitate(own);
    EXPECT_TRUE(each.precipitates[0].IsDormant());
    EXPECT_EQ(each.precipitates[0].GetAspectRatio(), 8.0);
  }
  // The definition consumes the optional tokens of the list it is given.
  node.ChangePrecipitate(line);
  EXPECT_EQ(std::count(line.begin(), line.end(), "dormant"), 0);
}

TEST_F(NodeChanges, PrecipitateAndBoostRefusals) {
  // Mg2Si is not a phase of the node, even though its line is otherwise valid.
  ExpectFatal(
      [&] {
        Tokens line = Split("precipitate Mg2Si 2.1e-29 0.15 3100 1.1 sphere homogeneous Mg 2 Si 1");
        node.ChangePrecipitate(line);
      },
      "name of Precipitate for current node not defined in precipitates list.");
  ExpectFatal(
      [&] {
        // The phase name exists, but Cu is not one of the node's elements.
        Tokens line = Split("precipitate MgSi 2.1e-29 0.15 3100 1.1 sphere homogeneous Cu 1 Si 1");
        node.ChangePrecipitate(line);
      },
      "element Cu for precipitates not found in defined elements.");
  // Phase names in a boost line compare exactly, so lower-case mgsi is not found.
  ExpectFatal([&] { node.ChangeBoostPrecipitateDiffusion(Split("boostPrecipitateDiffusion mgsi 2")); },
              "name of Precipitate in boostPrecipitateDiffusion for current node not defined in precipitates "
              "list.");
  ExpectFatal([&] { node.ChangeBoostPrecipitateDiffusion(Split("boostPrecipitateDiffusion MgSi abc")); },
              "Incorrect value for boostPrecipitateDiffusion: 'abc' is not a number");

  // A valid boost is stored on the named phase.
  node.ChangeBoostPrecipitateDiffusion(Split("boostPrecipitateDiffusion MgSi 2.5"));
  EXPECT_EQ(PrecipitateTestAccess::boost(node.precipitates[0]), 2.5);
}

// ---- Matrix replacement -----------------------------------------------------

std::string const kNewMatrix = "mg.txt";
// Mg becomes the new matrix, so the file must list the node's other elements: Si, and the old
// matrix Al as an ordinary element.
std::string const kMgMatrix = "matrix Mg 3.21e-10 2.3e-29 24.305\n";
// Contents 0.4 and 3 wt% leave 96.6 wt% for the new matrix entry.
std::string const kSiAl = "element Si 0.4 28.086 1e-4 130000\nelement Al 3 26.982 2e-4 140000\n";

TEST_F(NodeChanges, NewMatrixRebuildsElementsAndPrecipitatesFromTheFile) {
  testsupport::writeFile(kNewMatrix, "nodes 4\ntemperatureProfile 0 300 1 300\n" + kMgMatrix + kSiAl +
                                         "precipitate Mg17Al12 2e-29 0.2 2000 1 sphere homogeneous Mg 17 Al 12\n");
  // A boost set on the old phase, which must not survive the rebuild.
  node.precipitates[0].SetBoostPrecipitateDiffusion(3.0);
  // Kept to show that the solid-solution atomic volume is not taken from the new matrix line.
  double const atomicVolumeSS = node.matrix.GetAtomicVolumeSS();
  // The flag and the node bounds 2 and 5 are used only in the log warning for a file without
  // precipitation, as the next test shows.
  node.ChangeMatrixAndAssiocedElemPreci(true, kNewMatrix, 2, 5);

  EXPECT_EQ(node.matrix.GetName(), "Mg");
  EXPECT_EQ(node.matrix.GetLatticeParameter(), 3.21e-10);
  EXPECT_EQ(node.matrix.GetAtomicVolume(), 2.3e-29);
  EXPECT_EQ(node.matrix.GetMolarMass(), 24.305);
  EXPECT_EQ(node.matrix.GetAtomicVolumeSS(), atomicVolumeSS);
  ASSERT_EQ(node.elements.size(), 3u);
  EXPECT_EQ(node.elements[0].GetName(), "Si");
  EXPECT_EQ(node.elements[1].GetName(), "Al");
  EXPECT_EQ(node.elements[1].GetContentWtPc(), 3.0);
  EXPECT_EQ(node.elements[1].GetDiffusionD0(), 2e-4);
  EXPECT_EQ(node.elements[2].GetName(), "Mg");
  // 100 - 0.4 - 3 = 96.6, computed like the matrix entry of ChangeElement.
  EXPECT_EQ(node.elements[2].GetContentWtPc(), 96.6);
  EXPECT_EQ(node.elements[2].GetMolarMass(), 24.305);
  ASSERT_EQ(node.precipitates.size(), 1u);
  Precipitate const& phase = node.precipitates[0];
  EXPECT_EQ(phase.GetName(), "Mg17Al12");
  // Defined on the new list: the matrix element is last.
  EXPECT_EQ(phase.GetThisElementChemistry(2ul), 17.0);
  // The phase is defined from the file, so it has neither the boost of 3 nor the node's settings.
  EXPECT_EQ(PrecipitateTestAccess::boost(phase), 1.0);
  EXPECT_EQ(PrecipitateTestAccess::classManagementType(phase), 1.0);
  // A file with a phase line must leave no no-precipitation warning in the log.
  EXPECT_EQ(testsupport::readFile("log.log").find("No precitation"), std::string::npos);
}

// In each case the node ends with no phases and three elements. Only the first case logs a
// warning: it has a noPrecipitation line and a true flag, while the flag is false in the second
// case and there is no noPrecipitation line in the third.
TEST_F(NodeChanges, NewMatrixWithoutPrecipitation) {
  struct Case {
    std::string name;
    std::string file;
    bool report;
    std::string log;
  };
  std::vector<Case> const cases = {
      // Duplicate and short precipitate lines are not looked at.
      {"noPrecipitation first", "noPrecipitation\nprecipitate A 1\nprecipitate A 1\n" + kMgMatrix + kSiAl, true,
       "WARNING: No precitation at nodes 2 : 5\n"},
      {"noPrecipitation last", kMgMatrix + kSiAl + "precipitate A 1\nnoPrecipitation\n", false, ""},
      {"no phase line", kMgMatrix + kSiAl, true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedTempDir scratch;
    testsupport::writeFile(kNewMatrix, c.file);
    // A copy per case, so each case starts from the fixture node and not from the result of the
    // one before.
    Kalinor changed = node;
    changed.ChangeMatrixAndAssiocedElemPreci(c.report, kNewMatrix, 2, 5);
    EXPECT_TRUE(changed.precipitates.empty());
    EXPECT_EQ(changed.elements.size(), 3u);
    EXPECT_EQ(testsupport::readFile("log.log"), c.log);
  }
}

// The new matrix entry's content is a small difference of large numbers; rounding it to six digits
// makes the exact comparison hold.
TEST_F(NodeChanges, NewMatrixContentIsRoundedToSixDigits) {
  testsupport::writeFile(kNewMatrix, kMgMatrix + "element Si 0.00001 28.086 1e-4 1e5\n"
                                                 "element Al 99.99998 26.982 1e-4 1e5\n");
  node.ChangeMatrixAndAssiocedElemPreci(false, kNewMatrix, 0, 0);
  // 100 - 0.00001 - 99.99998 = 1e-5 up to rounding, written "1e-05".
  EXPECT_EQ(node.elements[2].GetContentWtPc(), 1e-05);
}

TEST_F(NodeChanges, NewMatrixRefusals) {
  struct Case {
    std::string file;
    std::string message;
  };
  std::string const q = "In file '" + kNewMatrix + "' ";
  std::string const phase = "precipitate P 2e-29 0.2 2000 1 sphere homogeneous Mg 1 Al 1\n";
  std::string const phaseQ = "precipitate Q 2e-29 0.2 2000 1 sphere homogeneous Mg 1 Al 1\n";
  // Each file breaks one rule: one matrix line with exactly four arguments, a matrix unlike the
  // current one and known to the node, the same element set with five arguments per line and no
  // duplicates or new-matrix name, contents leaving the matrix a positive share, and unique
  // precipitate names with enough arguments.
  std::vector<Case> const cases = {
      {"", "We must have 1matrix in file 'mg.txt' that redifined matrix 'Al'"},
      {kMgMatrix + kMgMatrix + kSiAl, "We must have 1matrix in file 'mg.txt' that redifined matrix 'Al'"},
      {"matrix Mg 3.21e-10 2.3e-29\n" + kSiAl, q + "matrix can have only 4arguments"},
      {"matrix Mg 3.21e-10 2.3e-29 24.305 1\n" + kSiAl, q + "matrix can have only 4arguments"},
      {"matrix Al 4.04e-10 1.6e-29 26.982\n" + kSiAl, "Our new matrix must be different as current"},
      {"matrix Cu 3.6e-10 1.2e-29 63.5\n" + kSiAl, "Our new matrix Cu in 'mg.txt' isn't defined in the initialDataBase"},
      {"matrix Mg 3.21e-10 abc 24.305\n" + kSiAl, "Incorrect value for matrix: 'abc' is not a number"},
      {kMgMatrix + "element Si 0.4 28.086 1e-4 130000\n",
       q + "we must have the same number of elements according to initial inputFile"},
      {kMgMatrix + kSiAl + "element Mg 1 24.305 1e-4 1e5\n",
       q + "we must have the same number of elements according to initial inputFile"},
      {kMgMatrix + "element Si 0.4 28.086 1e-4\nelement Al 3 26.982 2e-4 140000\n",
       q + "element 'Si' can have only 5arguments"},
      {kMgMatrix + "element\nelement Al 3 26.982 2e-4 140000\n", q + "element '' can have only 5arguments"},
      {kMgMatrix + "element Cu 0.4 63.5 1e-4 1e5\nelement Al 3 26.982 2e-4 140000\n",
       "We haven't found this corresponding element 'Cu' (compare 'input file' and 'mg.txt')"},
      {kMgMatrix + "element Al 0.4 26.982 1e-4 1e5\nelement Al 3 26.982 2e-4 140000\n",
       q + "element 'Al' defined twice"},
      {kMgMatrix + "element Si 0.4 28.086 1e-4 1e5\nelement Mg 3 24.305 2e-4 140000\n",
       q + "element 'Mg' is the new matrix"},
      {kMgMatrix + "element Si 60 28.086 1e-4 1e5\nelement Al 50 26.982 2e-4 140000\n",
       "Invalid content in wt% for element: Mg"},
      // The first line, in file order, that has a namesake.
      {kMgMatrix + kSiAl + phaseQ + phase + phase + phaseQ, q + "precipitate 'Q' defined twice"},
      {kMgMatrix + kSiAl + "precipitate\nprecipitate\n", q + "precipitate '' defined twice"},
      {kMgMatrix + kSiAl + phase + "precipitate R 2e-29 0.2 2000 1 sphere homogeneous Mg\n",
       q + "insufficient number of arguments for precipitate R"},
      {kMgMatrix + kSiAl + "precipitate\n", q + "insufficient number of arguments for precipitate "},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectFatal(
        [&] {
          // The file is rewritten inside the call, so each case reads only its own content.
          testsupport::writeFile(kNewMatrix, c.file);
          node.ChangeMatrixAndAssiocedElemPreci(false, kNewMatrix, 0, 1);
        },
        c.message);
  }
  // A file that does not exist is refused before any of its content is checked.
  ExpectFatal([&] { node.ChangeMatrixAndAssiocedElemPreci(false, "absent.txt", 0, 1); },
              "File absent.txt not found");
}

}  // namespace
