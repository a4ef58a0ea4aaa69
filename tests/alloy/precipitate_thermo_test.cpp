#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

using testsupport::ExpectFatal;

// Reads the thermodynamic state that no accessor returns.
struct PrecipitateTestAccess {
  static double drivingForce(Precipitate const& p) { return p.drivingForce; }
  static double logSuperSaturation(Precipitate const& p) { return p.logSuperSaturation; }
};

namespace {

using Access = PrecipitateTestAccess;
using Tokens = std::vector<std::string>;

// Hand-computed references below are given to 17 digits; exp, log and pow
// may each differ by an ulp or two, so compare to 1e-12 relative.
constexpr double kRelative = 1e-12;

// Nb, N and the matrix entry Fe with the given solid-solution contents.
std::vector<Element> Contents(double nb, double n, double fe) {
  std::vector<Element> list = {Element({"element", "Nb", "0.05", "92.9", "1e-4", "2e5"}, 0),
                               Element({"element", "N", "0.01", "14", "1e-6", "1e5"}, 1),
                               Element({"element", "Fe", "99.94", "55.8", "1e-4", "2.5e5"}, 2)};
  list[0].SetSolidSolContent(nb);
  list[1].SetSolidSolContent(n);
  list[2].SetSolidSolContent(fe);
  return list;
}

// A phase of the given shape (shape word and its numbers) with
// Vat = 1e-29 m3, A = 8000 K, B = 4, C = 2e5 K2, stoichiometry NbN.
Precipitate NbN(std::string const& shape) {
  Precipitate p(Contents(0, 0, 0));
  Tokens tokens = {"precipitate", "NbN", "1e-29", "0.2", "8000", "4", "2e5"};
  std::string word;
  for (char c : shape + " ") {
    if (c == ' ') {
      if (!word.empty()) tokens.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  for (char const* t : {"homogeneous", "Nb", "1", "N", "1"}) tokens.push_back(t);
  p.DefinePrecipitate(tokens);
  return p;
}

void ExpectNear(double actual, double expected) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * kRelative);
}

}  // namespace

TEST(PrecipitateThermo, SupersaturationWithUnitSolubilityProduct) {
  // Ks = 1 and only Nb in the phase: S = X_Nb = 0.5. Fe has content 0 but
  // stoichiometry 0, so it contributes 0^0 = 1.
  Precipitate p(Contents(0, 0, 0));
  Tokens tokens = {"precipitate", "P", "1e-29", "0.2", "0", "0", "sphere", "homogeneous", "Nb", "1"};
  p.DefinePrecipitate(tokens);
  p.SuperSaturationCalculation(Contents(0.5, 0.9, 0), 500);
  EXPECT_EQ(p.GetSolubilityFraction(), 0.5);
  EXPECT_EQ(Access::logSuperSaturation(p), std::log(0.5));

  // Undersaturated: dGv = kT ln 2 / Vat > 0, so the critical radius is < 0.
  p.DrivingForceCalculation(500);
  ExpectNear(Access::drivingForce(p), 478271554.5863623);
  p.SetSurfaceEnergy(0.2);
  p.RStarCalculation(500);
  EXPECT_LT(p.GetRStar(), 0.0);
}

TEST(PrecipitateThermo, SupersaturationDrivingForceAndCriticalRadius) {
  // log10 Ks = 4 - 8000/1000 + 2e5/1000^2 = -3.8, P = 0.01 * 0.02 = 2e-4.
  Precipitate p = NbN("sphere");
  p.SuperSaturationCalculation(Contents(0.01, 0.02, 0.97), 1000);
  ExpectNear(p.GetSolubilityFraction(), 1.261914688960386);
  ExpectNear(Access::logSuperSaturation(p), 0.2326301619611358);

  // dGv = -kT ln S / (Vat n), n = 2.
  p.DrivingForceCalculation(1000);
  EXPECT_EQ(p.GetAtomsPerMolecule(), 2.0);
  ExpectNear(Access::drivingForce(p), -160514811.75318372);

  // Before the first nucleation the surface energy is still 0.
  p.RStarCalculation(1000);
  EXPECT_EQ(p.GetRStar(), 0.0);
}

TEST(PrecipitateThermo, CriticalRadiusPerShapeFamily) {
  // Same state as above (dGv = -160514811.75318372 J/m3) with gamma = 0.2.
  struct Case {
    const char* shape;
    double rStar;  // hand-computed, m
  } const cases[] = {
      {"sphere", 2.491981865293913e-09},                          // -2g/dGv
      {"rod 4", 1.9935854922351304e-09},                          // -4g AR/(3 dGv (AR - 2/3))
      {"RodFunction 1e7 8", 1.812350447486482e-09},               // rod family, AR = 8
      {"cylinder 5", 5.814624352352463e-09},                      // -2g (2 + AR)/(3 dGv)
      {"cylinderFunction 10 0 0 0 0 1 2", 9.967927461175651e-09},  // cylinder family, AR = 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Precipitate p = NbN(c.shape);
    p.SetSurfaceEnergy(0.2);
    p.SuperSaturationCalculation(Contents(0.01, 0.02, 0.97), 1000);
    p.DrivingForceCalculation(1000);
    p.RStarCalculation(1000);
    ExpectNear(p.GetRStar(), c.rStar);
  }
}

TEST(PrecipitateThermo, CriticalRadiusAtAnyTemperatureLeavesThePhaseAsItIs) {
  // Sphere, gamma = 0.2, P = 2e-4: R* = 2 gamma Vat n / (kT ln S) with
  // ln S = 0.23263 at 1000 K and 2.17135 at 900 K (log10 Ks = -4.64198).
  Precipitate p = NbN("sphere");
  p.SetSurfaceEnergy(0.2);
  std::vector<Element> const contents = Contents(0.01, 0.02, 0.97);
  p.SuperSaturationCalculation(contents, 1000);
  p.DrivingForceCalculation(1000);
  p.RStarCalculation(1000);
  ExpectNear(p.RStarAt(contents, 1000), 2.491981865293909e-09);
  ExpectNear(p.RStarAt(contents, 900), 2.966460479487501e-10);
  // The state computed at 1000 K stays.
  ExpectNear(p.GetRStar(), 2.491981865293909e-09);
  ExpectNear(Access::drivingForce(p), -160514811.75318372);
  ExpectNear(Access::logSuperSaturation(p), 0.2326301619611358);
  ExpectNear(p.GetSolubilityFraction(), 1.261914688960386);
  // A phase that has computed nothing yet needs nothing stored.
  Precipitate fresh = NbN("sphere");
  fresh.SetSurfaceEnergy(0.2);
  ExpectNear(fresh.RStarAt(contents, 900), 2.966460479487501e-10);
}

TEST(PrecipitateThermo, GibbsThomsonSolubilityProduct) {
  // Ks(1000 K) = 10^-3.8; exponents 2g Vat n / (R kT) = 0.5797 (sphere),
  // 4 AR g Vat n / ((3 AR - 2) R kT) = 0.4638 (rod 4), 2g Vat n (2 + AR) /
  // (3 R kT) = 1.3527 (cylinder 5), with g = 0.2, n = 2, R = 1 nm.
  struct Case {
    const char* shape;
    double ks;
  } const cases[] = {
      {"sphere", 0.00028298597822692863},
      {"rod 4", 0.000252006610807122},
      {"cylinder 5", 0.0006129872947758935},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Precipitate p = NbN(c.shape);
    p.SetSurfaceEnergy(0.2);
    ExpectNear(p.SolProdGibbsThomsonCalculation(1000, 1e-9), c.ks);
    EXPECT_EQ(p.SolProdGibbsThomsonCalculation(1000, 0), 0.0);
  }
}

TEST(PrecipitateThermo, VolumeFractionAndMeanRadius) {
  // S = sum R^3 N = 1e-27 * 1e24 + 8e-27 * 1e23 = 1.8e-3.
  struct Case {
    const char* shape;
    double fraction;
  } const cases[] = {
      {"sphere", 0.0075398223686155025},        // 4 pi / 3 S
      {"rod 4", 0.01884955592153876},           // pi (AR - 2/3) S
      {"cylinder 5", 0.002261946710584651},     // 2 pi / AR S
      {"RodFunction 0 4", 0.01884955592153876},  // AR = 4 from the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Precipitate p = NbN(c.shape);
    EXPECT_EQ(p.VolumeFraction(), 0.0);
    p.DefineInitialDistribution({1e-9, 2e-9}, {1e24, 1e23});
    ExpectNear(p.VolumeFraction(), c.fraction);
    ExpectNear(p.MeanRadius(), 1.090909090909091e-09);  // 1.2e15 / 1.1e24
  }

  Precipitate single = NbN("sphere");
  single.DefineInitialDistribution({1e-9}, {1e24});
  ExpectNear(single.VolumeFraction(), 0.0041887902047863905);

  Precipitate empty = NbN("sphere");
  EXPECT_EQ(empty.MeanRadius(), 0.0);
  empty.DefineInitialDistribution({1e-9, 2e-9}, {0, 0});
  EXPECT_EQ(empty.MeanRadius(), 0.0);
}

TEST(PrecipitateThermo, AspectRatioLaws) {
  Precipitate cylinder = NbN("cylinderFunction 10 1e8 2 3e8 4 1e-9 5e-9");
  EXPECT_EQ(cylinder.AspectRatioFromCylinderFunction(5e-10), 10.0);
  // Both thresholds are strict: r = c5 and r = c6 take the next branch.
  ExpectNear(cylinder.AspectRatioFromCylinderFunction(1e-9), 2.2);
  ExpectNear(cylinder.AspectRatioFromCylinderFunction(3e-9), 2.6);
  ExpectNear(cylinder.AspectRatioFromCylinderFunction(5e-9), 7.0);
  ExpectNear(cylinder.AspectRatioFromCylinderFunction(1e-8), 10.0);

  Precipitate rod = NbN("RodFunction 1e7 8");
  EXPECT_EQ(rod.AspectRatioFromRodFunction(0), 8.0);
  ExpectNear(rod.AspectRatioFromRodFunction(5e-8), 16.0);
}

TEST(PrecipitateThermo, UnsupportedShapesEndTheRun) {
  const std::string tolm = "TolmCylinder option valid only for debugging";
  auto withShape = [](int index) {
    Precipitate p = NbN("sphere");
    p.SetShapeIndex(index);
    return p;
  };
  ExpectFatal([&] { withShape(5).RStarCalculation(1000); }, tolm);
  ExpectFatal([&] { withShape(7).RStarCalculation(1000); },
              "This shape is not implemented in Rstar calculation");
  ExpectFatal([&] { withShape(5).SolProdGibbsThomsonCalculation(1000, 1e-9); }, tolm);
  ExpectFatal([&] { withShape(0).SolProdGibbsThomsonCalculation(1000, 1e-9); },
              "This shape is not implemented in nucleation");
  ExpectFatal([&] { withShape(5).VolumeFraction(); }, tolm);
  ExpectFatal(
      [&] {
        Precipitate p = withShape(5);
        p.DefineInitialDistribution({1e-9}, {1});
        p.VolumeFraction();
      },
      "Shape=5 i.e. variable aspect ratio to be implemented");
  ExpectFatal([&] { withShape(8).VolumeFraction(); },
              "This shape is not implemented in VolumeFraction");
}

TEST(PrecipitateThermo, UnphysicalQuantityNamesTheFirstValueOutOfItsRange) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> radius, number;
    double fraction;
    std::string quantity, violation;
    double value;
  } const cases[] = {
      {{1e-9, 2e-9}, {1e20, 1e21}, 0.3, "", "", 0.0},
      // The ends of the ranges are physical: no particle, a full volume.
      {{1e-9}, {0.0}, 1.0, "", "", 0.0},
      {{1e-9, 0.0}, {1e20, 1e21}, 0.3, "radius of class 1 of NbN", "is not positive", 0.0},
      {{1e-9, -1e-9}, {1e20, 1e21}, 0.3, "radius of class 1 of NbN", "is not positive", -1e-9},
      {{inf}, {1e20}, 0.3, "radius of class 0 of NbN", "is not finite", inf},
      {{1e-9, 2e-9}, {1e20, -1.0}, 0.3, "number density of class 1 of NbN", "is negative", -1.0},
      {{1e-9}, {inf}, 0.3, "number density of class 0 of NbN", "is not finite", inf},
      {{1e-9}, {1e20}, 1.0000001, "volume fraction of NbN", "out of [0, 1]", 1.0000001},
      {{1e-9}, {1e20}, -1e-30, "volume fraction of NbN", "out of [0, 1]", -1e-30},
      {{1e-9}, {1e20}, nan, "volume fraction of NbN", "is not finite", nan},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.quantity + " " + std::to_string(c.fraction));
    Precipitate p = NbN("sphere");
    p.DefineInitialDistribution(c.radius, c.number);
    double value = 12345.0;
    std::string violation;
    EXPECT_EQ(p.UnphysicalQuantity(c.fraction, value, violation), c.quantity);
    if (c.quantity.empty()) continue;
    EXPECT_EQ(violation, c.violation);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value));
    } else {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The passes that sum the classes and tell whether they are in range: the
// sums must be those of the plain loops bit for bit (the result files
// depend on them), and a value out of range must be seen whichever class
// holds it, the classes being taken two at a time.
TEST(PrecipitateThermo, TheSumsThatCheckTheClassesAreThoseOfThePlainLoops) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Radii and number densities of a few classes, odd and even counts, with
  // values whose sums round differently in another order.
  std::vector<double> const radius = {1.1e-9, 3.7e-9, 2.3e-10, 9.9e-9, 5.5e-9};
  std::vector<double> const number = {3.3e21, 1.7e19, 8.1e22, 2.9e17, 6.1e20};
  struct Spoil {
    bool inRadius;     // the radius of the class is spoilt, else its number density
    double value;
    bool inRange;
  } const spoils[] = {
      {true, 0.0, false}, {true, -1e-9, false}, {true, nan, false}, {true, inf, false},
      {false, -1.0, false}, {false, nan, false}, {false, inf, false},
      // Ends of the ranges, still physical.
      {true, 1e-300, true}, {false, 0.0, true}, {false, -0.0, true},
  };
  for (std::size_t count = 0; count <= radius.size(); ++count) {
    std::vector<double> r(radius.begin(), radius.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<double> n(number.begin(), number.begin() + static_cast<std::ptrdiff_t>(count));
    // Unspoilt first (at == count), then each class spoilt in turn.
    for (std::size_t at = count + 1; at-- > 0;) {
      for (Spoil const& s : spoils) {
        if (at == count && &s != &spoils[0]) continue;
        SCOPED_TRACE("classes " + std::to_string(count) + ", spoilt " + std::to_string(at) + " with " +
                     std::to_string(s.value) + (s.inRadius ? " (radius)" : " (number)"));
        std::vector<double> rs = r;
        std::vector<double> ns = n;
        bool expected = true;
        if (at < count) {
          (s.inRadius ? rs : ns)[at] = s.value;
          expected = s.inRange;
        }
        Precipitate p = NbN("sphere");
        p.DefineInitialDistribution(rs, ns);
        double sumN = 0.0, sumNR = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
          sumN += ns[i];
          sumNR += ns[i] * rs[i];
        }
        bool inRange = !expected;
        double const fraction = p.VolumeFraction(inRange);
        Precipitate::ClassSums const sums = p.SumOverClasses();
        double const plain = p.VolumeFraction();
        EXPECT_EQ(inRange, expected);
        EXPECT_EQ(sums.inRange, expected);
        if (std::isnan(plain)) {
          EXPECT_TRUE(std::isnan(fraction));
          EXPECT_TRUE(std::isnan(p.VolumeFractionOf(sums)));
        } else {
          EXPECT_EQ(fraction, plain);
          EXPECT_EQ(p.VolumeFractionOf(sums), plain);
        }
        if (!std::isnan(sumN)) {
          EXPECT_EQ(sums.number, sumN);
        }
        if (!std::isnan(sumNR)) {
          EXPECT_EQ(sums.numberRadius, sumNR);
        }
      }
    }
  }
}
