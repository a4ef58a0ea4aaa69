// Class management: the dispatch, the sort by radius, and the two schemes
// that work on the list in its stored order (old splits wide gaps,
// oldWithLess also merges narrow ones).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"
#include "class_fixture.h"

struct PrecipitateTestAccess {
  static std::vector<double> const& radius(Precipitate const& p) { return p.radius; }
  static std::vector<double> const& number(Precipitate const& p) { return p.number; }
  static void setClassManagementAllowed(Precipitate& p, bool value) { p.classManagementAllowed = value; }
};

namespace {

using classfixture::LoadRealistic;

using Access = PrecipitateTestAccess;

constexpr double nm = 1e-9;
constexpr double kEpsilon = 2.220446049250313e-16;

// A sphere phase (the default shape) holding the given classes.
Precipitate MakePhase(std::vector<double> const& radius, std::vector<double> const& number,
                      unsigned int target, double code = 1.0) {
  Precipitate p{std::vector<Element>{}};
  p.DefineInitialDistribution(radius, number);
  p.SetTargetClassNumber(target);
  p.SetClassManagementType(code);
  return p;
}

std::vector<double> Scaled(std::vector<double> values, double factor) {
  for (double& v : values) v *= factor;
  return values;
}

// Results go through a handful of sums and products of nm-sized values;
// 1e-13 relative leaves room for that rounding and nothing more.
void ExpectNear(std::vector<double> const& actual, std::vector<double> const& expected,
                double relative = 1e-13) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], relative * std::fabs(expected[i])) << "class " << i;
}

void ExpectConsistent(Precipitate const& p) {
  ASSERT_EQ(Access::radius(p).size(), p.GetNumberOfClass());
  ASSERT_EQ(Access::number(p).size(), p.GetNumberOfClass());
  for (std::size_t i = 0; i < p.GetNumberOfClass(); ++i) {
    EXPECT_TRUE(std::isfinite(Access::radius(p)[i])) << "class " << i;
    EXPECT_TRUE(std::isfinite(Access::number(p)[i])) << "class " << i;
    EXPECT_GE(Access::number(p)[i], 0.0) << "class " << i;
  }
}

// ---- Dispatch ----

TEST(ClassManagementDispatch, DoesNothingWhileNotAllowedEvenForAnInvalidCode) {
  Precipitate p = MakePhase({1 * nm, 3 * nm, 4 * nm}, {1e20, 1e20, 1e20}, 4, 7.0);
  p.ClassManagement();
  EXPECT_EQ(Access::radius(p), (std::vector<double>{1 * nm, 3 * nm, 4 * nm}));
  EXPECT_EQ(Access::number(p), (std::vector<double>{1e20, 1e20, 1e20}));
}

TEST(ClassManagementDispatch, InvalidCodeIsFatalWhenAllowed) {
  testsupport::ScopedTempDir dir;
  const testsupport::ProcessResult result = testsupport::runInChild([] {
    Precipitate p = MakePhase({1 * nm, 3 * nm, 4 * nm}, {1e20, 1e20, 1e20}, 4, 7.0);
    Access::setClassManagementAllowed(p, true);
    p.ClassManagement();
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: Uncorrect choice of class management method.\n");
  EXPECT_EQ(testsupport::readFile("log.log"), "FATAL ERROR: Uncorrect choice of class management method.\n");
}

TEST(ClassManagementDispatch, CodeOneLeavesTheListUntouched) {
  Precipitate p = MakePhase({5 * nm, 1 * nm, 3 * nm}, {1e20, 2e20, 3e20}, 2, 1.0);
  Access::setClassManagementAllowed(p, true);
  p.ClassManagement();
  EXPECT_EQ(Access::radius(p), (std::vector<double>{5 * nm, 1 * nm, 3 * nm}));
  EXPECT_EQ(Access::number(p), (std::vector<double>{1e20, 2e20, 3e20}));
}

TEST(ClassManagementDispatch, EachCodeRunsItsScheme) {
  std::vector<double> radius;
  std::vector<double> number;
  LoadRealistic(radius, number);
  struct Case {
    double code;
    void (Precipitate::*scheme)();
  };
  const Case cases[] = {{2.0, &Precipitate::OldClassManagement},
                        {3.0, &Precipitate::LinClassManagement},
                        {4.0, &Precipitate::DistribClassManagement},
                        {5.0, &Precipitate::QuadClassManagement},
                        {6.0, &Precipitate::OldClassManagementWithLessClass}};
  for (Case const& c : cases) {
    Precipitate dispatched = MakePhase(radius, number, 500, c.code);
    Precipitate direct = dispatched;
    Access::setClassManagementAllowed(dispatched, true);
    dispatched.ClassManagement();
    (direct.*c.scheme)();
    EXPECT_NE(Access::radius(direct), radius) << "code " << c.code << " changed nothing";
    EXPECT_EQ(Access::radius(dispatched), Access::radius(direct)) << "code " << c.code;
    EXPECT_EQ(Access::number(dispatched), Access::number(direct)) << "code " << c.code;
  }
}

// ---- SortDistribution ----

TEST(SortDistribution, OrdersByRadiusAndCarriesTheNumbers) {
  Precipitate p = MakePhase({4 * nm, 1 * nm, 3 * nm, 2 * nm}, {4e20, 1e20, 3e20, 2e20}, 500);
  p.SortDistribution();
  EXPECT_EQ(Access::radius(p), (std::vector<double>{1 * nm, 2 * nm, 3 * nm, 4 * nm}));
  EXPECT_EQ(Access::number(p), (std::vector<double>{1e20, 2e20, 3e20, 4e20}));
  EXPECT_EQ(p.GetNumberOfClass(), 4u);
}

TEST(SortDistribution, LeavesAStrictlyIncreasingListAsItIs) {
  const std::vector<double> radius = {1 * nm, 2 * nm, 3 * nm};
  const std::vector<double> number = {7e20, 1e19, 5e21};
  Precipitate p = MakePhase(radius, number, 500);
  p.SortDistribution();
  EXPECT_EQ(Access::radius(p), radius);
  EXPECT_EQ(Access::number(p), number);
  EXPECT_EQ(p.GetNumberOfClass(), 3u);
}

// ---- old and oldWithLess: short lists ----

TEST(OldSchemes, ListsOfTwoClassesOrFewerPassUnchanged) {
  const std::vector<std::vector<double>> radii = {{}, {2 * nm}, {1 * nm, 9 * nm}};
  for (auto const& radius : radii) {
    const std::vector<double> number(radius.size(), 3e21);
    Precipitate old = MakePhase(radius, number, 1);
    Precipitate withLess = old;
    old.OldClassManagement();
    withLess.OldClassManagementWithLessClass();
    for (Precipitate const* p : {&old, &withLess}) {
      EXPECT_EQ(Access::radius(*p), radius);
      EXPECT_EQ(Access::number(*p), number);
      EXPECT_EQ(p->GetNumberOfClass(), radius.size());
    }
  }
}

// ---- old ----

TEST(OldClassManagement, SplitsTheWideFirstGap) {
  // W = 2 (4 - 1) / 4 = 1.5 nm; the 2 nm gap at position 1 is split.
  Precipitate p = MakePhase({1 * nm, 3 * nm, 4 * nm}, {1e20, 1e20, 1e20}, 4);
  const double v0 = p.VolumeFraction();
  p.OldClassManagement();
  ASSERT_EQ(p.GetNumberOfClass(), 4u);
  ExpectNear(Access::radius(p), {1 * nm, 2 * nm, 3 * nm, 4 * nm});
  // Sum of R^3 N goes from 92 to 97.5 (nm^3 x 1e20).
  ExpectNear(Access::number(p), Scaled({5e19, 7.5e19, 1e20, 1e20}, 92.0 / 97.5));
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-14 * v0);  // one rescaling: rounding only
  ExpectConsistent(p);
}

TEST(OldClassManagement, ConsecutiveSplitsUseTheOriginalNeighbours) {
  // Span 8 nm, T = 10: W = 1.6 nm. Positions 1 to 3 (n - 3) are examined and
  // all three gaps of 2 nm are split; the gaps after 7 nm are never examined.
  Precipitate p = MakePhase({1 * nm, 3 * nm, 5 * nm, 7 * nm, 8 * nm, 9 * nm},
                            {1e20, 2e20, 3e20, 4e20, 5e20, 6e20}, 10);
  p.OldClassManagement();
  ExpectNear(Access::radius(p), {1 * nm, 2 * nm, 3 * nm, 4 * nm, 5 * nm, 6 * nm, 7 * nm, 8 * nm, 9 * nm});
  // New numbers: 0.25 (2 x 2/2 + 1), 0.25 (3 x 2/2 + 2), 0.25 (4 x 2/1 + 3);
  // each left neighbour is halved. Sum of R^3 N: 8736 before, 9201 after.
  ExpectNear(Access::number(p),
             Scaled({0.5e20, 0.75e20, 1e20, 1.25e20, 1.5e20, 2.75e20, 4e20, 5e20, 6e20}, 8736.0 / 9201.0));
  ExpectConsistent(p);
}

TEST(OldClassManagement, ExaminesOnlyTheFirstGapOfFourClasses) {
  // W = 2 x 11 / 8 = 2.75 nm: both 5 nm gaps are wide, only the first is examined.
  Precipitate p = MakePhase({1 * nm, 6 * nm, 6.5 * nm, 12 * nm}, {1e20, 1e20, 1e20, 1e20}, 8);
  p.OldClassManagement();
  ASSERT_EQ(p.GetNumberOfClass(), 5u);
  ExpectNear(Access::radius(p), {1 * nm, 3.5 * nm, 6 * nm, 6.5 * nm, 12 * nm});
}

TEST(OldClassManagement, NoSplitBeforeAGapAtTheEpsilonFloor) {
  // The 4 nm gap is wide, but the gap after it is within the floor.
  for (double after : {0.5 * kEpsilon, kEpsilon}) {
    const std::vector<double> radius = {1 * nm, 5 * nm, 5 * nm + after};
    Precipitate p = MakePhase(radius, {1e20, 1e20, 1e20}, 4);
    p.OldClassManagement();
    EXPECT_EQ(Access::radius(p), radius);
    EXPECT_EQ(Access::number(p), (std::vector<double>{1e20, 1e20, 1e20}));
  }
}

TEST(OldClassManagement, UnsortedListKeepsItsOrderAndPositiveNumbers) {
  // W = 2 (5 - 1) / 4 = 2 nm; the 4 nm gap 5 -> 1 is split with the magnitudes
  // of the gaps: 0.25 (1 x 4/2 + 1) = 0.75 (signed gaps would give -0.25).
  Precipitate p = MakePhase({5 * nm, 1 * nm, 3 * nm}, {1e20, 1e20, 1e20}, 4);
  p.OldClassManagement();
  ExpectNear(Access::radius(p), {5 * nm, 3 * nm, 1 * nm, 3 * nm});
  // Sum of R^3 N: 153 before, 62.5 + 20.25 + 1 + 27 = 110.75 after.
  ExpectNear(Access::number(p), Scaled({0.5e20, 0.75e20, 1e20, 1e20}, 153.0 / 110.75));
  ExpectConsistent(p);
}

// Late nuclei appended to the stored list lie a hair apart: the number per
// unit radius of the first, read over the hair above it, is thousands of
// times that of the population, and a class split into the gap before it
// with that reading would take, through the rescaling to the volume
// fraction, more than half of every class's number. Capped at the larger of
// its two neighbours, it leaves the population within a fifth of its number.
TEST(OldClassManagement, AClassSplitIntoAGapHoldsNoMoreThanTheLargerOfItsNeighbours) {
  // W = 2 (7 - 1) / 10 = 1.2 nm: only the 6 nm gap 7 -> 1 is split, into a
  // class at 4 nm of 0.25 (1e18 x 6 / 1e-4 + 1e21) = 1.525e22 uncapped.
  Precipitate p = MakePhase({5 * nm, 6 * nm, 7 * nm, 1 * nm, 1.0001 * nm, 1.0002 * nm},
                            {1e21, 1e21, 1e21, 1e18, 1e18, 1e18}, 10);
  p.OldClassManagement();
  ExpectNear(Access::radius(p), {5 * nm, 6 * nm, 7 * nm, 4 * nm, 1 * nm, 1.0001 * nm, 1.0002 * nm});
  std::vector<double> const before = {1e21, 1e21, 0.5e21, 1e21, 1e18, 1e18, 1e18};
  const double nuclei = 1e18 * (1.0 + std::pow(1.0001, 3) + std::pow(1.0002, 3));
  const double scale = (684e21 + nuclei) / (576.5e21 + nuclei);
  ExpectNear(Access::number(p), Scaled(before, scale));
  // The class at 5 nm, which no split touches, keeps more than four fifths.
  EXPECT_GT(Access::number(p)[0], 0.8e21);
  ExpectConsistent(p);
}

// ---- oldWithLess ----

TEST(OldClassManagementWithLessClass, MergesTheNarrowFirstGap) {
  // Phase 1: W = 4 nm, nothing split. Phase 2: w = 1 nm, the 0.1 nm gap merges:
  // the first number is multiplied by (3 - 1) / (1.1 - 1) = 20, 1.1 nm goes.
  Precipitate p = MakePhase({1 * nm, 1.1 * nm, 3 * nm, 5 * nm}, {1e20, 1e20, 1e20, 1e20}, 2);
  const double v0 = p.VolumeFraction();
  p.OldClassManagementWithLessClass();
  ASSERT_EQ(p.GetNumberOfClass(), 3u);
  EXPECT_EQ(Access::radius(p), (std::vector<double>{1 * nm, 3 * nm, 5 * nm}));
  // Sum of R^3 N: 1 + 1.331 + 27 + 125 = 154.331 before, 20 + 27 + 125 = 172
  // after. 1.1 nm - 1 nm loses about 1e-15 relative to cancellation, hence 1e-12.
  ExpectNear(Access::number(p), Scaled({20e20, 1e20, 1e20}, 154.331 / 172.0), 1e-12);
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-14 * v0);
}

TEST(OldClassManagementWithLessClass, NucleatedClassAtTheEndGivesNoNegativeNumber) {
  // Ascending classes then a newly nucleated 0.5 nm class. Span 2.6 nm, T = 4:
  // W = 1.3 nm (no split), w = 0.325 nm, so 3 -> 3.1 merges against the
  // last class: the factor is |0.5 - 3| / 0.1 = 25 (signed: -25).
  Precipitate p = MakePhase({1 * nm, 2 * nm, 3 * nm, 3.1 * nm, 0.5 * nm}, {1e20, 1e20, 1e20, 1e20, 1e20}, 4);
  p.OldClassManagementWithLessClass();
  EXPECT_EQ(Access::radius(p), (std::vector<double>{1 * nm, 2 * nm, 3 * nm, 0.5 * nm}));
  // Sum of R^3 N: 65.916 before, 1 + 8 + 675 + 0.125 = 684.125 after;
  // 3.1 nm - 3 nm loses about 1e-15 relative to cancellation.
  ExpectNear(Access::number(p), Scaled({1e20, 1e20, 25e20, 1e20}, 65.916 / 684.125), 1e-12);
  ExpectConsistent(p);
}

TEST(OldClassManagementWithLessClass, NoMergeAcrossAGapAtTheEpsilonFloor) {
  for (double gap : {0.5 * kEpsilon, kEpsilon}) {
    const std::vector<double> radius = {1 * nm, 1 * nm + gap, 3 * nm, 5 * nm};
    Precipitate p = MakePhase(radius, {1e20, 1e20, 1e20, 1e20}, 2);
    p.OldClassManagementWithLessClass();
    EXPECT_EQ(Access::radius(p), radius);
    ExpectConsistent(p);
  }
}

// ---- both on a realistic distribution ----

class OldSchemesOnARun : public ::testing::Test {
protected:
  void SetUp() override {
    LoadRealistic(radius, number);
    ASSERT_EQ(radius.size(), 300u);
    double rMin = radius[0];
    double rMax = radius[0];
    for (double r : radius) {
      rMin = std::min(rMin, r);
      rMax = std::max(rMax, r);
    }
    span = rMax - rMin;
  }
  // Where the original classes sit in the new list, in order; the list must
  // contain them all, in their order, with nothing else but midpoints.
  std::vector<std::size_t> Positions(std::vector<double> const& list) const {
    std::vector<std::size_t> where;
    std::size_t k = 0;
    for (double r : radius) {
      while (k < list.size() && list[k] != r) ++k;
      where.push_back(k);
      if (k < list.size()) ++k;
    }
    return where;
  }
  std::vector<double> radius;
  std::vector<double> number;
  double span = 0;
};

TEST_F(OldSchemesOnARun, OldSplitsEveryWideExaminedGapAndKeepsTheVolumeFraction) {
  constexpr unsigned int target = 500;
  Precipitate p = MakePhase(radius, number, target);
  const double v0 = p.VolumeFraction();
  p.OldClassManagement();
  ExpectConsistent(p);
  // Several hundred terms, each rounded: 1e-12 relative.
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);

  const double W = 2.0 * span / target;
  std::size_t wide = 0;
  for (std::size_t i = 1; i + 2 < radius.size(); ++i)
    if (std::fabs(radius[i - 1] - radius[i]) > W) ++wide;
  ASSERT_GT(wide, 0u);
  ASSERT_EQ(p.GetNumberOfClass(), radius.size() + wide);

  std::vector<double> const& out = Access::radius(p);
  const std::vector<std::size_t> where = Positions(out);
  ASSERT_EQ(where.back(), out.size() - 1);
  for (std::size_t i = 1; i < radius.size(); ++i) {
    if (where[i] == where[i - 1] + 1) continue;
    ASSERT_EQ(where[i], where[i - 1] + 2) << "class " << i;
    EXPECT_DOUBLE_EQ(out[where[i] - 1], 0.5 * (radius[i] + radius[i - 1]));
  }
}

TEST_F(OldSchemesOnARun, OldWithLessLeavesNoNarrowExaminedGap) {
  constexpr unsigned int target = 500;
  Precipitate p = MakePhase(radius, number, target);
  Precipitate splitOnly = p;
  const double v0 = p.VolumeFraction();
  p.OldClassManagementWithLessClass();
  splitOnly.OldClassManagement();
  ExpectConsistent(p);
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);  // two rescalings of rounding error

  // Splits only insert midpoints, so the radius range of the merge pass is
  // that of the input. Every examined position ends with a gap of at least w
  // (or one at the floor), and the merges removed classes.
  const double w = span * 0.5 / target;
  std::vector<double> const& out = Access::radius(p);
  ASSERT_LT(out.size(), splitOnly.GetNumberOfClass());
  for (std::size_t j = 0; j + 2 < out.size(); ++j) {
    const double gap = std::fabs(out[j + 1] - out[j]);
    EXPECT_FALSE(w > gap && gap > kEpsilon) << "position " << j;
  }
  // The nucleated class closes the list, as it did on entry.
  EXPECT_EQ(out.back(), radius.back());
}

TEST(OldSchemes, AllZeroNumbersStayZero) {
  // No volume fraction to restore: the numbers stay 0 rather than 0/0.
  const std::vector<double> radius = {1 * nm, 1.05 * nm, 4 * nm, 4.1 * nm, 9 * nm};
  const std::vector<double> zeros(radius.size(), 0.0);
  Precipitate old = MakePhase(radius, zeros, 2);
  Precipitate withLess = old;
  old.OldClassManagement();
  withLess.OldClassManagementWithLessClass();
  for (Precipitate const* p : {&old, &withLess}) {
    ExpectConsistent(*p);
    for (double n : Access::number(*p)) EXPECT_EQ(n, 0.0);
  }
}

}  // namespace
