/*
 * Tests the parts of Precipitate outside line parsing: the defaults the constructor sets from an
 * element list, and the size distribution held as radius and number classes. It also covers
 * stoichiometry lookup by name and by index, copy and assignment, the unchecked setters, and the
 * radius-only ordering of PrecipitateClass. TiN() returns a precipitate already defined with Ti 1
 * and N 1 for the tests that need parsed chemistry. Failing lookups are expected to end through
 * ExpectFatal with a fixed message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "alloy/precipitateclass.h"
#include "support/test_support.h"

using testsupport::ExpectFatal;

// Reads the members that no accessor returns.
struct PrecipitateTestAccess {
  static std::vector<std::string> elementNames(Precipitate const& p) { return p.elementNames; }
  static std::vector<double> chemistry(Precipitate const& p) { return p.chemistry; }
  static std::vector<double> atomicFraction(Precipitate const& p) { return p.atomicFraction; }
  static int nucleationTypeIndex(Precipitate const& p) { return p.nucleationTypeIndex; }
  static unsigned int targetClassNumber(Precipitate const& p) { return p.targetClassNumber; }
  static double classManagementType(Precipitate const& p) { return p.classManagementType; }
  static double minDissolutionLimit(Precipitate const& p) { return p.minDissolutionLimit; }
  static double maxDissolutionLimit(Precipitate const& p) { return p.maxDissolutionLimit; }
  static double diffusionCoefficientRatio(Precipitate const& p) {
    return p.diffusionCoefficientRatio;
  }
  static double nonLinearAlgorithm(Precipitate const& p) { return p.nonLinearAlgorithm; }
  static bool classManagementAllowed(Precipitate const& p) { return p.classManagementAllowed; }
  static double boost(Precipitate const& p) { return p.boostPrecipitateDiffusion; }
};

namespace {

using Access = PrecipitateTestAccess;
using Tokens = std::vector<std::string>;

// The element list runs Ti, N, Fe in index order, and the chemistry and atomicFraction vectors
// follow that order.
std::vector<Element> TiNFe() {
  return {Element({"element", "Ti", "0.05", "47.9", "1e-4", "2e5"}, 0),
          Element({"element", "N", "0.01", "14", "1e-6", "1e5"}, 1),
          Element({"element", "Fe", "99.94", "55.8", "1e-4", "2.5e5"}, 2)};
}

// Ti 1 and N 1 give two atoms per molecule and fractions 0.5, 0.5, 0, with the matrix Fe at 0.
Precipitate TiN() {
  Precipitate p(TiNFe());
  Tokens tokens = {"precipitate", "TiN", "1e-29", "0.3", "8000", "4", "sphere", "homogeneous",
                   "Ti",          "1",   "N",     "1"};
  p.DefinePrecipitate(tokens);
  return p;
}

}  // namespace

// Before any line is read, each element's stoichiometry and fraction are zero, the shape and
// nucleation indexes are both 1, and the numerical settings hold the defaults checked below.
TEST(Precipitate, ConstructionFollowsTheElementList) {
  Precipitate p(TiNFe());
  EXPECT_EQ(Access::elementNames(p), (std::vector<std::string>{"Ti", "N", "Fe"}));
  EXPECT_EQ(Access::chemistry(p), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(Access::atomicFraction(p), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(p.GetNumberOfClass(), 0u);
  EXPECT_EQ(p.GetShapeIndex(), 1);
  EXPECT_EQ(Access::nucleationTypeIndex(p), 1);
  EXPECT_EQ(p.GetAspectRatio(), 0.0);
  EXPECT_EQ(Access::targetClassNumber(p), 500u);
  EXPECT_EQ(Access::classManagementType(p), 1.0);
  EXPECT_EQ(Access::minDissolutionLimit(p), 1e-10);
  EXPECT_EQ(Access::maxDissolutionLimit(p), 2e-10);
  EXPECT_EQ(Access::diffusionCoefficientRatio(p), 10000.0);
  EXPECT_EQ(Access::nonLinearAlgorithm(p), 1.0);
  EXPECT_FALSE(Access::classManagementAllowed(p));
  EXPECT_FALSE(p.IsDormant());
  EXPECT_EQ(p.GetVolumeNode(), 1.0);
  EXPECT_EQ(Access::boost(p), 1.0);
  EXPECT_EQ(p.GetRStar(), 0.0);
}

TEST(Precipitate, EmptyDistributionReadsZero) {
  Precipitate p(TiNFe());
  p.DefineInitialDistribution({}, {});
  EXPECT_EQ(p.GetNumberOfClass(), 0u);
  EXPECT_EQ(p.TotalNumberOfPrecipitates(), 0.0);
  // Index 0 reads 0 even when there are no classes, and GetRadius reads 0 even at index 7, while
  // GetNumber refuses index 1.
  EXPECT_EQ(p.GetNumber(0), 0.0);
  EXPECT_EQ(p.GetRadius(0), 0.0);
  EXPECT_EQ(p.GetRadius(7), 0.0);
  ExpectFatal([&] { p.GetNumber(1); }, "Index is larger than size of Number vector");
}

TEST(Precipitate, DistributionIsReplacedAndRead) {
  Precipitate p(TiNFe());
  p.DefineInitialDistribution({9e-9, 1e-9}, {5, 6});
  // The second call replaces the first call's two classes rather than adding to them. Radii keep
  // the order given, not sorted, and the total is 1e20 + 2e20 + 4e20 = 7e20.
  p.DefineInitialDistribution({3e-9, 1e-9, 2e-9}, {1e20, 2e20, 4e20});
  ASSERT_EQ(p.GetNumberOfClass(), 3u);
  EXPECT_EQ(p.GetRadius(0), 3e-9);
  EXPECT_EQ(p.GetRadius(2), 2e-9);
  EXPECT_EQ(p.GetNumber(2), 4e20);
  EXPECT_EQ(p.TotalNumberOfPrecipitates(), 7e20);
  // An index equal to the class count is already refused.
  ExpectFatal([&] { p.GetNumber(3); }, "Index is larger than size of Number vector");
  ExpectFatal([&] { p.GetNumber(4); }, "Index is larger than size of Number vector");
}

TEST(Precipitate, StoichiometryByNameAndIndex) {
  Precipitate p = TiN();
  EXPECT_EQ(p.GetThisElementChemistry(std::string("N")), 1.0);
  EXPECT_EQ(p.GetThisElementChemistry(std::string("Fe")), 0.0);
  // The integer overload reads by element index, so 0 is Ti and 2 is the matrix Fe.
  EXPECT_EQ(p.GetThisElementChemistry(0ul), 1.0);
  EXPECT_EQ(p.GetThisElementChemistry(2ul), 0.0);
  EXPECT_EQ(p.GetAtomsPerMolecule(), 2.0);
  EXPECT_EQ(Access::atomicFraction(p), (std::vector<double>{0.5, 0.5, 0}));

  p.SetThisElementChemistry("N", 3);
  EXPECT_EQ(p.GetThisElementChemistry(std::string("N")), 3.0);
  // The setter leaves the derived quantities alone.
  EXPECT_EQ(p.GetAtomsPerMolecule(), 2.0);
  EXPECT_EQ(Access::atomicFraction(p), (std::vector<double>{0.5, 0.5, 0}));

  ExpectFatal([&] { p.GetThisElementChemistry(std::string("Nb")); },
              "element unfound in element list.");
  // Name lookup is case sensitive, so "n" does not match N.
  ExpectFatal([&] { p.SetThisElementChemistry("n", 1); }, "element unfound in element list.");
  // Index 3 is one past the last of three elements.
  ExpectFatal([&] { p.GetThisElementChemistry(3ul); },
              "Element exceeds the maximum number of elements.");
}

TEST(Precipitate, CopyIsIndependent) {
  Precipitate original = TiN();
  original.DefineInitialDistribution({1e-9}, {1e20});
  double type = 3.0;
  original.SetClassManagementType(type);

  // Copy construction must give an object whose later changes leave the original's classes,
  // settings, stoichiometry and name untouched.
  Precipitate copy = original;
  copy.DefineInitialDistribution({2e-9, 3e-9}, {5e20, 6e20});
  double other = 5.0;
  copy.SetClassManagementType(other);
  copy.SetThisElementChemistry("Ti", 4);
  copy.SetName("copy");

  EXPECT_EQ(original.GetNumberOfClass(), 1u);
  EXPECT_EQ(original.GetRadius(0), 1e-9);
  EXPECT_EQ(original.GetNumber(0), 1e20);
  EXPECT_EQ(Access::classManagementType(original), 3.0);
  EXPECT_EQ(original.GetThisElementChemistry(std::string("Ti")), 1.0);
  EXPECT_EQ(original.GetName(), "TiN");

  Precipitate assigned(TiNFe());
  // Assignment replaces the freshly constructed state wholesale, including the two classes and the
  // name.
  assigned = copy;
  EXPECT_EQ(assigned.GetNumberOfClass(), 2u);
  EXPECT_EQ(assigned.GetName(), "copy");
  EXPECT_EQ(Access::classManagementType(assigned), 5.0);
}

// No setter checks its value: a class target of 0, negative limits and volume, and shape index 9
// are all stored as given.
TEST(Precipitate, SettersStoreWithoutCheck) {
  Precipitate p(TiNFe());
  double algorithm = 7;
  p.SetNonLinearAlgorithm(algorithm);
  p.SetTargetClassNumber(0);
  p.SetMinDissolutionLimit(-1);
  p.SetMaxDissolutionLimit(-2);
  p.SetDiffusionCoefficientRatio(0.5);
  p.SetBoostPrecipitateDiffusion(3);
  p.SetVolumeNode(-4);
  p.SetShapeIndex(9);
  p.SetAspectRatio(-1);
  EXPECT_EQ(Access::nonLinearAlgorithm(p), 7.0);
  EXPECT_EQ(Access::targetClassNumber(p), 0u);
  EXPECT_EQ(Access::minDissolutionLimit(p), -1.0);
  EXPECT_EQ(Access::maxDissolutionLimit(p), -2.0);
  EXPECT_EQ(Access::diffusionCoefficientRatio(p), 0.5);
  EXPECT_EQ(Access::boost(p), 3.0);
  EXPECT_EQ(p.GetVolumeNode(), -4.0);
  EXPECT_EQ(p.GetShapeIndex(), 9);
  EXPECT_EQ(p.GetAspectRatio(), -1.0);
}

TEST(PrecipitateClass, OrdersByRadiusOnly) {
  // twin shares small's radius, so neither is less than the other even though their numbers
  // differ.
  const PrecipitateClass small(1e-9, 5e20), large(2e-9, 1e18), twin(1e-9, 1e10);
  EXPECT_TRUE(small < large);
  EXPECT_FALSE(large < small);
  EXPECT_FALSE(small < twin);
  EXPECT_FALSE(twin < small);

  std::vector<PrecipitateClass> classes = {large, small, PrecipitateClass(1.5e-9, 3)};
  // std::sort compares with operator<, so the order follows radius alone; with no equal radii here
  // the result is fully determined.
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ(classes[0].radius, 1e-9);
  EXPECT_EQ(classes[0].number, 5e20);
  EXPECT_EQ(classes[1].radius, 1.5e-9);
  EXPECT_EQ(classes[2].number, 1e18);
}
