/*
 * Checks how Precipitate::DefinePrecipitate reads one tokenized precipitate line against a fixed
 * Nb, N, Fe element list. Each accepted layout is compared field by field. The comparison includes
 * the tokens left in the caller's vector, which show that the dormant flag, the third coefficient,
 * the shape numbers and the heterogeneous numbers are removed while the keywords and chemistry
 * pairs stay. Each refused line runs in a child process inside a temporary directory. It must exit
 * with status 1 and write the same fatal message to the console and to log.log.
 * PrecipitateTestAccess reads the members that no getter returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

// Reads the members that only the line sets and no accessor returns.
struct PrecipitateTestAccess {
  static double meanSurfaceEnergy(Precipitate const& p) { return p.meanSurfaceEnergy; }
  static int nucleationTypeIndex(Precipitate const& p) { return p.nucleationTypeIndex; }
  static std::string nucleationType(Precipitate const& p) { return p.nucleationType; }
  static std::array<double, 7> shapeCoefficients(Precipitate const& p) {
    return p.shapeCoefficients;
  }
  static std::vector<double> chemistry(Precipitate const& p) { return p.chemistry; }
  static std::vector<double> atomicFraction(Precipitate const& p) { return p.atomicFraction; }
};

namespace {

using Tokens = std::vector<std::string>;
using Access = PrecipitateTestAccess;

// The node's element list: Nb, N, then the matrix entry Fe.
std::vector<Element> NbNFe() {
  // Each Element takes the tokens of an element line and its index. The index order Nb 0, N 1, Fe
  // 2 is the order that the expected chemistry and fraction vectors below follow.
  return {Element({"element", "Nb", "0.05", "92.9", "1e-4", "2e5"}, 0),
          Element({"element", "N", "0.01", "14", "1e-6", "1e5"}, 1),
          Element({"element", "Fe", "99.94", "55.8", "1e-4", "2.5e5"}, 2)};
}

// Splits on single spaces only. The appended space flushes the last word, and a run of spaces
// yields no empty token, so the trailing space in plain adds nothing; for example "a  b" gives
// {"a", "b"}.
Tokens Split(std::string const& line) {
  Tokens tokens;
  std::string word;
  for (char c : line + " ") {
    if (c == ' ') {
      if (!word.empty()) tokens.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return tokens;
}

// One accepted line and every value DefinePrecipitate must store from it. The left tokens are also
// indexed at 6 and 7 to get the expected shape and nucleation words.
struct AcceptedLine {
  const char* label;
  std::string line;
  std::string left;  // the caller's tokens after the call
  bool dormant;
  // The cases expect C to be 0 on every line without a third coefficient; the dormant case gives
  // 20 and the hexadecimal case gives 16.
  double atomicVolume, surfaceEnergy, A, B, C;
  // The cases pair each shape with an index: sphere 1, rod 2, cylinder 3, cylinderFunction 4,
  // RodFunction 6.
  int shapeIndex;
  // 1.0 for sphere. Otherwise it is the number after rod or cylinder, the first of the seven
  // cylinderFunction numbers, or the second of the two RodFunction numbers.
  double aspectRatio;
  // 1 for homogeneous, 2 for heterogeneous.
  int nucleationTypeIndex;
  // Homogeneous lines are expected to store a coefficient of 1 and 0 sites.
  double heteroNucleation, heteroSites;
  std::vector<double> chemistry;  // Nb, N, Fe
};

}  // namespace

TEST(PrecipitateLine, AcceptedLayoutsStoreTheirValues) {
  // Holds the name P, the atomic volume, the mean surface energy and two solubility coefficients;
  // each case appends the rest after the trailing space.
  const std::string plain = "precipitate P 1e-29 0.3 800 3.5 ";
  // In the later-pair case, Nb 3 is overwritten by Nb 1, so the chemistry is {1, 1, 0}, the sum is
  // 2 and the fractions are 0.5, 0.5 and 0.
  const AcceptedLine cases[] = {
      {"sphere, homogeneous", plain + "sphere homogeneous Nb 1 N 1",
       plain + "sphere homogeneous Nb 1 N 1", false, 1e-29, 0.3, 800, 3.5, 0, 1, 1.0, 1, 1.0, 0,
       {1, 1, 0}},
      {"dormant, third coefficient, rod, heterogeneous",
       "precipitate P dormant 1e-29 0.3 800 3.5 20 rod 4 heterogeneous 0.5 1e20 Nb 1 N 1",
       plain + "rod heterogeneous Nb 1 N 1", true, 1e-29, 0.3, 800, 3.5, 20, 2, 4.0, 2, 0.5, 1e20,
       {1, 1, 0}},
      {"cylinder, matrix in the chemistry", plain + "cylinder 5 homogeneous Nb 2 Fe 1",
       plain + "cylinder homogeneous Nb 2 Fe 1", false, 1e-29, 0.3, 800, 3.5, 0, 3, 5.0, 1, 1.0, 0,
       {2, 0, 1}},
      {"cylinderFunction takes seven numbers",
       plain + "cylinderFunction 10 1e8 2 3e8 4 1e-9 5e-9 homogeneous Nb 1 N 1",
       plain + "cylinderFunction homogeneous Nb 1 N 1", false, 1e-29, 0.3, 800, 3.5, 0, 4, 10.0, 1,
       1.0, 0, {1, 1, 0}},
      {"RodFunction takes two numbers", plain + "RodFunction 1e7 8 homogeneous Nb 1 N 1",
       plain + "RodFunction homogeneous Nb 1 N 1", false, 1e-29, 0.3, 800, 3.5, 0, 6, 8.0, 1, 1.0,
       0, {1, 1, 0}},
      {"heterogeneous site density 0 passes", plain + "sphere heterogeneous 1e-300 0 N 1",
       plain + "sphere heterogeneous N 1", false, 1e-29, 0.3, 800, 3.5, 0, 1, 1.0, 2, 1e-300, 0.0,
       {0, 1, 0}},
      {"heterogeneous coefficient 1 passes", plain + "sphere heterogeneous 1 5e22 N 1",
       plain + "sphere heterogeneous N 1", false, 1e-29, 0.3, 800, 3.5, 0, 1, 1.0, 2, 1.0, 5e22,
       {0, 1, 0}},
      {"later pair of an element wins, smallest volume and zero energy pass",
       "precipitate P 4.9e-324 0 800 3.5 sphere homogeneous Nb 3 N 1 Nb 1",
       "precipitate P 4.9e-324 0 800 3.5 sphere homogeneous Nb 3 N 1 Nb 1", false, 4.9e-324, 0, 800,
       3.5, 0, 1, 1.0, 1, 1.0, 0, {1, 1, 0}},
      // A stoichiometry of 0 beside a solute stands for an element left out,
      // wherever it stands, and also for the matrix (Fe).
      {"zero beside a solute", plain + "sphere homogeneous Nb 1 N 0", plain + "sphere homogeneous Nb 1 N 0",
       false, 1e-29, 0.3, 800, 3.5, 0, 1, 1.0, 1, 1.0, 0, {1, 0, 0}},
      {"zero replaced by a later pair", plain + "sphere homogeneous Nb 0 Nb 1 Fe 0",
       plain + "sphere homogeneous Nb 0 Nb 1 Fe 0", false, 1e-29, 0.3, 800, 3.5, 0, 1, 1.0, 1, 1.0, 0,
       {1, 0, 0}},
      {"hexadecimal third coefficient", plain + "0x10 sphere homogeneous Nb 1",
       plain + "sphere homogeneous Nb 1", false, 1e-29, 0.3, 800, 3.5, 16, 1, 1.0, 1, 1.0, 0,
       {1, 0, 0}},
  };
  for (const AcceptedLine& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh Precipitate, since DefinePrecipitate writes into the object it is
    // called on.
    Precipitate p(NbNFe());
    Tokens tokens = Split(c.line);
    p.DefinePrecipitate(tokens);
    // The optional numbers must be erased from the caller's vector, while the words and chemistry
    // pairs remain in their order.
    EXPECT_EQ(tokens, Split(c.left));
    EXPECT_EQ(p.GetName(), "P");
    EXPECT_EQ(p.IsDormant(), c.dormant);
    EXPECT_EQ(p.GetAtomicVolume(), c.atomicVolume);
    EXPECT_EQ(Access::meanSurfaceEnergy(p), c.surfaceEnergy);
    EXPECT_EQ(p.GetSurfaceEnergy(), 0.0);  // set by the first nucleation only
    EXPECT_EQ(p.GetSolProdA(), c.A);
    EXPECT_EQ(p.GetSolProdB(), c.B);
    EXPECT_EQ(p.GetSolProdC(), c.C);
    EXPECT_EQ(p.GetShapeIndex(), c.shapeIndex);
    // Because every optional number is gone from the left tokens, index 6 is always the shape word
    // and index 7 the nucleation word.
    EXPECT_EQ(p.GetShape(), Split(c.left)[6]);
    EXPECT_EQ(p.GetAspectRatio(), c.aspectRatio);
    EXPECT_EQ(Access::nucleationTypeIndex(p), c.nucleationTypeIndex);
    EXPECT_EQ(Access::nucleationType(p), Split(c.left)[7]);
    EXPECT_EQ(p.GetHeteroNucleation(), c.heteroNucleation);
    EXPECT_EQ(p.GetHeteroSites(), c.heteroSites);
    EXPECT_EQ(Access::chemistry(p), c.chemistry);
    // Atoms per molecule is the plain sum of stoichiometries; {2, 0, 1} gives 3 and fractions 2/3,
    // 0, 1/3. Exact equality is expected because the same doubles are divided.
    double sum = c.chemistry[0] + c.chemistry[1] + c.chemistry[2];
    EXPECT_EQ(p.GetAtomsPerMolecule(), sum);
    std::vector<double> fractions = Access::atomicFraction(p);
    // ASSERT ends the case before a short vector could be indexed by the loop below.
    ASSERT_EQ(fractions.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fractions[i], c.chemistry[i] / sum);
  }
}

// The seven cylinderFunction numbers land in shapeCoefficients in line order, while the two
// RodFunction numbers go to slots 0 and 2.
TEST(PrecipitateLine, ShapeNumbersGoToTheirCoefficients) {
  Precipitate cylinder(NbNFe());
  Tokens tokens = Split("precipitate C 1e-29 0.3 800 3.5 cylinderFunction 10 1e8 2 3e8 4 1e-9 5e-9 "
                        "homogeneous Nb 1");
  cylinder.DefinePrecipitate(tokens);
  const std::array<double, 7> expected = {10, 1e8, 2, 3e8, 4, 1e-9, 5e-9};
  EXPECT_EQ(Access::shapeCoefficients(cylinder), expected);

  Precipitate rod(NbNFe());
  // The same vector is reused, since the first call left it shortened.
  tokens = Split("precipitate R 1e-29 0.3 800 3.5 RodFunction 1e7 8 homogeneous Nb 1");
  rod.DefinePrecipitate(tokens);
  EXPECT_EQ(Access::shapeCoefficients(rod)[0], 1e7);
  EXPECT_EQ(Access::shapeCoefficients(rod)[2], 8.0);
}

TEST(PrecipitateLine, RefusalsEndTheRunWithTheirMessage) {
  struct Refused {
    std::string line;
    std::string message;
  };
  const std::string plain = "precipitate P 1e-29 0.3 800 3.5 ";
  const std::string tooShort = "Insufficient number of arguments for precipitate P";
  // Builds the full message, which names the pair or pairs exactly as they are written on the
  // line.
  auto noSolute = [](std::string const& pair) {
    return "Invalid chemistry for precipitate: P (precipitate line: " + pair +
           " leaves the phase without a solute; at least one element other than the matrix needs a "
           "stoichiometry > 0)";
  };
  // A negative volume and a zero volume give different messages; only the zero case adds the
  // bracketed explanation.
  const Refused cases[] = {
      {"precipitate P -1e-29 0.3 800 3.5 sphere homogeneous Nb 1",
       "Invalid atomic volume for precipitate: P"},
      // The growth divides by it.
      {"precipitate P 0 0.3 800 3.5 sphere homogeneous Nb 1",
       "Invalid atomic volume for precipitate: P (precipitate line: atomic volume = 0; it must be > 0 m3)"},
      // The checks run in line order: the atomic volume before the shape.
      {"precipitate P -1 0.3 800 3.5 cube homogeneous Nb 1",
       "Invalid atomic volume for precipitate: P"},
      {"precipitate P 1e-29 -0.3 800 3.5 sphere homogeneous Nb 1",
       "Invalid surface energy for precipitate: P"},
      {plain + "TolmCylinder 2 homogeneous Nb 1", "TolmCylinder option valid only for debugging"},
      {plain + "Sphere homogeneous Nb 1",
       "Undefined shape for precipitate: Sphere, should be sphere, rod, cylinder, cylinderFunction, RodFunction"},
      {plain + "12abc sphere homogeneous Nb 1",
       "Undefined shape for precipitate: 12abc, should be sphere, rod, cylinder, cylinderFunction, RodFunction"},
      {plain + "sphere 3 homogeneous Nb 1",
       "Invalid nucleation type: 3, should be homogeneous or heterogeneous"},
      {plain + "sphere Homogeneous Nb 1",
       "Invalid nucleation type: Homogeneous, should be homogeneous or heterogeneous"},
      {plain + "sphere heterogeneous 1.5 1e20 Nb 1",
       "Invalid heterogeneous nucleation coefficient for precipitate: P"},
      {plain + "sphere heterogeneous -0.1 1e20 Nb 1",
       "Invalid heterogeneous nucleation coefficient for precipitate: P"},
      // A factor of 0 would leave no nucleation barrier at all.
      {plain + "sphere heterogeneous 0 1e24 Nb 1",
       "Invalid heterogeneous nucleation coefficient for precipitate: P"},
      {plain + "sphere heterogeneous 0.5 -1 Nb 1",
       "Invalid heterogeneous nucleation sites density for precipitate: P"},
      {plain + "sphere homogeneous Nb 1 Ti 1",
       "element Ti for precipitates not found in defined elements."},
      {plain + "sphere homogeneous nb 1", "element nb for precipitates not found in defined elements."},
      {plain + "sphere homogeneous Nb 1 N -1", "Invalid chemistry for precipitate: P"},
      // Without a positive stoichiometry the atomic fractions would be 0/0.
      {"precipitate P dormant 1e-29 0.3 800 3.5 20 sphere homogeneous",
       "Invalid chemistry for precipitate: P"},
      // Zeros that leave the phase without a solute: the first one is named.
      {plain + "sphere homogeneous Nb 0 N 0", noSolute("Nb 0")},
      {plain + "sphere homogeneous Nb 0", noSolute("Nb 0")},
      {plain + "sphere homogeneous Fe 1 N 0", noSolute("N 0")},
      {plain + "sphere homogeneous Nb 1 Nb 0", noSolute("Nb 0")},
      // The matrix alone holds no solute either: the pairs as written.
      {plain + "sphere homogeneous Fe 3", noSolute("Fe 3")},
      {plain + "sphere homogeneous Fe 3 Fe 1", noSolute("Fe 3 Fe 1")},
      // Lines that end before their layout does.
      {plain + "sphere homogeneous Nb 1 N", tooShort},
      {plain + "cylinderFunction 1 2 3", tooShort},
      {plain + "RodFunction 1e7", tooShort},
      {"precipitate P 1e-29 0.3 800 3.5 20 rod 4", tooShort},
      {plain + "sphere heterogeneous 0.5", tooShort},
      // Numbers are whole tokens, and finite.
      {"precipitate P Dormant 1e-29 0.3 800 3.5 sphere homogeneous Nb 1",
       "Incorrect value for precipitate: 'Dormant' is not a number"},
      {plain + "rod 4x homogeneous Nb 1", "Incorrect value for precipitate: '4x' is not a number"},
      {plain + "sphere homogeneous Nb 1abc", "Incorrect value for precipitate: '1abc' is not a number"},
      {plain + "inf sphere homogeneous Nb 1", "Incorrect value for precipitate: 'inf' is not a finite number"},
      {"precipitate P 1,6e-29 0.3 800 3.5 sphere homogeneous Nb 1",
       "Incorrect value for precipitate: '1,6e-29' is not a number"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case gets its own temporary directory, so the log.log read below belongs to this case
    // alone.
    ScopedTempDir dir;
    // The lambda runs in a child process, and its exit status and console output are returned, so
    // a fatal refusal does not end the test run.
    const auto result = runInChild([&] {
      Precipitate p(NbNFe());
      Tokens tokens = Split(c.line);
      p.DefinePrecipitate(tokens);
    });
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console, "FATAL ERROR: " + c.message + "\n");
    // The log file must receive exactly the line printed to the console.
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + c.message + "\n");
  }
}

TEST(PrecipitateLine, NoTokenPastTheEndIsRead) {
  // A vector that holds fewer tokens than the callers promise still ends in a
  // message, never in a read past its end.
  ScopedTempDir dir;
  const auto result = runInChild([] {
    Precipitate p(NbNFe());
    // Three tokens are far short of any layout. The name Q still appears in the message, so the
    // name is read before the count is refused.
    Tokens tokens = {"precipitate", "Q", "dormant"};
    p.DefinePrecipitate(tokens);
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: Insufficient number of arguments for precipitate Q\n");
}
