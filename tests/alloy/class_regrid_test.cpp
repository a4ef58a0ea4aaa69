// Class management by re-gridding: lin, quad and distrib rebuild the classes
// on targetClassNumber equally spaced radii, keeping the mean radius and the
// volume fraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"
#include "class_fixture.h"

struct PrecipitateTestAccess {
  static std::vector<double> const& radius(Precipitate const& p) { return p.radius; }
  static std::vector<double> const& number(Precipitate const& p) { return p.number; }
  // Every class laid on one grid, as a re-grid of one population leaves them.
  static void LayOnOneGrid(Precipitate& p) { p.population.assign(p.numberOfClass, 0); }
};

namespace {

using classfixture::LoadRealistic;

using Access = PrecipitateTestAccess;

constexpr double nm = 1e-9;

using Scheme = void (Precipitate::*)();
struct NamedScheme {
  const char* name;
  Scheme run;
};
const NamedScheme kLin = {"lin", &Precipitate::LinClassManagement};
const NamedScheme kQuad = {"quad", &Precipitate::QuadClassManagement};
const NamedScheme kDistrib = {"distrib", &Precipitate::DistribClassManagement};

// A phase whose classes are all laid on one grid already, so that lin and
// quad read them as one population: the reading of one grid is tested here,
// the populations in class_populations_test.cpp.
Precipitate MakePhase(std::vector<double> const& radius, std::vector<double> const& number,
                      unsigned int target) {
  Precipitate p{std::vector<Element>{}};
  p.DefineInitialDistribution(radius, number);
  Access::LayOnOneGrid(p);
  p.SetTargetClassNumber(target);
  return p;
}

// What every re-grid promises: T classes, equally spaced in increasing
// order, finite non-negative numbers, mean radius and volume fraction kept.
// Sums over a few hundred classes and two rescalings: 1e-12 relative.
void ExpectRegridded(Precipitate const& p, unsigned int target, double m0, double v0, const char* name) {
  SCOPED_TRACE(name);
  std::vector<double> const& r = Access::radius(p);
  std::vector<double> const& n = Access::number(p);
  ASSERT_EQ(p.GetNumberOfClass(), target);
  ASSERT_EQ(r.size(), target);
  ASSERT_EQ(n.size(), target);
  const double step = (r.back() - r.front()) / (target - 1);
  for (std::size_t k = 0; k < target; ++k) {
    EXPECT_TRUE(std::isfinite(n[k]) && n[k] >= 0.0) << "class " << k << ": " << n[k];
    EXPECT_NEAR(r[k], r.front() + k * step, 1e-12 * r.back()) << "class " << k;
    if (k > 0) {
      EXPECT_GT(r[k], r[k - 1]) << "class " << k;
    }
  }
  EXPECT_NEAR(p.MeanRadius(), m0, 1e-12 * m0);
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
}

TEST(LinClassManagement, ThreeClassesFromTwo) {
  // Densities 1e20 / 2 nm = 5e28 and 2e20 / 2 nm = 1e29 per m3 per m; grid 1,
  // 2, 3 nm with dR = 1 nm gives 5e19, 7.5e19, 1e20. The mean radius goes from
  // 7/3 to 20/9 nm: radii x 1.05. Sum of R^3 N: 55 before (nm^3 x 1e20),
  // 1.05^3 x (0.5 + 8 x 0.75 + 27) = 38.7804375 after.
  Precipitate p = MakePhase({1 * nm, 3 * nm}, {1e20, 2e20}, 3);
  p.LinClassManagement();
  ASSERT_EQ(p.GetNumberOfClass(), 3u);
  const std::vector<double> radius = {1.05 * nm, 2.1 * nm, 3.15 * nm};
  const std::vector<double> number = {5e19, 7.5e19, 1e20};
  const double factor = 55.0 / 38.7804375;
  // A dozen operations on each value: 1e-14 relative.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(Access::radius(p)[k], radius[k], 1e-14 * radius[k]);
    EXPECT_NEAR(Access::number(p)[k], number[k] * factor, 1e-14 * number[k] * factor);
  }
  EXPECT_NEAR(p.MeanRadius(), 7.0 / 3.0 * nm, 1e-14 * nm);
}

TEST(QuadClassManagement, TwoClassesGiveExactlyTheLinResult) {
  for (unsigned int target : {2u, 3u, 7u, 40u}) {
    Precipitate lin = MakePhase({1 * nm, 3 * nm}, {1e20, 2e20}, target);
    Precipitate quad = lin;
    lin.LinClassManagement();
    quad.QuadClassManagement();
    EXPECT_EQ(Access::radius(quad), Access::radius(lin)) << "T = " << target;
    EXPECT_EQ(Access::number(quad), Access::number(lin)) << "T = " << target;
  }
}

TEST(DistribClassManagement, ThreeClassesFromTwo) {
  // In nm: the second class sits at x = 2 x 2 / (2 + 0.001), just below 2, so
  // it gives 2e20 (2 - x) to the middle class and 2e20 (x - 1) to the last;
  // the first class keeps its 1e20. The total, 3e20, is then scaled.
  Precipitate p = MakePhase({1 * nm, 3 * nm}, {1e20, 2e20}, 3);
  const double v0 = p.VolumeFraction();
  p.DistribClassManagement();
  ExpectRegridded(p, 3, 7.0 / 3.0 * nm, v0, "distrib");
  const double x = 2.0 * 2.0 / 2.001;
  const std::vector<double> fill = {1e20, 2e20 * (2.0 - x), 2e20 * (x - 1.0)};
  // The radius factor M0 / M1 is slightly above 1, for the middle class holds
  // a little number.
  const double m1 = (1.0 * fill[0] + 2.0 * fill[1] + 3.0 * fill[2]) / 3e20;
  EXPECT_NEAR(Access::radius(p)[0], 1 * nm * (7.0 / 3.0) / m1, 1e-14 * nm);
  EXPECT_GT(Access::radius(p)[0], 1 * nm);
  // Ratios of the numbers are those of the fill (one common factor V0 / V1).
  std::vector<double> const& n = Access::number(p);
  EXPECT_NEAR(n[1] / n[0], fill[1] / fill[0], 1e-9 * fill[1] / fill[0]);  // 2 - x is 1e-3: cancellation
  EXPECT_NEAR(n[2] / n[0], fill[2] / fill[0], 1e-13 * fill[2] / fill[0]);
}

// ---- entry tests ----

TEST(RegridSchemes, NoGridBelowTwoOldClasses) {
  const std::vector<std::vector<double>> radii = {{}, {2 * nm}};
  for (NamedScheme scheme : {kLin, kQuad, kDistrib}) {
    for (auto const& radius : radii) {
      const std::vector<double> number(radius.size(), 1e21);
      Precipitate p = MakePhase(radius, number, 10);
      (p.*scheme.run)();
      EXPECT_EQ(Access::radius(p), radius) << scheme.name;
      EXPECT_EQ(Access::number(p), number) << scheme.name;
      EXPECT_EQ(p.GetNumberOfClass(), radius.size()) << scheme.name;
    }
  }
}

TEST(RegridSchemes, LinAndQuadLeaveTheClassesForATargetBelowTwo) {
  // No grid step and no pair of end classes: the classes stay as they are.
  const std::vector<double> radius = {3 * nm, 1 * nm, 2 * nm};
  const std::vector<double> number = {1e20, 2e20, 3e20};
  for (NamedScheme scheme : {kLin, kQuad}) {
    for (unsigned int target : {0u, 1u}) {
      Precipitate p = MakePhase(radius, number, target);
      (p.*scheme.run)();
      EXPECT_EQ(Access::radius(p), radius) << scheme.name << " T = " << target;
      EXPECT_EQ(Access::number(p), number) << scheme.name << " T = " << target;
    }
  }
}

TEST(DistribClassManagement, ActsUpToNineTenthsOfTheTarget) {
  // 0.9 x 500 is exactly 450.
  for (std::size_t n : {450u, 451u}) {
    std::vector<double> radius;
    std::vector<double> number;
    for (std::size_t i = 0; i < n; ++i) {
      radius.push_back((1.0 + 0.01 * i) * nm);
      number.push_back(1e20);
    }
    Precipitate p = MakePhase(radius, number, 500);
    const double m0 = p.MeanRadius();
    const double v0 = p.VolumeFraction();
    p.DistribClassManagement();
    if (n == 450) {
      ExpectRegridded(p, 500, m0, v0, "450 classes");
    } else {
      EXPECT_EQ(Access::radius(p), radius);
      EXPECT_EQ(Access::number(p), number);
    }
  }
}

TEST(DistribClassManagement, EqualRadiiAllGoToTheFirstClass) {
  Precipitate p = MakePhase({2 * nm, 2 * nm, 2 * nm}, {1e20, 2e20, 3e20}, 5);
  p.DistribClassManagement();
  ASSERT_EQ(p.GetNumberOfClass(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(Access::radius(p)[k], 2 * nm);
  // The volume rescaling only rounds: 1e-14 relative.
  EXPECT_NEAR(Access::number(p)[0], 6e20, 1e-14 * 6e20);
  for (std::size_t k = 1; k < 5; ++k) EXPECT_EQ(Access::number(p)[k], 0.0);
}

// ---- order ----

TEST(RegridSchemes, DecreasingListIsSortedFirst) {
  for (NamedScheme scheme : {kLin, kQuad, kDistrib}) {
    Precipitate reversed = MakePhase({5 * nm, 3.5 * nm, 2 * nm, 1 * nm}, {1e20, 4e20, 3e20, 2e20}, 9);
    Precipitate sorted = MakePhase({1 * nm, 2 * nm, 3.5 * nm, 5 * nm}, {2e20, 3e20, 4e20, 1e20}, 9);
    (reversed.*scheme.run)();
    (sorted.*scheme.run)();
    EXPECT_EQ(Access::radius(reversed), Access::radius(sorted)) << scheme.name;
    EXPECT_EQ(Access::number(reversed), Access::number(sorted)) << scheme.name;
  }
}

// ---- equal neighbours ----

TEST(RegridSchemes, EqualNeighboursCountAsOneClassForTheDensity) {
  // The pair at 2 nm has no width between them; lin and quad treat it as one
  // class of 3e20 (so the result is that of the list without the pair split).
  for (NamedScheme scheme : {kLin, kQuad}) {
    Precipitate pair = MakePhase({1 * nm, 2 * nm, 2 * nm, 3 * nm, 4 * nm}, {1e20, 1e20, 2e20, 2e20, 1e20}, 7);
    Precipitate merged = MakePhase({1 * nm, 2 * nm, 3 * nm, 4 * nm}, {1e20, 3e20, 2e20, 1e20}, 7);
    const double m0 = pair.MeanRadius();
    const double v0 = pair.VolumeFraction();
    (pair.*scheme.run)();
    (merged.*scheme.run)();
    ExpectRegridded(pair, 7, m0, v0, scheme.name);
    // Same new list up to the rounding of M0 and V0 over four or five terms.
    for (std::size_t k = 0; k < 7; ++k) {
      EXPECT_NEAR(Access::radius(pair)[k], Access::radius(merged)[k], 1e-14 * 4 * nm) << scheme.name;
      EXPECT_NEAR(Access::number(pair)[k], Access::number(merged)[k], 1e-13 * 1e21) << scheme.name;
    }
  }
}

TEST(RegridSchemes, LinAndQuadLeaveAListOfOneRadius) {
  // All radii equal: there is no width to spread the classes over.
  const std::vector<double> radius = {2 * nm, 2 * nm, 2 * nm};
  const std::vector<double> number = {1e20, 2e20, 3e20};
  for (NamedScheme scheme : {kLin, kQuad}) {
    Precipitate p = MakePhase(radius, number, 5);
    (p.*scheme.run)();
    EXPECT_EQ(Access::radius(p), radius) << scheme.name;
    EXPECT_EQ(Access::number(p), number) << scheme.name;
  }
}

TEST(RegridSchemes, AllZeroNumbersGiveAZeroGridWithoutNaN) {
  // Mean radius and volume fraction are both 0: nothing to restore.
  for (NamedScheme scheme : {kLin, kQuad, kDistrib}) {
    Precipitate p = MakePhase({1 * nm, 2 * nm, 4 * nm}, {0.0, 0.0, 0.0}, 6);
    (p.*scheme.run)();
    ASSERT_EQ(p.GetNumberOfClass(), 6u) << scheme.name;
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(Access::number(p)[k], 0.0) << scheme.name;
      EXPECT_NEAR(Access::radius(p)[k], (1.0 + 0.6 * k) * nm, 1e-15 * nm) << scheme.name;
    }
  }
}

// ---- a realistic distribution ----

TEST(RegridSchemes, RealisticDistributionForEveryTarget) {
  std::vector<double> radius;
  std::vector<double> number;
  LoadRealistic(radius, number);
  ASSERT_EQ(radius.size(), 300u);
  struct Case {
    NamedScheme scheme;
    unsigned int target;
  };
  // Fewer, as many and more grid classes than old ones (distrib needs at
  // least 300 / 0.9).
  const Case cases[] = {{kLin, 120},  {kLin, 300},  {kLin, 500},     {kQuad, 120},
                        {kQuad, 300}, {kQuad, 500}, {kDistrib, 334}, {kDistrib, 500}};
  for (Case const& c : cases) {
    Precipitate p = MakePhase(radius, number, c.target);
    const double m0 = p.MeanRadius();
    const double v0 = p.VolumeFraction();
    (p.*c.scheme.run)();
    ExpectRegridded(p, c.target, m0, v0, c.scheme.name);
    // Re-gridding a grid again keeps everything too (distrib waits for the
    // count to fall to 0.9 T).
    (p.*c.scheme.run)();
    ExpectRegridded(p, c.target, m0, v0, c.scheme.name);
  }
}

TEST(QuadClassManagement, ParabolaAboveItsThreeDensitiesFallsBackToTheLine) {
  // Radii 1, 3.1, 3.6, 5 nm, each 1e20 per m3: densities (per nm) f0 = 1e20/2.1,
  // f1 = 1e20/0.5, f2 = f3 = 1e20/1.4 (0.5 nm is no sliver for the 2 nm step).
  // The one interior grid radius, 3 nm, is nearest to 3.1 nm; the parabola
  // through 1, 3.1 and 3.6 nm gives there 0.010989 f0 + 1.142857 f1 -
  // 0.153846 f2, about 2.18e20, above all three densities. The line through 1
  // and 3.6 nm is used instead: f0 + (2 / 2.6) (f2 - f0) = f0 x 18/13.
  Precipitate p = MakePhase({1 * nm, 3.1 * nm, 3.6 * nm, 5 * nm}, {1e20, 1e20, 1e20, 1e20}, 3);
  const double m0 = p.MeanRadius();
  const double v0 = p.VolumeFraction();
  p.QuadClassManagement();
  ExpectRegridded(p, 3, m0, v0, "quad");
  // Every new number is a density times the same dR and the same V0 / V1, so
  // ratios to the first class are ratios of densities: 18/13 and
  // f3 / f0 = 2.1 / 1.4. A handful of roundings: 1e-13 relative.
  std::vector<double> const& n = Access::number(p);
  EXPECT_NEAR(n[1] / n[0], 18.0 / 13.0, 1e-13 * 18.0 / 13.0);
  EXPECT_NEAR(n[2] / n[0], 2.1 / 1.4, 1e-13 * 2.1 / 1.4);
}

TEST(QuadClassManagement, CloseSmallPairDoesNotInflateTheSmallClasses) {
  // Classes taken from a cooling run: a peak near 4 nm on a 27 pm grid and,
  // below it, small classes of which two lie 0.5 pm apart. Their densities,
  // number over a 0.5 pm gap, exceed the peak's; an unbounded parabola there
  // put about four times the phase's number at 0.17 nm, and the mean-radius
  // rescaling then stretched every radius about 3.5 times. Re-gridded, quad
  // must stay close to lin, which only interpolates between neighbours.
  std::vector<double> radius;
  std::vector<double> number;
  for (std::string const& line : testsupport::readLines(testsupport::dataPath("cm_quad_close_pair.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    char* end = nullptr;
    radius.push_back(std::strtod(line.c_str(), &end));
    number.push_back(std::strtod(end, nullptr));
  }
  ASSERT_EQ(radius.size(), 200u);
  Precipitate quad = MakePhase(radius, number, 200);
  Precipitate lin = quad;
  const double m0 = quad.MeanRadius();
  const double v0 = quad.VolumeFraction();
  quad.QuadClassManagement();
  lin.LinClassManagement();
  ExpectRegridded(quad, 200, m0, v0, "quad");
  // The first grid radius is the smallest old radius times M0 / M1.
  const double quadFactor = Access::radius(quad).front() / radius.front();
  const double linFactor = Access::radius(lin).front() / radius.front();
  double quadTotal = 0.0;
  double linTotal = 0.0;
  for (double v : Access::number(quad)) quadTotal += v;
  for (double v : Access::number(lin)) linTotal += v;
  // Two interpolations of the same densities differ by a few per cent; the
  // fault they guard against is a factor of about 3.5 and 10.
  EXPECT_NEAR(quadFactor, linFactor, 0.1 * linFactor);
  EXPECT_NEAR(quadTotal, linTotal, 0.2 * linTotal);
}

// Five classes on a 1 nm grid, re-gridded onto the same radii: each number
// per unit radius times the step gives back the class's own number. A class
// nucleated a sliver (1e-3 nm) beside another counts with it: read over the
// sliver, the other's number per unit radius would give its grid class a
// thousand times its number, and the mean-radius rescaling would then move
// every radius. So does a cluster of slivers, where every pair of it looks
// resolved: the slivers are measured against one another, or the class at
// the cluster's top holds so much that the pair below it looks ordinary.
// A drop of the numbers by 100 over equal gaps is resolved and re-gridded as
// it stands.
TEST(RegridSchemes, AClassASliverBesideAnotherCountsWithIt) {
  struct Case {
    char const* name;
    std::vector<double> radius;  // nm
    std::vector<double> number;
    std::vector<double> regridded;  // on 1, 2, 3, 4 and 5 nm
    double tolerance;               // relative
  } const cases[] = {
      // The sliver moves M0 and V0 by some 1e-6; the grid keeps them.
      {"sliver above the first class", {1, 1.001, 2, 3, 4, 5}, {4e20, 1e18, 3e20, 2e20, 1e20, 5e19},
       {4.01e20, 3e20, 2e20, 1e20, 5e19}, 1e-5},
      {"sliver below the last class", {1, 2, 3, 4, 4.999, 5}, {4e20, 3e20, 2e20, 1e20, 1e18, 5e19},
       {4e20, 3e20, 2e20, 1e20, 5.1e19}, 1e-5},
      {"sliver inside", {1, 2, 2.001, 3, 4, 5}, {4e20, 3e20, 1e18, 2e20, 1e20, 5e19},
       {4e20, 3.01e20, 2e20, 1e20, 5e19}, 1e-5},
      // Equal densities below the last class: the pair at the top is measured
      // against a sliver. 2.05e21 in the last class before, twice the phase.
      {"two slivers below the last class", {1, 2, 3, 4, 4.998, 4.999, 5},
       {4e20, 3e20, 2e20, 1e20, 1e18, 1e18, 5e19}, {4e20, 3e20, 2e20, 1e20, 5.2e19}, 1e-5},
      // The slivers of the cases below, taken to their host's radius, move
      // M0 by up to 5e-6 and the numbers, through the radii cubed, by three
      // times that.
      {"three slivers below the last class", {1, 2, 3, 4, 4.997, 4.998, 4.999, 5},
       {4e20, 3e20, 2e20, 1e20, 1e18, 1e18, 1e18, 5e19}, {4e20, 3e20, 2e20, 1e20, 5.3e19}, 5e-5},
      {"slivers above the first class, the upper one holding more", {1, 1.0001, 1.0002, 2, 3, 4, 5},
       {4e20, 1e16, 5e19, 3e20, 2e20, 1e20, 5e19}, {4.5001e20, 3e20, 2e20, 1e20, 5e19}, 5e-5},
      {"slivers inside, the upper one holding more", {1, 2, 2.0001, 2.0002, 3, 4, 5},
       {4e20, 3e20, 1e16, 5e19, 2e20, 1e20, 5e19}, {4e20, 3.5001e20, 2e20, 1e20, 5e19}, 5e-5},
      // Rounding of the grid and of the two rescalings.
      {"steep drop over equal gaps", {1, 2, 3, 4, 5}, {1e20, 1e20, 1e18, 1e18, 1e18},
       {1e20, 1e20, 1e18, 1e18, 1e18}, 1e-12},
  };
  for (Case const& c : cases) {
    for (NamedScheme scheme : {kLin, kQuad}) {
      SCOPED_TRACE(std::string(c.name) + ", " + scheme.name);
      std::vector<double> radius = c.radius;
      for (double& r : radius) r *= nm;
      Precipitate p = MakePhase(radius, c.number, 5);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      ExpectRegridded(p, 5, m0, v0, scheme.name);
      for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(Access::radius(p)[k], (k + 1) * nm, c.tolerance * (k + 1) * nm) << "class " << k;
        EXPECT_NEAR(Access::number(p)[k], c.regridded[k], c.tolerance * c.regridded[k]) << "class " << k;
      }
    }
  }
}

// A cluster crowded into less than a grid step and less than the gap beyond
// it is one class; across either bound its classes are read as they stand.
// Each side on lin, checked by the ratio of the first grid class to the
// fourth (at 4 nm), which neither rescaling changes: the densities of the
// classes at 1 nm and 4 nm. The cluster holds 2e20 at 1 nm, 1e16 in the
// middle and 5e19 (1e20 in the last two cases) at its top.
TEST(LinClassManagement, AClusterIsOneClassWithinAGridStepAndTheGapBeyond) {
  struct Case {
    char const* name;
    std::vector<double> radius;  // nm
    std::vector<double> number;
    double ratio;                // n[0] / n[3]
  } const cases[] = {
      // 0.98 nm, under the grid step of 1 nm: one class of 2.5001e20 over the
      // 3 nm up to 4 nm, against 3e20 over 1 nm.
      {"spanning just under a grid step", {1, 1.49, 1.98, 4, 5}, {2e20, 1e16, 5e19, 3e20, 1e20},
       (2.5001e20 / 3.0) / 3e20},
      // 1.02 nm: the first class keeps its gap of 0.51 nm.
      {"spanning just over a grid step", {1, 1.51, 2.02, 4, 5}, {2e20, 1e16, 5e19, 3e20, 1e20},
       (2e20 / 0.51) / 3e20},
      // 0.6 nm below a gap of 0.61 nm: one class of 3.0001e20 over 1.21 nm.
      {"narrower than the gap above", {1, 1.3, 1.6, 2.21, 4, 5}, {2e20, 1e16, 1e20, 3e20, 3e20, 1e20},
       (3.0001e20 / 1.21) / 3e20},
      // Below a gap of 0.59 nm: the first class keeps its gap of 0.3 nm.
      {"wider than the gap above", {1, 1.3, 1.6, 2.19, 4, 5}, {2e20, 1e16, 1e20, 3e20, 3e20, 1e20},
       (2e20 / 0.3) / 3e20},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> radius = c.radius;
    for (double& r : radius) r *= nm;
    Precipitate p = MakePhase(radius, c.number, 5);
    const double m0 = p.MeanRadius();
    const double v0 = p.VolumeFraction();
    const double n0 = p.TotalNumberOfPrecipitates();
    p.LinClassManagement();
    ExpectRegridded(p, 5, m0, v0, "lin");
    std::vector<double> const& n = Access::number(p);
    // Two densities and a quotient: 1e-13 relative.
    EXPECT_NEAR(n[0] / n[3], c.ratio, 1e-13 * c.ratio);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_LE(n[k], n0) << "class " << k;
  }
}

// Random smooth distributions of 5 to 44 classes, evenly spaced within 10 %,
// with a cluster of 2 to 6 slivers (spaced 1e-5 to 1e-2 of a gap) beside the
// first class, an inner one or the last: of equal number per unit radius
// (equal numbers, equal spacing), or of numbers spread from 10 times to 1e-5
// times their host's, unevenly spaced. Re-gridded by lin and quad on 1 to 2
// times as many classes, no grid class may hold more than the phase, and the
// grid must be that of the distribution with the cluster as one class at its
// edge radius, to within the cluster's span over the grid step: its number
// moved by that span, the densities read at the grid radii shift by at most
// that fraction of a class, and so do the mean radius, which fixes the first
// and the last radius, and the total number.
TEST(RegridSchemes, AClusterOfSliversReGridsAsOneClass) {
  std::mt19937 engine(20261215u);
  auto uniform = [&engine] { return (engine() + 0.5) / 4294967296.0; };
  enum Where { kBottom, kMiddle, kTop };
  for (Where where : {kBottom, kMiddle, kTop}) {
    for (bool equal : {true, false}) {
      for (int trial = 0; trial < 100; ++trial) {
        const int classes = 5 + static_cast<int>(uniform() * 40);
        const int slivers = 2 + trial % 5;
        std::vector<double> radius;
        std::vector<double> number;
        const double gap = (0.05 + 0.5 * uniform()) * nm;
        const double peak = uniform();
        const double width = 0.2 + 0.5 * uniform();
        double r = (0.5 + uniform()) * nm;
        for (int i = 0; i < classes; ++i) {
          const double z = (i / (classes - 1.0) - peak) / width;
          radius.push_back(r);
          number.push_back(1e21 * (std::exp(-z * z) * (0.8 + 0.4 * uniform()) + 1e-3));
          r += gap * (0.9 + 0.2 * uniform());
        }
        const int host = where == kBottom ? 0 : where == kTop ? classes - 1 : 1 + trial % (classes - 2);
        const double spacing = gap * std::pow(10.0, -2.0 - 3.0 * uniform());
        std::vector<double> clusterRadius;
        std::vector<double> clusterNumber;
        double offset = 0.0;
        for (int k = 0; k < slivers; ++k) {
          offset += equal ? spacing : spacing * (0.1 + uniform());
          clusterRadius.push_back(where == kTop ? radius[host] - offset : radius[host] + offset);
          clusterNumber.push_back(equal ? number[host] : number[host] * std::pow(10.0, 1.0 - 6.0 * uniform()));
        }
        // The list in increasing order, and the one with the cluster as one class.
        std::vector<double> withRadius(radius.begin(), radius.begin() + host + (where == kTop ? 0 : 1));
        std::vector<double> withNumber(number.begin(), number.begin() + host + (where == kTop ? 0 : 1));
        for (int k = 0; k < slivers; ++k) {
          const int at = where == kTop ? slivers - 1 - k : k;
          withRadius.push_back(clusterRadius[at]);
          withNumber.push_back(clusterNumber[at]);
        }
        withRadius.insert(withRadius.end(), radius.begin() + host + (where == kTop ? 0 : 1), radius.end());
        withNumber.insert(withNumber.end(), number.begin() + host + (where == kTop ? 0 : 1), number.end());
        std::vector<double> asOne = number;
        for (double v : clusterNumber) asOne[host] += v;

        const unsigned int target = classes + static_cast<unsigned int>(uniform() * classes);
        const double step = (withRadius.back() - withRadius.front()) / (target - 1);
        const double tolerance = offset / step;
        for (NamedScheme scheme : {kLin, kQuad}) {
          SCOPED_TRACE(std::string(scheme.name) + (where == kBottom ? ", bottom" : where == kTop ? ", top" : ", inside") +
                       (equal ? ", equal densities" : ", unequal") + ", trial " + std::to_string(trial));
          Precipitate p = MakePhase(withRadius, withNumber, target);
          Precipitate one = MakePhase(radius, asOne, target);
          const double m0 = p.MeanRadius();
          const double v0 = p.VolumeFraction();
          const double n0 = p.TotalNumberOfPrecipitates();
          (p.*scheme.run)();
          (one.*scheme.run)();
          std::vector<double> const& n = Access::number(p);
          EXPECT_LE(*std::max_element(n.begin(), n.end()), n0);
          ExpectRegridded(p, target, m0, v0, scheme.name);
          std::vector<double> const& rOne = Access::radius(one);
          EXPECT_NEAR(Access::radius(p).front(), rOne.front(), tolerance * rOne.front());
          EXPECT_NEAR(Access::radius(p).back(), rOne.back(), tolerance * rOne.back());
          const double total = one.TotalNumberOfPrecipitates();
          EXPECT_NEAR(p.TotalNumberOfPrecipitates(), total, tolerance * total);
        }
      }
    }
  }
}

// ---- a re-grid that would put more than the phase into a class ----

// The number, the mean radius and the sum of R^3 N (to which the volume
// fraction of a sphere is proportional) of classes in nm.
struct Moments {
  double number = 0.0;
  double mean = 0.0;
  double cubes = 0.0;
};

Moments MomentsOf(std::vector<double> const& radius, std::vector<double> const& number) {
  Moments m;
  double first = 0.0;
  for (std::size_t k = 0; k < radius.size(); ++k) {
    m.number += number[k];
    first += radius[k] * number[k];
    m.cubes += radius[k] * radius[k] * radius[k] * number[k];
  }
  m.mean = first / m.number;
  return m;
}

// The largest relative rise of R^3 N when each class is shared between the
// two grid radii a and a + dR that bracket it, a >= rMin: a class at
// a + w dR gains w (1 - w) (3 a dR^2 + (1 + w) dR^3), at most
// 0.75 a dR^2 + 0.385 dR^3 (the largest w (1 - w) (1 + w) is 2 / 3^1.5),
// against a^3 at least. Restoring the volume fraction divides the number by
// at most 1 plus this; it cannot raise it.
double ChordRise(double dR, double rMin) {
  const double h = dR / rMin;
  return 0.75 * h * h + 0.385 * h * h * h;
}

// A class of 4e20 at 1 nm, g nm below a class of 1e19, over classes of 3e19,
// 1e19, 1e19 and 1e19 at 2 to 5 nm, re-gridded on five classes. Before the
// rescalings lin and quad read {4e20 / g, 3e19, 1e19, 1e19, 1e19} on 1 to
// 5 nm (the old radii 2 to 5 nm are grid radii, each over a gap of 1 nm); with
// the mean radius and the volume fraction restored, the first class holds
// more than the phase's 4.7e20 for g below 0.62905 (g = 0.5 nm: a dominant
// class over half a grid step). There each old class is shared instead
// between the grid radii that bracket it, {4e20 + (1 - g) 1e19,
// g 1e19 + 3e19, 1e19, 1e19, 1e19}, which keeps the mean radius and so the
// radii; then the volume fraction is restored. On a population of g from 0.5
// to 0.8 nm and just across the bound, each re-grid gives the reading, where
// that holds no more than the phase, and the sharing otherwise.
TEST(RegridSchemes, AReGridPuttingMoreThanThePhaseIntoAClassSharesTheOldClasses) {
  std::vector<double> gaps = {0.6290, 0.6291};
  for (int i = 0; i <= 30; ++i) gaps.push_back(0.5 + 0.01 * i);
  const std::vector<double> grid = {1, 2, 3, 4, 5};  // nm
  for (double g : gaps) {
    const std::vector<double> radius = {1, 1 + g, 2, 3, 4, 5};  // nm
    const std::vector<double> number = {4e20, 1e19, 3e19, 1e19, 1e19, 1e19};
    const Moments before = MomentsOf(radius, number);
    // The grid numbers with the mean radius and R^3 N of before restored:
    // radii times M0 / M1, numbers times the ratio of R^3 N.
    auto restored = [&](std::vector<double> n, std::vector<double>& r) {
      r = grid;
      const double factor = before.mean / MomentsOf(r, n).mean;
      for (double& v : r) v *= factor;
      const double scale = before.cubes / MomentsOf(r, n).cubes;
      for (double& v : n) v *= scale;
      return n;
    };
    std::vector<double> readRadius;
    std::vector<double> sharedRadius;
    const std::vector<double> read = restored({4e20 / g, 3e19, 1e19, 1e19, 1e19}, readRadius);
    const std::vector<double> shared =
        restored({4e20 + (1 - g) * 1e19, g * 1e19 + 3e19, 1e19, 1e19, 1e19}, sharedRadius);
    const bool over = *std::max_element(read.begin(), read.end()) > before.number;
    std::vector<double> const& expectedNumber = over ? shared : read;
    std::vector<double> const& expectedRadius = over ? sharedRadius : readRadius;
    for (NamedScheme scheme : {kLin, kQuad}) {
      SCOPED_TRACE(std::string(scheme.name) + ", g = " + std::to_string(g) + (over ? ", shared" : ", read"));
      std::vector<double> r = radius;
      for (double& v : r) v *= nm;
      Precipitate p = MakePhase(r, number, 5);
      (p.*scheme.run)();
      ASSERT_EQ(p.GetNumberOfClass(), 5u);
      // The sharing keeps the first radius, the reading moves it; the bound
      // of g is the hand computation's.
      EXPECT_EQ(std::fabs(Access::radius(p)[0] - nm) < 1e-13 * nm, g < 0.62905);
      // A few dozen operations on sums of five terms: 1e-13 relative.
      for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(Access::radius(p)[k], expectedRadius[k] * nm, 1e-13 * expectedRadius[k] * nm) << "class " << k;
        EXPECT_NEAR(Access::number(p)[k], expectedNumber[k], 1e-13 * expectedNumber[k]) << "class " << k;
      }
    }
  }
}

// Shapes of real runs whose density, read at the grid radii, put more than
// the phase into a grid class, lin and quad alike (by up to 1.2, 2.6, 28,
// 1.08 and 2.6 times the phase, in this order). A dominant class over half a
// grid step. A population within one grid step below a tail far above that
// holds most of the volume: the population is read at one grid radius on its
// edge, the grid between them reads the line joining the two, the mean-radius
// rescaling shrinks every radius 8 to 15 times and the volume rescaling then
// multiplies every number (onto a fine and a coarse grid). A population
// rising steeply to the top over a class far below: read over its narrow
// last gap, the last class takes the whole population, the mean-radius
// rescaling shrinks the radii by the bottom class's share and the volume
// rescaling raises that class above the phase. A fresh population below a
// broad older one, 600 classes onto 100. Each must end with no class above
// the phase, its first and last radii those of the old classes (the sharing
// keeps the mean radius), and its number lowered by no more than the
// sharing's rise of R^3 N (ChordRise).
TEST(RegridSchemes, UnresolvedPopulationsPutNoMoreThanThePhaseIntoAClass) {
  struct Case {
    char const* name;
    std::vector<double> radius;  // nm, increasing
    std::vector<double> number;
    unsigned int target;
  };
  std::vector<Case> cases;
  cases.push_back({"a dominant class over half a grid step", {1, 1.5, 2, 4, 5}, {4e20, 1e19, 1e19, 1e19, 1e19}, 5});
  // 20 classes over 0.1 nm from 1 nm, ten of 3e18 from 43.2 to 43.74 nm.
  for (unsigned int target : {100u, 10u}) {
    Case c{target == 100 ? "a population within a grid step below a far tail"
                         : "a population within a grid step below a far tail, onto ten classes",
           {}, {}, target};
    for (int i = 0; i < 20; ++i) {
      const double z = (i - 10) / 10.0 * 3.0;
      c.radius.push_back(1 + 0.1 * i / 20.0);
      c.number.push_back(1e21 * std::exp(-z * z));
    }
    for (int i = 0; i < 10; ++i) {
      c.radius.push_back(43.2 + 0.06 * i);
      c.number.push_back(3e18);
    }
    cases.push_back(c);
  }
  {
    // A class of 1e18 at 1 nm, then 50 classes over 1.4 nm up to 29.9 nm,
    // each e^0.6 times the one below, 2.2e19 in all.
    Case c{"a population rising to the top over a class far below", {1}, {1e18}, 50};
    for (int i = 1; i <= 50; ++i) {
      c.radius.push_back(28.5 + 1.4 * i / 50.0);
      c.number.push_back(1e19 * std::exp(30.0 * (i - 50) / 50.0));
    }
    cases.push_back(c);
  }
  {
    // 200 classes over 0.08 nm from 0.2 nm, then 400 falling from 1e18 to
    // 5e16 over 0.28 to 9.4 nm.
    Case c{"many classes onto few", {}, {}, 100};
    for (int i = 0; i < 200; ++i) {
      const double z = (i - 100) / 100.0 * 3.0;
      c.radius.push_back(0.2 + 0.08 * i / 200.0);
      c.number.push_back(1e20 * std::exp(-z * z));
    }
    for (int i = 0; i < 400; ++i) {
      c.radius.push_back(0.28 + 9.12 * i / 400.0);
      c.number.push_back(1e18 * std::exp(-3.0 * i / 400.0));
    }
    cases.push_back(c);
  }
  for (Case const& c : cases) {
    std::vector<double> radius = c.radius;
    for (double& r : radius) r *= nm;
    const double first = radius.front();
    const double last = radius.back();
    const double chord = ChordRise((last - first) / (c.target - 1), first);
    for (NamedScheme scheme : {kLin, kQuad}) {
      SCOPED_TRACE(std::string(c.name) + ", " + scheme.name);
      Precipitate p = MakePhase(radius, c.number, c.target);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      const double n0 = p.TotalNumberOfPrecipitates();
      (p.*scheme.run)();
      std::vector<double> const& n = Access::number(p);
      // The sharing keeps n0 and the sum of R N to rounding over a few
      // hundred terms; the volume rescaling only lowers: 1e-13 relative.
      EXPECT_LE(*std::max_element(n.begin(), n.end()), n0 * (1 + 1e-13));
      ExpectRegridded(p, c.target, m0, v0, scheme.name);
      EXPECT_NEAR(Access::radius(p).front(), first, 1e-13 * first);
      EXPECT_NEAR(Access::radius(p).back(), last, 1e-13 * last);
      EXPECT_LE(p.TotalNumberOfPrecipitates(), n0 * (1 + 1e-13));
      EXPECT_GE(p.TotalNumberOfPrecipitates(), n0 / (1 + chord));
    }
  }
}

// Random lists re-gridded by lin and quad, of four kinds in turn: 3 to 60
// classes with gaps from 1e-4 to 1 times a base gap and numbers over seven
// decades, onto 2 to 150 classes; the same with a tail 10 to 50 nm above the
// middle class; 3 to 60 evenly spaced classes onto as many, one of which
// holds 1e3 times the most of the others and has its upper neighbour moved
// down to 0.05 to 1 times their gap; a Gaussian population of 5 to 60 classes
// over 0.02 to 0.3 nm below a tail of 3 to 20 classes, 10 to 50 nm above,
// each holding 1e-5 to 1e-2 of the population's largest, onto 10 to 150.
// Every re-grid keeps what the frame promises (ExpectRegridded), scales its
// first and last radii, the old extreme radii, by one factor (the mean-radius
// rescaling), and puts no more than the phase into a class: by rounding
// only, 1e-13 relative over a few hundred terms. A re-grid that shares the
// old classes keeps the mean radius, so its end radii stay where they were;
// its number can only fall, by no more than the sharing's rise of R^3 N
// (ChordRise). A reading that holds no more than the phase in a class is
// left as it reads, its number moved by the reading.
TEST(RegridSchemes, NoReGridPutsMoreThanThePhaseIntoAClass) {
  std::mt19937 engine(20261216u);
  auto uniform = [&engine] { return (engine() + 0.5) / 4294967296.0; };
  auto between = [&uniform](int low, int high) { return low + static_cast<int>(uniform() * (high - low + 1)); };
  int shared = 0;
  int read = 0;
  for (int trial = 0; trial < 800; ++trial) {
    const int kind = trial % 4;
    std::vector<double> radius;
    std::vector<double> number;
    unsigned int target = 0;
    if (kind < 2) {
      const int classes = between(3, 60);
      const double base = (0.05 + 2.0 * uniform()) * nm;
      double r = (0.3 + 3.0 * uniform()) * nm;
      for (int i = 0; i < classes; ++i) {
        radius.push_back(r);
        number.push_back(std::pow(10.0, 14.0 + 7.0 * uniform()));
        r += base * std::pow(10.0, -4.0 * uniform());
        if (kind == 1 && i == classes / 2) r += (10.0 + 40.0 * uniform()) * nm;
      }
      target = static_cast<unsigned int>(between(2, 150));
    } else if (kind == 2) {
      const int classes = between(3, 60);
      const double gap = (0.05 + 2.0 * uniform()) * nm;
      const double r0 = (0.3 + 3.0 * uniform()) * nm;
      for (int i = 0; i < classes; ++i) {
        radius.push_back(r0 + i * gap);
        number.push_back(std::pow(10.0, 14.0 + 7.0 * uniform()));
      }
      const int dominant = between(0, classes - 3);
      number[dominant] = 1e3 * *std::max_element(number.begin(), number.end());
      radius[dominant + 1] = radius[dominant] + (0.05 + 0.95 * uniform()) * gap;
      target = static_cast<unsigned int>(classes);
    } else {
      const int count = between(5, 60);
      const double width = (0.02 + 0.28 * uniform()) * nm;
      const double r0 = (0.3 + 3.0 * uniform()) * nm;
      for (int i = 0; i < count; ++i) {
        const double z = (i - count / 2.0) / (count / 6.0);
        radius.push_back(r0 + width * i / count);
        number.push_back(1e21 * std::exp(-z * z));
      }
      const int tail = between(3, 20);
      const double start = radius.back() + (10.0 + 40.0 * uniform()) * nm;
      const double span = (0.1 + 4.9 * uniform()) * nm;
      for (int i = 0; i < tail; ++i) {
        radius.push_back(start + span * i / tail);
        number.push_back(1e21 * std::pow(10.0, -5.0 + 3.0 * uniform()));
      }
      target = static_cast<unsigned int>(between(10, 150));
    }
    const double first = radius.front();
    const double last = radius.back();
    const double chord = ChordRise((last - first) / (target - 1), first);
    for (NamedScheme scheme : {kLin, kQuad}) {
      SCOPED_TRACE(std::string(scheme.name) + ", trial " + std::to_string(trial));
      Precipitate p = MakePhase(radius, number, target);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      const double n0 = p.TotalNumberOfPrecipitates();
      (p.*scheme.run)();
      std::vector<double> const& n = Access::number(p);
      std::vector<double> const& grid = Access::radius(p);
      EXPECT_LE(*std::max_element(n.begin(), n.end()), n0 * (1 + 1e-13));
      ExpectRegridded(p, target, m0, v0, scheme.name);
      const double factor = grid.front() / first;
      EXPECT_NEAR(grid.back() / last, factor, 1e-13 * factor);
      if (std::fabs(factor - 1.0) < 1e-13) {
        ++shared;
        EXPECT_LE(p.TotalNumberOfPrecipitates(), n0 * (1 + 1e-13));
        EXPECT_GE(p.TotalNumberOfPrecipitates(), n0 / (1 + chord));
      } else {
        ++read;
      }
    }
  }
  // Both ways are taken often (134 and 1466 times with this seed).
  EXPECT_GE(shared, 100);
  EXPECT_GE(read, 1000);
}

// Restoring the mean radius that a reading missed rescales the radii. A
// reading that overweights the top of a population shrinks them: the grid
// stays within the largest particle and its step only grows finer, so the
// reading is kept however far it shrinks them. Twenty classes of 1e21 every
// 0.2 nm from 1 to 4.8 nm and one more g above the last, g from 0.03 to
// 0.1 nm, onto 50 classes: the last class read over its narrow gap shrinks
// the radii by up to 0.5 nm, beyond the grid step (0.08 nm) and the widest
// gap (0.2 nm) where g is 0.06 nm or less.
TEST(RegridSchemes, AReadingThatShrinksTheRadiiIsKeptHoweverFar) {
  for (NamedScheme scheme : {kLin, kQuad}) {
    int beyond = 0;
    for (int i = 3; i <= 10; ++i) {
      const double g = 0.01 * i;
      SCOPED_TRACE(std::string(scheme.name) + ", g = " + std::to_string(g));
      std::vector<double> radius;
      for (int k = 0; k < 20; ++k) radius.push_back((1.0 + 0.2 * k) * nm);
      radius.push_back((4.8 + g) * nm);
      Precipitate p = MakePhase(radius, std::vector<double>(radius.size(), 1e21), 50);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      ExpectRegridded(p, 50, m0, v0, scheme.name);
      // The reading, rescaled: both ends moved down by one factor. Shared,
      // the old end radii would stand.
      std::vector<double> const& grid = Access::radius(p);
      const double factor = grid.front() / radius.front();
      EXPECT_LT(factor, 1.0 - 1e-3);
      EXPECT_NEAR(grid.back() / radius.back(), factor, 1e-13 * factor);
      const double dR = (radius.back() - radius.front()) / 49.0;
      if (radius.back() - grid.back() > std::max(dR, 0.2 * nm)) ++beyond;
    }
    EXPECT_GE(beyond, 3) << scheme.name;
  }
}

// A reading that lifts the grid above the largest class by more than a grid
// step has not resolved the classes, unless a gap between them is as wide
// as the lift: then the classes themselves are that coarse, and the reading
// is kept. Twenty nuclei of 5e20 crowded at the foot, from 1.5 to 7 nm,
// read as a spike there; eleven classes from 8 to 18 nm, each e^(-2/3)
// times the one below from 1e21; a last class, e^(-2/3) times that, at 19
// to 30 nm, its gap widening from 1 to 12 nm; onto 60 classes. The lift
// grows with the last class's height more slowly than its gap (to 8 nm at
// 30 nm): the re-grids share the old classes up to where the gap meets the
// lift, some 4 nm, and keep the reading beyond.
TEST(RegridSchemes, AGridLiftedAboveTheLargestClassIsKeptWhereAGapIsAsWideAsTheLift) {
  for (NamedScheme scheme : {kLin, kQuad}) {
    int shared = 0;
    int kept = 0;
    for (int i = 0; i <= 22; ++i) {
      const double top = 19.0 + 0.5 * i;  // nm
      SCOPED_TRACE(std::string(scheme.name) + ", last class at " + std::to_string(top) + " nm");
      std::vector<double> radius;
      std::vector<double> number;
      for (int k = 0; k < 20; ++k) {
        radius.push_back((1.5 + 5.5 * (k / 19.0) * (k / 19.0)) * nm);
        number.push_back(5e20);
      }
      for (int k = 0; k <= 11; ++k) {
        radius.push_back((k < 11 ? 8.0 + k : top) * nm);
        number.push_back(1e21 * std::exp(-k / 1.5));
      }
      Precipitate p = MakePhase(radius, number, 60);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      ExpectRegridded(p, 60, m0, v0, scheme.name);
      std::vector<double> const& grid = Access::radius(p);
      const double last = radius.back();
      if (std::fabs(grid.back() - last) < 1e-13 * last) {
        // Shared below every kept reading.
        EXPECT_EQ(kept, 0);
        EXPECT_NEAR(grid.front(), radius.front(), 1e-13 * radius.front());
        ++shared;
        continue;
      }
      const double lift = grid.back() - last;
      const double gap = (top - 18.0) * nm;
      const double dR = (last - radius.front()) / 59.0;
      EXPECT_GT(lift, dR);
      EXPECT_LE(lift, gap);
      // The first reading kept lies where the gap meets the lift.
      if (kept == 0) {
        EXPECT_GT(lift, 0.9 * gap);
      }
      ++kept;
    }
    EXPECT_GE(shared, 5) << scheme.name;
    EXPECT_GE(kept, 5) << scheme.name;
  }
}

TEST(QuadClassManagement, NegativeParabolaFallsBackToTheLine) {
  // A sharp peak between two near-empty classes: the parabola through three
  // neighbours dips below zero beside the peak, where the straight line
  // through the outer two is used instead.
  Precipitate p = MakePhase({1 * nm, 1.2 * nm, 1.4 * nm, 1.6 * nm, 3 * nm, 5 * nm},
                            {1e18, 1e23, 1e18, 1e22, 1e18, 1e16}, 40);
  const double m0 = p.MeanRadius();
  const double v0 = p.VolumeFraction();
  p.QuadClassManagement();
  ExpectRegridded(p, 40, m0, v0, "quad");
}

}  // namespace
