// Populations of lin and quad: each class keeps the population it was laid on
// a grid with; the nuclei since the last re-grid are parted into groups, each
// joining the population that holds particles near it or starting its own;
// populations that meet, or beyond four the two nearest, become one; each is
// laid on an even grid of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

struct PrecipitateTestAccess {
  static std::vector<double> const& radius(Precipitate const& p) { return p.radius; }
  static std::vector<double> const& number(Precipitate const& p) { return p.number; }
  static std::vector<std::uint8_t> const& population(Precipitate const& p) { return p.population; }
  // The populations of the first labels.size() classes, as a re-grid leaves
  // them; the classes past them are nuclei since.
  static void SetPopulation(Precipitate& p, std::vector<std::uint8_t> labels) { p.population = std::move(labels); }
};

namespace {

using Access = PrecipitateTestAccess;

constexpr double nm = 1e-9;

struct NamedScheme {
  const char* name;
  void (Precipitate::*run)();
  double code;  // classManagementType
};
const NamedScheme kLin = {"lin", &Precipitate::LinClassManagement, 3.0};
const NamedScheme kQuad = {"quad", &Precipitate::QuadClassManagement, 5.0};
const NamedScheme kSchemes[] = {kLin, kQuad};

// The classes of a phase: those laid on a grid, each with its population,
// then the nuclei since the last re-grid. Radii in nm.
struct Classes {
  std::vector<double> laidRadius;
  std::vector<double> laidNumber;
  std::vector<std::uint8_t> labels;
  std::vector<double> nucleusRadius;
  std::vector<double> nucleusNumber;

  void Laid(std::uint8_t label, double r, double n) {
    laidRadius.push_back(r * nm);
    laidNumber.push_back(n);
    labels.push_back(label);
  }
  void Nucleus(double r, double n) {
    nucleusRadius.push_back(r * nm);
    nucleusNumber.push_back(n);
  }
  // count classes evenly from lo to hi nm, a bell over them, holding total.
  void Bell(std::uint8_t label, int count, double lo, double hi, double total) {
    std::vector<double> weight;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
      const double z = (i - 0.5 * (count - 1)) / (0.25 * count);
      weight.push_back(std::exp(-0.5 * z * z));
      sum += weight.back();
    }
    for (int i = 0; i < count; ++i) Laid(label, lo + (hi - lo) * i / (count - 1), total * weight[i] / sum);
  }
  std::vector<double> Radius() const {
    std::vector<double> r = laidRadius;
    r.insert(r.end(), nucleusRadius.begin(), nucleusRadius.end());
    return r;
  }
  std::vector<double> Number() const {
    std::vector<double> n = laidNumber;
    n.insert(n.end(), nucleusNumber.begin(), nucleusNumber.end());
    return n;
  }
};

Precipitate MakePhase(Classes const& c, NamedScheme scheme, unsigned int target, std::string const& name = "theta") {
  Precipitate p{std::vector<Element>{}};
  p.DefineInitialDistribution(c.Radius(), c.Number());
  Access::SetPopulation(p, c.labels);
  p.SetTargetClassNumber(target);
  p.SetName(name);
  double code = scheme.code;
  p.SetClassManagementType(code);
  return p;
}

// A phase of the given classes all laid on one grid, re-gridded.
Precipitate AloneRegridded(std::vector<double> const& radius, std::vector<double> const& number, NamedScheme scheme,
                           unsigned int target) {
  Precipitate p{std::vector<Element>{}};
  p.DefineInitialDistribution(radius, number);
  Access::SetPopulation(p, std::vector<std::uint8_t>(radius.size(), 0));
  p.SetTargetClassNumber(target);
  (p.*scheme.run)();
  return p;
}

// One population as the last re-grid left it.
struct Group {
  std::vector<double> radius;
  std::vector<double> number;
  double lo() const { return radius.front(); }
  double hi() const { return radius.back(); }
  double Total() const {
    double sum = 0.0;
    for (double v : number) sum += v;
    return sum;
  }
};

// The populations of a phase just re-gridded, by label (in increasing mean
// radius), each with its classes in the order of the list; and what every
// re-grid promises: one label a class, the labels 0 to count - 1, radii in
// increasing order, numbers finite and not negative.
std::vector<Group> PopulationsOf(Precipitate const& p) {
  std::vector<double> const& r = Access::radius(p);
  std::vector<double> const& n = Access::number(p);
  std::vector<std::uint8_t> const& labels = Access::population(p);
  EXPECT_EQ(r.size(), p.GetNumberOfClass());
  EXPECT_EQ(n.size(), p.GetNumberOfClass());
  EXPECT_EQ(labels.size(), p.GetNumberOfClass());
  std::vector<Group> groups;
  for (std::size_t i = 0; i < r.size() && i < labels.size(); ++i) {
    EXPECT_TRUE(std::isfinite(n[i]) && n[i] >= 0.0) << "class " << i << ": " << n[i];
    if (i > 0) {
      EXPECT_GE(r[i], r[i - 1]) << "class " << i;
    }
    if (labels[i] >= groups.size()) groups.resize(labels[i] + 1u);
    groups[labels[i]].radius.push_back(r[i]);
    groups[labels[i]].number.push_back(n[i]);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) EXPECT_FALSE(groups[g].radius.empty()) << "no class labelled " << g;
  return groups;
}

// The group is the given classes laid on a grid alone: same radii and
// numbers, up to rounding.
void ExpectLaidAsAlone(Group const& group, Precipitate const& alone, const char* what) {
  SCOPED_TRACE(what);
  std::vector<double> const& r = Access::radius(alone);
  std::vector<double> const& n = Access::number(alone);
  ASSERT_EQ(group.radius.size(), r.size());
  for (std::size_t k = 0; k < r.size(); ++k) {
    EXPECT_NEAR(group.radius[k], r[k], 1e-13 * r[k]) << "class " << k;
    EXPECT_NEAR(group.number[k], n[k], 1e-12 * n[k] + 1e-300) << "class " << k;
  }
}

// The laid classes of each population given, in their order, by increasing
// mean radius.
std::vector<Group> GivenPopulations(Classes const& c) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < c.labels.size(); ++i) {
    if (c.labels[i] >= groups.size()) groups.resize(c.labels[i] + 1u);
    groups[c.labels[i]].radius.push_back(c.laidRadius[i]);
    groups[c.labels[i]].number.push_back(c.laidNumber[i]);
  }
  auto mean = [](Group const& g) {
    double moment = 0.0;
    for (std::size_t i = 0; i < g.radius.size(); ++i) moment += g.radius[i] * g.number[i];
    return moment / g.Total();
  };
  std::sort(groups.begin(), groups.end(), [&](Group const& a, Group const& b) { return mean(a) < mean(b); });
  return groups;
}

// The warnings about populations in log.log.
std::vector<std::string> PopulationLines() {
  std::vector<std::string> said;
  for (std::string const& line : testsupport::readLines("log.log"))
    if (line.find("Class management") != std::string::npos) said.push_back(line);
  return said;
}

// The phase with the nuclei appended, r in nm, its classes keeping their
// populations.
void AddNuclei(Precipitate& p, std::vector<double> const& r, std::vector<double> const& n) {
  std::vector<std::uint8_t> const labels = Access::population(p);
  std::vector<double> radius = Access::radius(p);
  std::vector<double> number = Access::number(p);
  for (double v : r) radius.push_back(v * nm);
  number.insert(number.end(), n.begin(), n.end());
  p.DefineInitialDistribution(radius, number);
  Access::SetPopulation(p, labels);
}

// One grid of T classes evenly spaced, the phase's mean radius and volume
// fraction kept, every class of population 0.
void ExpectOneGrid(Precipitate const& p, unsigned int target, double m0, double v0) {
  std::vector<double> const& r = Access::radius(p);
  ASSERT_EQ(p.GetNumberOfClass(), target);
  ASSERT_EQ(r.size(), target);
  const double step = (r.back() - r.front()) / (target - 1);
  for (std::size_t k = 0; k < target; ++k) EXPECT_NEAR(r[k], r.front() + k * step, 1e-12 * r.back()) << "class " << k;
  EXPECT_EQ(Access::population(p), std::vector<std::uint8_t>(target, 0));
  EXPECT_NEAR(p.MeanRadius(), m0, 1e-12 * m0);
  EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
}

// Every test runs in a directory of its own, where the phase writes log.log.
class ClassPopulations : public ::testing::Test {
protected:
  testsupport::ScopedTempDir dir;
};

}  // namespace

// 1 to 4 nuclei at 1 nm holding most of the number, beside a coarse
// population laid from 20 to 30 nm that holds nothing near them: the nuclei
// start a population of their own and each population is laid as it would
// be alone, so the phase keeps its number whatever the count of nuclei:
// read on one grid with the coarse classes, a few nuclei, far narrower than
// its step, come out many times as many.
TEST_F(ClassPopulations, NucleiBesideACoarsePopulationHoldingNothingNearThemStartTheirOwn) {
  for (NamedScheme scheme : kSchemes) {
    double last = 0.0;
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(std::string(scheme.name) + ", " + std::to_string(k) + " nuclei");
      Classes c;
      c.Bell(0, 50, 20, 30, 1e21);
      double nucleusMoment = 0.0;
      for (int i = 0; i < k; ++i) {
        c.Nucleus(1.0 + 0.01 * i, 1e23 / k);
        nucleusMoment += c.nucleusRadius.back() * 1e23 / k;
      }
      Precipitate p = MakePhase(c, scheme, 100);
      const double n0 = p.TotalNumberOfPrecipitates();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      const double f = p.TotalNumberOfPrecipitates() / n0;
      EXPECT_NEAR(f, 1.0, 0.02);
      if (last > 0.0) {
        EXPECT_NEAR(f, last, 0.01);
      }
      last = f;
      EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
      EXPECT_EQ(p.GetNumberOfClass(), k == 1 ? 101u : 200u);
      std::vector<Group> pops = PopulationsOf(p);
      ASSERT_EQ(pops.size(), 2u);
      ExpectLaidAsAlone(pops[0], AloneRegridded(c.nucleusRadius, c.nucleusNumber, scheme, 100), "nuclei");
      ExpectLaidAsAlone(pops[1], AloneRegridded(c.laidRadius, c.laidNumber, scheme, 100), "coarse");
      // A grid that resolves its population moves its number by a few per
      // cent at most, and keeps its mean radius.
      double moment = 0.0;
      for (std::size_t i = 0; i < pops[0].radius.size(); ++i) moment += pops[0].radius[i] * pops[0].number[i];
      EXPECT_NEAR(pops[0].Total(), 1e23, 0.02 * 1e23);
      EXPECT_NEAR(moment / pops[0].Total(), nucleusMoment / 1e23, 1e-12 * nm);
      EXPECT_NEAR(pops[1].Total(), 1e21, 0.02 * 1e21);
    }
  }
}

// Nuclei near a population, which holds particles within twice their radii,
// join it: the phase stays on one grid, with nothing in the log. A bell of
// 60 classes from 0.61 to 0.75 nm above a thin tail of shrinking classes
// down to 0.117 nm, on 500 classes, with nuclei in the tail, at the bell's
// foot and above its top.
TEST_F(ClassPopulations, NucleiNearAPopulationJoinIt) {
  for (double at : {0.45, 0.6, 1.3}) {
    for (NamedScheme scheme : kSchemes) {
      SCOPED_TRACE(std::string(scheme.name) + ", nuclei at " + std::to_string(at) + " nm");
      Classes c;
      for (int i = 0; i < 20; ++i) c.Laid(0, 0.117 + (0.61 - 0.117) * i / 20.0, 1e19);
      for (int i = 0; i < 60; ++i) {
        const double z = (i - 30) / 10.0;
        c.Laid(0, 0.61 + 0.14 * i / 59.0, 1e21 * std::exp(-z * z / 2.0));
      }
      for (int i = 0; i < 3; ++i) c.Nucleus(at + 0.002 * i, 1e20);
      Precipitate p = MakePhase(c, scheme, 500);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      ExpectOneGrid(p, 500, m0, v0);
    }
  }
  EXPECT_EQ(PopulationLines(), std::vector<std::string>{});
}

// Nuclei join a population that holds 1 % of its number or more within
// twice their radii, and otherwise start their own. Ten nuclei in a bell
// from 1 to 1.36 nm, half as many as a population laid from 1.5 to 8 nm that
// holds a share s of its number at 1.5 to 1.9 nm and the rest from 3 nm, s
// scanned finely from 0.5 % to 2 %: below 1 % two populations of 100
// classes each, from 1 % one grid of 100 that resolves the nuclei. Across
// the change the number after the re-grid moves little from one s to the
// next.
TEST_F(ClassPopulations, NucleiJoinAPopulationFromAShareOfOnePerCentNearThem) {
  for (NamedScheme scheme : kSchemes) {
    int joined = 0;
    int apart = 0;
    double last = 0.0;
    for (int step = 0; step < 30; ++step) {
      const double s = 0.00525 + 0.0005 * step;
      SCOPED_TRACE(std::string(scheme.name) + ", s = " + std::to_string(s));
      Classes c;
      c.Bell(0, 5, 1.5, 1.9, s * 1e21);
      c.Bell(0, 60, 3, 8, (1 - s) * 1e21);
      for (int i = 0; i < 10; ++i) c.Nucleus(1.0 + 0.04 * i, 1e20 * std::exp(-(i - 4.5) * (i - 4.5) / 8.0));
      Precipitate p = MakePhase(c, scheme, 100);
      const double n0 = p.TotalNumberOfPrecipitates();
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      const double f = p.TotalNumberOfPrecipitates() / n0;
      EXPECT_NEAR(f, 1.0, 0.03);
      if (last > 0.0) {
        EXPECT_NEAR(f, last, 0.02);
      }
      last = f;
      EXPECT_EQ(p.GetNumberOfClass(), s > 0.01 ? 100u : 200u);
      if (s > 0.01) {
        ++joined;
        ExpectOneGrid(p, 100, m0, v0);
      } else {
        ++apart;
        std::vector<Group> pops = PopulationsOf(p);
        ASSERT_EQ(pops.size(), 2u);
        ExpectLaidAsAlone(pops[0], AloneRegridded(c.nucleusRadius, c.nucleusNumber, scheme, 100), "nuclei");
        ExpectLaidAsAlone(pops[1], AloneRegridded(c.laidRadius, c.laidNumber, scheme, 100), "the population");
      }
    }
    EXPECT_EQ(apart, 10) << scheme.name;
    EXPECT_EQ(joined, 20) << scheme.name;
  }
}

// What is near nuclei reaches twice their radii, down and up: a population
// laid from 10 to 20 nm that holds 5 % of its number in one class at x,
// below or above three nuclei of 1 to 1.02 nm, takes them in while x lies
// within a factor 2 of them, and leaves them a population of their own
// beyond.
TEST_F(ClassPopulations, NearIsWithinTwiceTheNucleiRadii) {
  struct Case {
    double x;  // nm
    bool joined;
  };
  const Case cases[] = {{1.0 / 2.1, false}, {1.0 / 1.9, true}, {1.0 / 1.4, true},
                        {1.02 * 1.4, true},  {1.02 * 1.9, true}, {1.02 * 2.1, false}};
  for (Case const& k : cases) {
    for (NamedScheme scheme : kSchemes) {
      SCOPED_TRACE(std::string(scheme.name) + ", x = " + std::to_string(k.x) + " nm");
      Classes c;
      c.Laid(0, k.x, 0.05e21);
      c.Bell(0, 40, 10, 20, 0.95e21);
      for (int i = 0; i < 3; ++i) c.Nucleus(1.0 + 0.01 * i, 1e21 / 3);
      Precipitate p = MakePhase(c, scheme, 100);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      EXPECT_EQ(p.GetNumberOfClass(), k.joined ? 100u : 200u);
      if (k.joined) {
        ExpectOneGrid(p, 100, m0, v0);
      } else {
        std::vector<Group> pops = PopulationsOf(p);
        ASSERT_EQ(pops.size(), 2u);
        ExpectLaidAsAlone(pops[0], AloneRegridded(c.nucleusRadius, c.nucleusNumber, scheme, 100), "nuclei");
        ExpectLaidAsAlone(pops[1], AloneRegridded(c.laidRadius, c.laidNumber, scheme, 100), "the population");
      }
    }
  }
}
// The last nuclei of a phase that stops nucleating sit just below its
// population, too few to last as one of their own: a group under 1 % of a
// population's number, no further than twice below its smallest class,
// joins it, even where the population holds little near it. A population
// laid from 5 nm (0.5 % of its number, too little to take nuclei in by
// itself) and 10 to 20 nm: a nucleus of 1e-5 or 0.9 % of it at 3 nm, or
// at 2.6 nm, joins it; one of 2 % or 1.1 %, or one below 2.5 nm, stays
// apart.
TEST_F(ClassPopulations, TheLastFewNucleiAtTheFootOfAPopulationJoinIt) {
  struct Case {
    double r;      // nm
    double share;  // of the population's number
    bool joined;
  };
  const Case cases[] = {{3.0, 1e-5, true}, {2.6, 1e-5, true},  {2.4, 1e-5, false},
                        {3.0, 0.009, true}, {3.0, 0.02, false}, {4.9, 0.011, false}};
  for (Case const& k : cases) {
    for (NamedScheme scheme : kSchemes) {
      SCOPED_TRACE(std::string(scheme.name) + ", " + std::to_string(k.r) + " nm, share " + std::to_string(k.share));
      Classes c;
      c.Laid(0, 5.0, 0.005e21);
      c.Bell(0, 40, 10, 20, 0.995e21);
      c.Nucleus(k.r, k.share * 1e21);
      Precipitate p = MakePhase(c, scheme, 100);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      if (k.joined) {
        EXPECT_EQ(p.GetNumberOfClass(), 100u);
        ExpectOneGrid(p, 100, m0, v0);
      } else {
        // A population of one class stays as it stands.
        EXPECT_EQ(p.GetNumberOfClass(), 101u);
        EXPECT_EQ(PopulationsOf(p).size(), 2u);
      }
    }
  }
}

// Two populations become one once the mean radius of each lies within the
// other's radii, and stay apart otherwise: overlapping bells are laid on one
// grid of 100 classes, bells far apart on 100 classes each. A coarse
// population whose shrinking tail reaches down through a fresh one holds
// the fresh one's mean radius, but the fresh one does not hold the coarse
// one's: they stay apart, each laid as it would be alone (its number kept),
// in one list sorted by radius; so whichever of them was labelled first.
TEST_F(ClassPopulations, PopulationsMergeWhereEachHoldsTheOthersMeanRadius) {
  struct Case {
    const char* name;
    Classes classes;
    bool one;
  };
  std::vector<Case> cases;
  {
    Case k{"overlapping bells", {}, true};
    k.classes.Bell(0, 30, 1, 5, 1e21);
    k.classes.Bell(1, 30, 2, 6, 2e21);
    cases.push_back(k);
  }
  {
    Case k{"bells apart", {}, false};
    k.classes.Bell(0, 30, 1, 2, 1e22);
    k.classes.Bell(1, 30, 10, 12, 1e20);
    cases.push_back(k);
  }
  for (std::uint8_t coarse : {0, 1}) {
    Case k{coarse == 0 ? "a coarse tail through a fresh population, coarse first"
                       : "a coarse tail through a fresh population, fresh first",
           {}, false};
    const std::uint8_t fresh = 1 - coarse;
    // Sparse shrinking classes from 0.8 to 18 nm below a bell from 20 to 30 nm.
    for (int i = 0; i < 10; ++i) k.classes.Laid(coarse, 0.8 + (18.0 - 0.8) * i / 9.0, 1e18);
    k.classes.Bell(coarse, 40, 20, 30, 1e21);
    k.classes.Bell(fresh, 20, 1.0, 1.5, 1e22);
    cases.push_back(k);
  }
  for (Case const& k : cases) {
    for (NamedScheme scheme : kSchemes) {
      SCOPED_TRACE(std::string(k.name) + ", " + scheme.name);
      Precipitate p = MakePhase(k.classes, scheme, 100);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      EXPECT_EQ(p.GetNumberOfClass(), k.one ? 100u : 200u);
      if (k.one) {
        ExpectOneGrid(p, 100, m0, v0);
        continue;
      }
      std::vector<Group> pops = PopulationsOf(p);
      ASSERT_EQ(pops.size(), 2u);
      EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
      // Each laid as it would be alone, the lower mean radius first.
      std::vector<Group> given = GivenPopulations(k.classes);
      ASSERT_EQ(given.size(), 2u);
      ExpectLaidAsAlone(pops[0], AloneRegridded(given[0].radius, given[0].number, scheme, 100), "lower");
      ExpectLaidAsAlone(pops[1], AloneRegridded(given[1].radius, given[1].number, scheme, 100), "upper");
    }
  }
}

// At most four populations: four laid ones of mean radii about 2, 3, 10 and
// 40 nm, and nuclei at 0.4 nm far from all of them. The nuclei start a fifth
// population, and the two of nearest mean radius, at 2 and 3 nm, become one:
// four grids of 100 classes, each laid as its classes would be alone.
TEST_F(ClassPopulations, BeyondFourPopulationsTheTwoNearestBecomeOne) {
  Classes c;
  c.Bell(0, 20, 1.8, 2.2, 1e21);
  c.Bell(1, 20, 2.7, 3.3, 1e21);
  c.Bell(2, 20, 9, 11, 1e20);
  c.Bell(3, 20, 36, 44, 1e19);
  for (int i = 0; i < 3; ++i) c.Nucleus(0.4 + 0.01 * i, 1e22);
  std::vector<Group> given = GivenPopulations(c);
  Group nearest;
  for (int g : {0, 1}) {
    nearest.radius.insert(nearest.radius.end(), given[g].radius.begin(), given[g].radius.end());
    nearest.number.insert(nearest.number.end(), given[g].number.begin(), given[g].number.end());
  }
  for (NamedScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    Precipitate p = MakePhase(c, scheme, 100);
    const double v0 = p.VolumeFraction();
    (p.*scheme.run)();
    EXPECT_EQ(p.GetNumberOfClass(), 400u);
    std::vector<Group> pops = PopulationsOf(p);
    ASSERT_EQ(pops.size(), 4u);
    ExpectLaidAsAlone(pops[0], AloneRegridded(c.nucleusRadius, c.nucleusNumber, scheme, 100), "nuclei");
    ExpectLaidAsAlone(pops[1], AloneRegridded(nearest.radius, nearest.number, scheme, 100), "2 and 3 nm");
    ExpectLaidAsAlone(pops[2], AloneRegridded(given[2].radius, given[2].number, scheme, 100), "10 nm");
    ExpectLaidAsAlone(pops[3], AloneRegridded(given[3].radius, given[3].number, scheme, 100), "40 nm");
    EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
  }
}

// Nuclei without a population, as a list just loaded, are parted into groups:
// those up to twice the radius below which nine tenths of their number lie,
// then the nuclei beyond, parted the same way. A core of 41 equal classes
// from 1 to 2 nm (nine tenths of it below 1.9 nm) with a thin tail, a
// thousandth of its classes' number and falling, spaced by 1.2 % of the
// radius from it up to x times 1.9 nm, x scanned finely from 1.75 to 2.25:
// while the tail stays within 3.8 nm, one grid of 200 classes; beyond, its
// classes there are a population of their own. Across the change the number
// after the re-grid moves little from one x to the next. The same tail below
// the core, down to 1.1 nm / x for x up to 8, stays on the one grid: nuclei
// below the core stretch its grid by less than its lowest radius.
TEST_F(ClassPopulations, ALoadedListIsPartedBeyondTwiceItsCore) {
  for (bool above : {true, false}) {
    for (NamedScheme scheme : kSchemes) {
      int apart = 0;
      int whole = 0;
      double last = 0.0;
      for (double x = 1.75; x < (above ? 2.25 : 8.0); x *= 1.005) {
        SCOPED_TRACE(std::string(above ? "above, " : "below, ") + scheme.name + ", x = " + std::to_string(x));
        Classes c;
        for (int i = 0; i <= 40; ++i) c.Nucleus(1.0 + 0.025 * i, 1e22 / 41);
        std::size_t beyond = 0;
        for (int j = 0;; ++j) {
          const double r = above ? 2.0125 * std::pow(1.012, j) : 0.9875 / std::pow(1.012, j);
          if (above ? r > 1.9 * x : r < 1.1 / x) break;
          c.Nucleus(r, 1e22 / 41 * 1e-3 * std::exp(-0.02 * j));
          if (above && r > 3.8) ++beyond;
        }
        Precipitate p = MakePhase(c, scheme, 200);
        const double n0 = p.TotalNumberOfPrecipitates();
        const double m0 = p.MeanRadius();
        const double v0 = p.VolumeFraction();
        (p.*scheme.run)();
        const double f = p.TotalNumberOfPrecipitates() / n0;
        EXPECT_NEAR(f, 1.0, 0.05);
        if (last > 0.0) {
          EXPECT_NEAR(f, last, 0.01);
        }
        last = f;
        EXPECT_EQ(p.GetNumberOfClass(), beyond == 0 ? 200u : beyond == 1 ? 201u : 400u);
        if (beyond == 0) {
          ++whole;
          ExpectOneGrid(p, 200, m0, v0);
        } else {
          ++apart;
          std::vector<Group> pops = PopulationsOf(p);
          ASSERT_EQ(pops.size(), 2u);
          EXPECT_EQ(pops[0].radius.size(), 200u);
          EXPECT_EQ(pops[1].radius.size(), beyond == 1 ? 1u : 200u);
          EXPECT_GT(pops[1].lo(), 3.8 * nm) << pops[1].lo() << " " << pops[1].hi();
        }
      }
      EXPECT_GE(whole, 10) << scheme.name;
      if (above) {
        EXPECT_GE(apart, 10) << scheme.name;
      }
    }
  }
}

// A list just loaded that is one population stays on one grid, with nothing
// in the log: a smooth bell, and nuclei of nearly one radius, most of them
// within a fifth of their range (a few picometres).
TEST_F(ClassPopulations, ALoadedPopulationStaysOnOneGrid) {
  std::vector<Classes> lists(2);
  for (int i = 0; i < 60; ++i) {
    const double z = (i - 30) / 10.0;
    lists[0].Nucleus(2.0 + 4.0 * i / 59.0, 1e21 * std::exp(-z * z / 2.0));
  }
  for (int i = 0; i < 40; ++i) lists[1].Nucleus(0.266 + 0.01 * i / 39.0, i < 32 ? 1e18 : 1e21);
  for (Classes const& c : lists) {
    for (NamedScheme scheme : kSchemes) {
      SCOPED_TRACE(std::string(scheme.name) + (&c == &lists[0] ? ", bell" : ", nuclei"));
      Precipitate p = MakePhase(c, scheme, 100);
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      ExpectOneGrid(p, 100, m0, v0);
    }
  }
  EXPECT_EQ(PopulationLines(), std::vector<std::string>{});
}

// Fresh nuclei crowded at the foot of a population, their number per unit
// radius highest at the smallest: twenty from 1.5 to 7 nm below twelve
// classes laid from 8 to 60 nm, on 60 classes. The grid class at 1.5 nm
// reads that density over a whole grid step, several times what the nuclei
// hold within it, and restoring the mean radius lifted the grid to 97 nm,
// halving the number; with as many nuclei added at every re-grid, as a
// phase that keeps nucleating gets them, the grid reached further each
// time, its step coarser and the next reading worse, until radii overflowed
// and a class was rescaled below an atom. No class rises above the largest
// by a grid step (0.99 nm) or more, and the first re-grid keeps the number
// within a per cent.
TEST_F(ClassPopulations, NucleiCrowdedAtAPopulationsFootLiftNoClassAboveTheLargest) {
  std::vector<double> nucleusRadius;
  for (int k = 0; k < 20; ++k) nucleusRadius.push_back(1.5 + 5.5 * (k / 19.0) * (k / 19.0));
  std::vector<double> const nucleusNumber(nucleusRadius.size(), 5e20);
  for (NamedScheme scheme : kSchemes) {
    Classes c;
    for (int k = 0; k < 12; ++k) c.Laid(0, 8.0 + 52.0 * k / 11.0, 1e21 * std::exp(-k / 1.5));
    for (std::size_t k = 0; k < nucleusRadius.size(); ++k) c.Nucleus(nucleusRadius[k], nucleusNumber[k]);
    Precipitate p = MakePhase(c, scheme, 60);
    for (int regrid = 0; regrid < 10; ++regrid) {
      SCOPED_TRACE(std::string(scheme.name) + ", re-grid " + std::to_string(regrid));
      const double n0 = p.TotalNumberOfPrecipitates();
      const double m0 = p.MeanRadius();
      const double v0 = p.VolumeFraction();
      (p.*scheme.run)();
      std::vector<double> const& r = Access::radius(p);
      EXPECT_LT(r.back(), 60.99 * nm);
      EXPECT_GT(r.front(), 1 * nm);
      EXPECT_NEAR(p.MeanRadius(), m0, 1e-12 * m0);
      EXPECT_NEAR(p.VolumeFraction(), v0, 1e-12 * v0);
      if (regrid == 0) {
        EXPECT_NEAR(p.TotalNumberOfPrecipitates(), n0, 0.01 * n0);
      }
      AddNuclei(p, nucleusRadius, nucleusNumber);
    }
  }
}

// A population of no number has no mean radius or volume fraction to keep:
// it stays as it stands while the other population is laid on its grid.
TEST_F(ClassPopulations, APopulationOfNoNumberStaysAsItStands) {
  Classes c;
  for (int i = 0; i < 5; ++i) c.Laid(0, 5.0 + i, 0.0);
  c.Bell(1, 30, 20, 30, 1e21);
  Classes coarse;
  coarse.Bell(0, 30, 20, 30, 1e21);
  for (NamedScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    Precipitate p = MakePhase(c, scheme, 100);
    (p.*scheme.run)();
    EXPECT_EQ(p.GetNumberOfClass(), 105u);
    std::vector<Group> pops = PopulationsOf(p);
    ASSERT_EQ(pops.size(), 2u);
    ASSERT_EQ(pops[0].radius.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(pops[0].radius[i], (5.0 + i) * nm);
      EXPECT_EQ(pops[0].number[i], 0.0);
    }
    ExpectLaidAsAlone(pops[1], AloneRegridded(coarse.laidRadius, coarse.laidNumber, scheme, 100), "coarse");
  }
}

// Dissolution keeps each kept class with its population: three classes of
// a fine population dissolve, and the re-grid then lays the fine one and a
// coarse one each on a grid of its own, as they would be alone (loaded
// without populations, the two would be parted as one). The labels are
// those of the kept classes, one each and no more: a nucleus that the next
// step's nucleation appends has none, and joins the population near it.
TEST_F(ClassPopulations, DissolutionKeepsEachClassWithItsPopulation) {
  Classes c;
  c.Bell(0, 10, 1.0, 1.45, 1e22);
  c.Bell(1, 10, 3.0, 3.9, 1e20);
  Classes kept;
  for (std::size_t i = 3; i < c.labels.size(); ++i) kept.Laid(c.labels[i], c.laidRadius[i] / nm, c.laidNumber[i]);
  std::vector<Group> given = GivenPopulations(kept);
  // The fine population with a nucleus at 1.3 nm among its classes.
  Group fineAndNucleus = given[0];
  fineAndNucleus.radius.push_back(1.3 * nm);
  fineAndNucleus.number.push_back(1e18);
  for (NamedScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    Precipitate p = MakePhase(c, scheme, 50);
    p.SetMinDissolutionLimit(1.12 * nm);
    p.SetMaxDissolutionLimit(1.12 * nm);
    p.Dissolution();
    ASSERT_EQ(p.GetNumberOfClass(), 17u);
    EXPECT_EQ(Access::population(p), kept.labels);
    // A copy takes the nucleus, appended past the kept classes as the
    // nucleation appends it: a label left over from a dissolved class would
    // put it in the coarse population.
    Precipitate nucleated = p;
    (p.*scheme.run)();
    EXPECT_EQ(p.GetNumberOfClass(), 100u);
    std::vector<Group> pops = PopulationsOf(p);
    ASSERT_EQ(pops.size(), 2u);
    ExpectLaidAsAlone(pops[0], AloneRegridded(given[0].radius, given[0].number, scheme, 50), "fine");
    ExpectLaidAsAlone(pops[1], AloneRegridded(given[1].radius, given[1].number, scheme, 50), "coarse");

    AddNuclei(nucleated, {1.3}, {1e18});
    (nucleated.*scheme.run)();
    EXPECT_EQ(nucleated.GetNumberOfClass(), 100u);
    pops = PopulationsOf(nucleated);
    ASSERT_EQ(pops.size(), 2u);
    ExpectLaidAsAlone(pops[0], AloneRegridded(fineAndNucleus.radius, fineAndNucleus.number, scheme, 50),
                      "fine, with the nucleus");
    ExpectLaidAsAlone(pops[1], AloneRegridded(given[1].radius, given[1].number, scheme, 50),
                      "coarse, after the nucleus");
  }
}

// The log says once per phase, the first time it holds more than one
// population with nuclei among them, with its scheme, its count of
// populations and its target: not while its populations hold no nucleus,
// nor at later re-grids with nuclei.
TEST_F(ClassPopulations, APhaseSaysOnceThatItsPopulationsLieApart) {
  for (NamedScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    Classes c;
    c.Bell(0, 20, 1, 2, 1e22);
    c.Bell(1, 20, 20, 30, 1e20);
    Precipitate p = MakePhase(c, scheme, 100, std::string("eta ") + scheme.name);
    (p.*scheme.run)();
    EXPECT_EQ(p.GetNumberOfClass(), 200u);
    EXPECT_EQ(PopulationLines().size(), scheme.run == kLin.run ? 0u : 1u);
    for (int k = 0; k < 3; ++k) {
      AddNuclei(p, {1.5, 1.51}, {1e20, 1e20});
      (p.*scheme.run)();
      EXPECT_EQ(p.GetNumberOfClass(), 200u);
    }
  }
  std::vector<std::string> said = PopulationLines();
  ASSERT_EQ(said.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const std::string scheme = k == 0 ? "lin" : "quad";
    EXPECT_EQ(said[k], "WARNING: Class management " + scheme + " of eta " + scheme +
                           ": its particles fall into 2 populations apart in radius (nuclei from 1.5e-09 m); each "
                           "population of two classes or more is laid on an even grid of 100 classes of its own, up "
                           "to 4 populations.");
  }
}
