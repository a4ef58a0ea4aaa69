/*
 * These tests cover the matrix line: its default values, how DefineMatrix reads the name, lattice
 * parameter, atomic volume and molar mass, and which values it refuses. A refusal ends the
 * process, so those cases run in a child process and check its exit status, console output and
 * log.log. The other tests cover SetAtomicVolumeSS, which takes the C, N and H fractions of an
 * element list out of the base atomic volume. They also cover the vatSS switch that freezes that
 * value, and copy assignment.
 */
#include "alloy/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

namespace {

using Tokens = std::vector<std::string>;

// An element-list entry with given nominal and solid-solution fractions.
Element entry(const std::string& name, double nominal, double solidSolution) {
  // Only the two fractions set below matter to these tests; the element line itself is fixed.
  Element e({"element", name, "1", "10", "0", "0"}, 0);
  e.SetContentAtFrac(nominal);
  e.SetSolidSolContent(solidSolution);
  return e;
}

// The atomic volume stays a string so that each case compares the parsed double exactly; the other
// values are fixed at iron-like numbers.
Matrix definedMatrix(const std::string& name, const std::string& atomicVolume) {
  Matrix m;
  m.DefineMatrix({"matrix", name, "2.86e-10", atomicVolume, "55.85"});
  return m;
}

}  // namespace

TEST(Matrix, ConstructorGivesAnEmptyMatrixOfUnitVolume) {
  Matrix m;
  EXPECT_EQ(m.GetName(), "");
  EXPECT_EQ(m.GetLatticeParameter(), 0.0);
  EXPECT_EQ(m.GetAtomicVolume(), 0.0);
  EXPECT_EQ(m.GetMolarMass(), 0.0);
  EXPECT_EQ(m.GetAtomicVolumeSS(), 0.0);
  // The node volume defaults to 1 while every other quantity defaults to 0.
  EXPECT_EQ(m.GetVolumeNode(), 1.0);
}

TEST(MatrixLine, AcceptedLayoutsStoreTheirValues) {
  struct Case {
    const char* label;
    Tokens tokens;
    double latticeParameter, atomicVolume, molarMass;
  };
  // 4.9e-324 is the smallest positive double, so the positivity checks are strict "> 0"
  // comparisons. A molar mass of 0 is accepted, unlike a zero lattice parameter or atomic volume.
  const Case cases[] = {
      {"aluminium", {"matrix", "Al", "4.05e-10", "1.66e-29", "27"}, 4.05e-10, 1.66e-29, 27},
      {"smallest positive values and a zero molar mass pass", {"matrix", "Fe", "4.9e-324", "4.9e-324", "0"},
       4.9e-324, 4.9e-324, 0},
      {"tokens after the molar mass are not read", {"matrix", "Cu", "3.6e-10", "1.18e-29", "63.5", "-1"},
       3.6e-10, 1.18e-29, 63.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Matrix m;
    m.DefineMatrix(c.tokens);
    EXPECT_EQ(m.GetName(), c.tokens[1]);
    EXPECT_EQ(m.GetLatticeParameter(), c.latticeParameter);
    EXPECT_EQ(m.GetAtomicVolume(), c.atomicVolume);
    // With no element list applied yet, the solid-solution atomic volume starts equal to the
    // atomic volume.
    EXPECT_EQ(m.GetAtomicVolumeSS(), c.atomicVolume);
    EXPECT_EQ(m.GetMolarMass(), c.molarMass);
  }
}

TEST(MatrixLine, RefusalsAreFatalWithTheirMessage) {
  struct Case {
    const char* label;
    Tokens tokens;
    std::string message;
  };
  // The last case has both a bad atomic volume and a bad molar mass, and only the atomic volume is
  // reported. This fixes the check order: lattice parameter, then atomic volume, then molar mass.
  const Case cases[] = {
      {"negative lattice parameter", {"matrix", "Al", "-4.05e-10", "1.66e-29", "27"},
       "Invalid lattice parameter for the matrix"},
      {"trailing text", {"matrix", "Al", "12abc", "1.66e-29", "27"},
       "Incorrect value for matrix: '12abc' is not a number"},
      {"decimal comma", {"matrix", "Al", "4.05e-10", "1,6484e-29", "27"},
       "Incorrect value for matrix: '1,6484e-29' is not a number"},
      {"nan", {"matrix", "Al", "4.05e-10", "1.66e-29", "nan"},
       "Incorrect value for matrix: 'nan' is not a finite number"},
      {"negative atomic volume", {"matrix", "Al", "4.05e-10", "-1.66e-29", "27"}, "Invalid atomic volume for the matrix"},
      // Nucleation divides by a^4 and by the atomic volume; a missing token
      // reads 0.
      {"zero lattice parameter", {"matrix", "Al", "0", "1.66e-29", "27"},
       "Invalid lattice parameter for the matrix (matrix line: lattice parameter = 0; it must be > 0 m)"},
      {"zero atomic volume", {"matrix", "Al", "4.05e-10", "0", "27"},
       "Invalid atomic volume for the matrix (matrix line: atomic volume = 0; it must be > 0 m3)"},
      {"missing tokens", {"matrix", "Ti"},
       "Invalid lattice parameter for the matrix (matrix line: lattice parameter = 0; it must be > 0 m)"},
      {"negative molar mass", {"matrix", "Al", "4.05e-10", "1.66e-29", "-27"}, "Invalid molar mass for the matrix"},
      {"atomic volume reported before molar mass", {"matrix", "Al", "4.05e-10", "-1", "-27"},
       "Invalid atomic volume for the matrix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own directory so that log.log holds exactly one case's message.
    ScopedTempDir dir;
    auto result = runInChild([&] {
      Matrix m;
      m.DefineMatrix(c.tokens);
    });
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console, "FATAL ERROR: " + c.message + "\n");
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + c.message + "\n");
  }
}

TEST(Matrix, InterstitialCorrectionOfTheSolidSolutionAtomicVolume) {
  const double V = 1.2e-29;
  struct Case {
    const char* label;
    std::vector<Element> list;  // the last entry is the matrix entry
    bool useNominal;
    double expected;            // hand value of atomicVolumeSS
  };
  // "c", "Cr" and "Nb" are not matched, and a carbon entry in the last position is ignored, so
  // both of those cases leave V unchanged.
  const Case cases[] = {
      {"carbon, nominal", {entry("C", 0.01, 0.002), entry("Mn", 0.02, 0.02), entry("Fe", 0.97, 0.978)}, true,
       0.99 * V},
      {"carbon, solid solution", {entry("C", 0.01, 0.002), entry("Mn", 0.02, 0.02), entry("Fe", 0.97, 0.978)},
       false, 0.998 * V},
      {"C, N and H add up", {entry("C", 0.01, 0), entry("N", 0.02, 0), entry("H", 0.005, 0), entry("Fe", 0.965, 0)},
       true, 0.965 * V},
      {"names are whole and case-sensitive", {entry("c", 0.1, 0), entry("Cr", 0.1, 0), entry("Nb", 0.1, 0),
                                              entry("Fe", 0.7, 0)}, true, V},
      {"the matrix entry never counts", {entry("Mn", 0.01, 0), entry("C", 0.99, 0.99)}, true, V},
      {"empty list", {}, true, V},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Matrix m = definedMatrix("Fe", "1.2e-29");
    m.SetAtomicVolumeSS(c.list, c.useNominal);
    // (1 - s) V with s a sum of up to three fractions: a few ulps.
    EXPECT_NEAR(m.GetAtomicVolumeSS(), c.expected, 1e-15 * V);
    // Only the solid-solution value changes; the base atomic volume stays as parsed.
    EXPECT_EQ(m.GetAtomicVolume(), V);
  }
}

TEST(Matrix, InterstitialCorrectionDoesNotAccumulate) {
  std::vector<Element> list = {entry("C", 0.01, 0.004), entry("Fe", 0.99, 0.996)};
  Matrix m = definedMatrix("Fe", "1.2e-29");
  m.SetAtomicVolumeSS(list, true);
  const double first = m.GetAtomicVolumeSS();
  // Each call starts again from the base atomic volume, so repeating a call gives the same value
  // rather than compounding 0.99 * 0.99.
  m.SetAtomicVolumeSS(list, true);
  EXPECT_EQ(m.GetAtomicVolumeSS(), first);
  // Switching to the solid-solution contents starts again from atomicVolume.
  m.SetAtomicVolumeSS(list, false);
  EXPECT_NEAR(m.GetAtomicVolumeSS(), 0.996 * 1.2e-29, 1e-15 * 1.2e-29);  // one product, one rounding
}

TEST(Matrix, NoVatSSFreezesTheSolidSolutionAtomicVolume) {
  std::vector<Element> list = {entry("C", 0.05, 0.05), entry("Fe", 0.95, 0.95)};
  Matrix m = definedMatrix("Fe", "1.2e-29");
  // With the switch off, SetAtomicVolumeSS leaves the stored value unchanged whatever the list or
  // fraction choice.
  m.setVatSSbool(false);
  m.SetAtomicVolumeSS(list, true);
  m.SetAtomicVolumeSS(list, false);
  EXPECT_EQ(m.GetAtomicVolumeSS(), 1.2e-29);
  // SetAtomicVolume leaves the solid-solution value alone.
  m.SetAtomicVolume(2e-29);
  EXPECT_EQ(m.GetAtomicVolumeSS(), 1.2e-29);
  m.setVatSSbool(true);
  // Once the switch is back on, the correction uses the new base 2e-29, giving 0.95 * 2e-29.
  m.SetAtomicVolumeSS(list, true);
  EXPECT_NEAR(m.GetAtomicVolumeSS(), 0.95 * 2e-29, 1e-15 * 2e-29);  // one product, one rounding
}

TEST(Matrix, CopiesCarryEveryMember) {
  Matrix m = definedMatrix("Fe", "1.2e-29");
  m.SetVolumeNode(3.5e-9);
  m.setVatSSbool(false);
  Matrix copy;
  // Assigns into a default-constructed matrix, so every member checked below must come from the
  // source.
  copy = m;
  EXPECT_EQ(copy.GetName(), "Fe");
  EXPECT_EQ(copy.GetLatticeParameter(), 2.86e-10);
  EXPECT_EQ(copy.GetMolarMass(), 55.85);
  EXPECT_EQ(copy.GetVolumeNode(), 3.5e-9);
  std::vector<Element> list = {entry("C", 0.05, 0.05), entry("Fe", 0.95, 0.95)};
  copy.SetAtomicVolumeSS(list, true);
  EXPECT_EQ(copy.GetAtomicVolumeSS(), 1.2e-29);  // the vatSS switch came along
}
