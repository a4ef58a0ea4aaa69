// Physical checks of the precipitation kinetics against closed forms and
// conservation laws: the critical radius as the stationary size, parabolic
// growth of an isolated particle, closure of the solute budget and the
// equilibrium reached by a large precipitated volume.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

namespace {

const double kPi = 3.14159265358979323846;
const double T = 573.0;
const double vatSS = 1.66e-29;   // m3 per atom, Al
const double vatAl3Sc = 1.7e-29;  // m3 per atom

struct Alloy {
  Matrix matrix;
  std::vector<Element> elements;
};

// Al with the solutes given as {name, wt%, molar mass, D0, Q}; the matrix
// entry (Al, the balance) comes last.
Alloy makeAlloy(std::vector<std::vector<std::string>> const& solutes) {
  Alloy alloy;
  alloy.matrix.DefineMatrix({"matrix", "Al", "4.05e-10", "1.66e-29", "27"});
  double balance = 100.0;
  int index = 0;
  for (auto const& s : solutes) {
    alloy.elements.push_back(Element({"element", s[0], s[1], s[2], s[3], s[4]}, index++));
    balance -= std::stod(s[1]);
  }
  alloy.elements.push_back(
      Element({"element", "Al", std::to_string(balance), "27", "0", "0"}, index));
  return alloy;
}

Precipitate makePhase(Alloy const& alloy, std::vector<std::string> tokens) {
  Precipitate phase(alloy.elements);
  phase.DefinePrecipitate(tokens);
  return phase;
}

// Al3Sc of the given shape tokens, with Ks = 10^logKs.
Precipitate al3sc(Alloy const& alloy, std::vector<std::string> const& shape, double logKs,
                  std::string const& gamma) {
  std::vector<std::string> tokens = {"precipitate", "Al3Sc", "1.7e-29", gamma, "0",
                                     std::to_string(logKs)};
  tokens.insert(tokens.end(), shape.begin(), shape.end());
  tokens.insert(tokens.end(), {"homogeneous", "Sc", "1", "Al", "3"});
  return makePhase(alloy, tokens);
}

void setContents(Alloy& alloy, std::vector<double> const& contents) {
  for (size_t i = 0; i < contents.size(); ++i) {
    alloy.elements[i].SetSolidSolContent(contents[i]);
  }
}

}  // namespace

// At R* the Gibbs-Thomson content at the interface equals the solid-solution
// content, so the flux and the velocity vanish; a larger particle grows and a
// smaller one shrinks. Checked for every family (rod and cylinder also through
// their aspect-ratio laws with constant laws).
TEST(KineticsPhysics, CriticalRadiusIsStationaryLargerGrowsSmallerShrinks) {
  const std::vector<std::vector<std::string>> shapes = {
      {"sphere"},
      {"rod", "3"},
      {"cylinder", "2"},
      {"RodFunction", "0", "3"},                                // AR = 3 / (1 - 0 R)
      {"cylinderFunction", "2", "0", "2", "0", "2", "1", "1"}};  // AR = 2 below 1 m
  for (auto const& shape : shapes) {
    Alloy alloy = makeAlloy({{"Sc", "0.3", "45", "5.31e-4", "173e3"}});
    setContents(alloy, {0.002, 0.998});
    Precipitate phase = al3sc(alloy, shape, -5.0, "0.1");
    // Nucleation sets the surface energy and R* for this state.
    phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 1.0, T, 0.0, 3);
    const double rStar = phase.GetRStar();
    ASSERT_GT(rStar, 0.0) << shape[0];
    const std::vector<double> radii = {rStar, 1.2 * rStar, 0.8 * rStar};
    phase.DefineInitialDistribution(radii, {1e20, 1e20, 1e20});
    phase.Growth(alloy.elements, alloy.matrix, 1e3, T);

    const double grown = phase.GetRadius(1) - radii[1];
    const double shrunk = phase.GetRadius(2) - radii[2];
    EXPECT_GT(grown, 0.0) << shape[0];
    EXPECT_LT(shrunk, 0.0) << shape[0];
    // Sizeable moves for the neighbours, so the comparison below means something.
    EXPECT_GT(grown, 1e-3 * rStar) << shape[0];
    // At R* the interface content differs from the bulk only by the rounding
    // of ln S in the Gibbs-Thomson exponent (~1e-15 relative), against ~0.3
    // for the neighbours 20 % away: 1e-10 of their move is a wide margin.
    EXPECT_LE(std::fabs(phase.GetRadius(0) - rStar), 1e-10 * std::fabs(shrunk)) << shape[0];
  }
}

// Same check with two rate-limiting elements: at R* both interface contents
// equal the bulk ones, the root of the interface equation is X1 and the
// velocity vanishes up to the root finder's tolerance.
TEST(KineticsPhysics, CriticalRadiusIsStationaryWithTwoLimitingElements) {
  testsupport::ScopedTempDir dir;  // keeps any solver warning out of the source tree
  // Zr first: the interface equation is bracketed from content 0 when the
  // first limiting element is the slower one.
  Alloy alloy = makeAlloy({{"Zr", "0.2", "91", "7.28e-2", "242e3"},
                           {"Sc", "0.2", "45", "5.31e-4", "173e3"}});
  setContents(alloy, {0.001, 0.002, 0.997});
  // At 573 K Sc diffuses ~1e4 times faster than Zr; a huge ratio threshold
  // keeps both rate-limiting.
  Precipitate phase = makePhase(alloy, {"precipitate", "Al3ScZr", "1.7e-29", "0.1", "0", "-8",
                                        "sphere", "homogeneous", "Sc", "1", "Zr", "1", "Al",
                                        "6"});
  phase.SetDiffusionCoefficientRatio(1e300);
  phase.SetBrentDichoAlgorithmTolerance(1e-15);
  double brent = 3.0;
  phase.SetNonLinearAlgorithm(brent);
  phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 1.0, T, 0.0, 3);
  const double rStar = phase.GetRStar();
  ASSERT_GT(rStar, 0.0);
  const std::vector<double> radii = {rStar, 1.2 * rStar, 0.8 * rStar};
  phase.DefineInitialDistribution(radii, {1e20, 1e20, 1e20});
  phase.Growth(alloy.elements, alloy.matrix, 1e6, T);
  const double grown = phase.GetRadius(1) - radii[1];
  const double shrunk = phase.GetRadius(2) - radii[2];
  EXPECT_GT(grown, 0.0);
  EXPECT_LT(shrunk, 0.0);
  // The root is found to 1e-15 in a content of 1e-3: 1e-6 of the neighbours'
  // move covers it.
  EXPECT_LE(std::fabs(phase.GetRadius(0) - rStar), 1e-6 * std::fabs(shrunk));
}

// Without capillarity the interface content is Xe for every size, and with a
// constant bulk content X, R dR/dt = D' Omega with Omega = (X - Xe) / (alpha x
// - Xe): R^2 - R0^2 = 2 D' Omega t. Integrated with small explicit steps.
TEST(KineticsPhysics, IsolatedParticleGrowsParabolically) {
  struct Case {
    std::vector<std::string> shape;
    double shapeFactor;  // D' / D: the flux to a rod or disc edge per unit radius
    double boost;
    double scContent;
  };
  const std::vector<Case> cases = {
      {{"sphere"}, 1.0, 1.0, 0.002},
      {{"sphere"}, 1.0, 2.0, 0.002},
      {{"rod", "3"}, 3.0 / (4.0 * 3.0), 1.0, 0.002},
      {{"cylinder", "2"}, 2.0 / 2.0, 1.0, 0.002},
      {{"sphere"}, 1.0, 1.0, 5e-6},  // undersaturated: parabolic shrinkage
  };
  const double logKs = -5.0;
  for (Case const& c : cases) {
    Alloy alloy = makeAlloy({{"Sc", "0.3", "45", "5.31e-4", "173e3"}});
    const double xAl = 1.0 - c.scContent;
    setContents(alloy, {c.scContent, xAl});
    Precipitate phase = al3sc(alloy, c.shape, logKs, "0");
    phase.SetBoostPrecipitateDiffusion(c.boost);

    const double Xe = std::pow(10.0, logKs) / (xAl * xAl * xAl);  // Ks = Xe Xal^3
    const double alpha = vatSS / vatAl3Sc;
    const double omega = (c.scContent - Xe) / (alpha * 0.25 - Xe);
    const double D = 5.31e-4 * std::exp(-173e3 / (8.314 * T)) * c.boost * c.shapeFactor;
    const double R0 = 1e-8;
    // Run until R^2 changes by 0.6 R0^2 (growth to ~1.26 R0, or shrinkage to
    // ~0.63 R0).
    const double duration = 0.6 * R0 * R0 / (2.0 * D * std::fabs(omega));
    const int steps = 20000;
    const double dt = duration / steps;
    phase.DefineInitialDistribution({R0}, {1e18});
    for (int k = 0; k < steps; ++k) {
      phase.Growth(alloy.elements, alloy.matrix, dt, T);
    }
    const double R = phase.GetRadius(0);
    const double expected = 2.0 * D * omega * duration;
    // Explicit steps overshoot R^2 by (D Omega dt / R)^2 per step: relative
    // error ~ (0.6 / N) / 2 ~ 1e-5 here; 1e-4 leaves room.
    EXPECT_NEAR(R * R - R0 * R0, expected, 1e-4 * std::fabs(expected)) << c.shape[0];
  }
}

// Solute budget: with total sites fixed (simplified balance) or with the
// volume shared between solid solution and precipitates (generic balance),
// the solute in solid solution plus the solute in the precipitates is the
// nominal content, for every entry of the list and any set of classes.
TEST(KineticsPhysics, MassBalanceClosesForAnySetOfClasses) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> radiusLaw(1e-10, 2e-8);
  std::uniform_real_distribution<double> numberLaw(1e19, 2e21);
  for (bool generic : {false, true}) {
    for (int trial = 0; trial < 5; ++trial) {
      Alloy alloy = makeAlloy({{"Sc", "0.3", "45", "0", "0"}, {"Zr", "0.4", "91", "0", "0"}});
      std::vector<Precipitate> phases = {
          makePhase(alloy, {"precipitate", "Al3Sc", "1.7e-29", "0.1", "0", "0", "sphere",
                            "homogeneous", "Sc", "1", "Al", "3"}),
          makePhase(alloy, {"precipitate", "Al3Zr", "1.72e-29", "0.1", "0", "0", "rod", "4",
                            "homogeneous", "Zr", "1", "Al", "3"}),
          makePhase(alloy, {"precipitate", "ScZr", "2.5e-29", "0.1", "0", "0", "cylinder", "2",
                            "homogeneous", "Sc", "1", "Zr", "1"}),
          makePhase(alloy, {"precipitate", "Empty", "2e-29", "0.1", "0", "0", "sphere",
                            "homogeneous", "Sc", "2", "Al", "1"})};
      for (size_t p = 0; p < 3; ++p) {
        std::vector<double> radii, numbers;
        for (int k = 0; k < 20; ++k) {
          radii.push_back(radiusLaw(random));
          numbers.push_back(numberLaw(random) * 3e-3);
        }
        phases[p].DefineInitialDistribution(radii, numbers);
      }
      for (Element& e : alloy.elements) {
        if (generic) {
          e.SetImprovedMassBalance();
        }
      }
      for (Element& e : alloy.elements) {
        e.Initialize(alloy.elements, alloy.matrix, phases, false);
      }

      double sumSolidSolution = 0.0;
      double fTotal = 0.0;
      for (Precipitate const& p : phases) {
        fTotal += p.VolumeFraction();
      }
      ASSERT_GT(fTotal, 1e-3);  // a budget worth checking
      ASSERT_LT(fTotal, 0.5);
      for (Element const& e : alloy.elements) {
        const double Xss = e.GetSolidSolContent();
        sumSolidSolution += Xss;
        double soluteInSolution = 0.0, soluteInPhases = 0.0, sites = 0.0;
        if (!generic) {
          // Sites counted in solid-solution atomic volumes, 1 per Vat_SS of
          // the whole volume; a phase of fraction f holds f / Vat_p atoms.
          double phaseSites = 0.0;
          for (Precipitate const& p : phases) {
            const double r = vatSS / p.GetAtomicVolume();
            phaseSites += r * p.VolumeFraction();
            soluteInPhases += r * p.VolumeFraction() * p.GetThisElementChemistry(e.GetName()) /
                              p.GetAtomsPerMolecule();
          }
          soluteInSolution = Xss * (1.0 - phaseSites);
          sites = 1.0;
        } else {
          // Atoms per unit volume: (1 - sum f) / Vat_SS in solid solution and
          // f_p / Vat_p in each phase.
          sites = (1.0 - fTotal) / vatSS;
          soluteInSolution = Xss * (1.0 - fTotal) / vatSS;
          for (Precipitate const& p : phases) {
            sites += p.VolumeFraction() / p.GetAtomicVolume();
            soluteInPhases += p.VolumeFraction() / p.GetAtomicVolume() *
                              p.GetThisElementChemistry(e.GetName()) / p.GetAtomsPerMolecule();
          }
        }
        // Contents are at most 1 and the sums have a few terms: rounding is a
        // few 1e-16 of the largest term.
        EXPECT_NEAR((soluteInSolution + soluteInPhases) / sites, e.GetContentAtFrac(), 1e-14)
            << e.GetName() << (generic ? " generic" : " simplified");
        EXPECT_GE(Xss, 0.0) << e.GetName();
      }
      EXPECT_NEAR(sumSolidSolution, 1.0, 1e-14);  // the solid solution is all of its sites
    }
  }
}

// Many particles without capillarity: growth drains the solid solution until
// the interface content equals the bulk one, i.e. until Xss (1 - Xss)^3 = Ks,
// and the volume fraction is then the lever-rule value of the balance.
TEST(KineticsPhysics, LargePrecipitatedVolumeReachesEquilibriumAndLeverRule) {
  const double logKs = -4.0;
  const double Ks = 1e-4;
  // Xe: root of x (1 - x)^3 = Ks on [0, 0.25], where the left side increases.
  double lo = 0.0, hi = 0.25;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (lo + hi);
    (mid * std::pow(1.0 - mid, 3) < Ks ? lo : hi) = mid;
  }
  const double Xe = 0.5 * (lo + hi);
  const double r = vatSS / vatAl3Sc;
  const double x = 0.25;

  for (bool generic : {false, true}) {
    // D = 1e-15 m2/s at any temperature (Q = 0).
    Alloy alloy = makeAlloy({{"Sc", "0.2", "45", "1e-15", "0"}});
    std::vector<Precipitate> phases = {al3sc(alloy, {"sphere"}, logKs, "0")};
    phases[0].DefineInitialDistribution({1e-9, 1.5e-9}, {5e21, 5e21});
    for (Element& e : alloy.elements) {
      if (generic) {
        e.SetImprovedMassBalance();
      }
    }
    for (Element& e : alloy.elements) {
      e.Initialize(alloy.elements, alloy.matrix, phases, false);
    }
    const double X0 = alloy.elements[0].GetContentAtFrac();
    ASSERT_GT(X0, 10.0 * Xe);

    // Relaxation time ~ 1 / (4 pi N R D) ~ 2 s at the end; 4000 steps of
    // 0.05 s cover ~100 of them.
    for (int step = 0; step < 4000; ++step) {
      phases[0].Growth(alloy.elements, alloy.matrix, 0.05, T);
      phases[0].Dissolution();
      for (Element& e : alloy.elements) {
        e.MassBalance(alloy.matrix, phases, alloy.elements);
      }
    }
    const double Xss = alloy.elements[0].GetSolidSolContent();
    const double lever = generic ? (X0 - Xe) / (r * (x - X0) + X0 - Xe)
                                 : (X0 - Xe) / (r * (x - Xe));
    // After ~100 relaxation times only rounding is left.
    EXPECT_NEAR(Xss, Xe, 1e-8 * Xe) << (generic ? "generic" : "simplified");
    EXPECT_NEAR(phases[0].VolumeFraction(), lever, 1e-8 * lever)
        << (generic ? "generic" : "simplified");
    ASSERT_EQ(phases[0].GetNumberOfClass(), 2u);
  }
}
