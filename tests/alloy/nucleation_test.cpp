#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

// Reaches the nucleation state that only a run of many steps would set.
struct PrecipitateTestAccess {
  static double& transientState(Precipitate& p) { return p.transientNucleationState; }
  static double& nucleatedNumber(Precipitate& p) { return p.nucleatedNumber; }
  static bool classManagementAllowed(Precipitate const& p) { return p.classManagementAllowed; }
  static void setClassManagementAllowed(Precipitate& p, bool v) { p.classManagementAllowed = v; }
  static int& nucleationTypeIndex(Precipitate& p) { return p.nucleationTypeIndex; }
  static double logSuperSaturation(Precipitate const& p) { return p.logSuperSaturation; }
};

namespace {

using Access = PrecipitateTestAccess;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

const double kB = 1.38e-23;
const double kPi = 3.14159265358979323846;

// An Al-Sc alloy at 573 K with the L1_2 phase Al3Sc, whose solubility product
// is set directly through B (A = C = 0): Ks = 10^B.
const double T = 573.0;
const double latticeParameter = 4.05e-10;
const double vatSS = 1.66e-29;
const double vatPhase = 1.7e-29;
const double gammaSurface = 0.1;
const double d0Sc = 5.31e-4;
const double qSc = 173e3;
const double xSc = 0.002;     // solid-solution content of Sc
const double xAl = 0.998;     // solid-solution content of Al
const double logKs = -5.0;    // log10 of the solubility product

struct Alloy {
  Matrix matrix;
  std::vector<Element> elements;
};

Alloy makeAlloy(double scContent = xSc) {
  Alloy alloy;
  alloy.matrix.DefineMatrix({"matrix", "Al", "4.05e-10", "1.66e-29", "27"});
  alloy.elements.push_back(Element({"element", "Sc", "0.3", "45", "5.31e-4", "173e3"}, 0));
  alloy.elements.push_back(Element({"element", "Al", "99.7", "27", "0", "0"}, 1));
  alloy.elements[0].SetSolidSolContent(scContent);
  alloy.elements[1].SetSolidSolContent(1.0 - scContent);
  return alloy;
}

Precipitate makePhase(Alloy const& alloy, std::vector<std::string> tokens) {
  Precipitate phase(alloy.elements);
  phase.DefinePrecipitate(tokens);
  return phase;
}

Precipitate sphere(Alloy const& alloy, double logKsValue = logKs) {
  return makePhase(alloy, {"precipitate", "Al3Sc", "1.7e-29", "0.1", "0",
                           std::to_string(logKsValue), "sphere", "homogeneous", "Sc", "1", "Al",
                           "3"});
}

// Classical nucleation of a homogeneous sphere, written out from its physical
// ingredients, for the state of makeAlloy().
struct SphereReference {
  double kT, lnS, dGv, rStar, barrier, zeldovich, beta, tau, steadyRate, newRadius;
};

SphereReference sphereReference(double scContent = xSc) {
  SphereReference r{};
  r.kT = kB * T;
  r.lnS = std::log(scContent * std::pow(1.0 - scContent, 3)) - logKs * std::log(10.0);
  r.dGv = -r.kT * r.lnS / (vatPhase * 4.0);
  r.rStar = -2.0 * gammaSurface / r.dGv;
  r.barrier = 16.0 * kPi * std::pow(gammaSurface, 3) / (3.0 * r.dGv * r.dGv);
  r.zeldovich =
      vatPhase * 4.0 / (2.0 * kPi * r.rStar * r.rStar) * std::sqrt(gammaSurface / r.kT);
  const double D = d0Sc * std::exp(-qSc / (8.314 * T));
  // Only Sc (atomic fraction 1/4 in the phase) diffuses; Al is the matrix.
  r.beta = 4.0 * kPi * r.rStar * r.rStar * D * scContent / (std::pow(latticeParameter, 4) * 0.25);
  r.tau = 2.0 / (kPi * r.beta * r.zeldovich * r.zeldovich);
  r.steadyRate = r.zeldovich * r.beta * std::exp(-r.barrier / r.kT) / vatSS;
  r.newRadius = r.rStar + 0.5 * std::sqrt(r.kT / (kPi * gammaSurface));
  return r;
}

// Number density of the class that one call appends (0 when none).
double nucleatedBy(Precipitate phase, Alloy const& alloy, double time, double dt,
                   double initialTime, int timeStepManagement) {
  const size_t before = phase.GetNumberOfClass();
  phase.Nucleation(alloy.elements, alloy.matrix, time, dt, T, initialTime, timeStepManagement);
  if (phase.GetNumberOfClass() == before) {
    return 0.0;
  }
  return phase.GetNumber(phase.GetNumberOfClass() - 1);
}

// Relative tolerance for quantities built from the same few exp/log/pow
// evaluations in a different order: a handful of roundings.
const double kFormulaTol = 1e-12;

}  // namespace

TEST(Nucleation, SupersaturatedSphereGetsOneClassAtTheCriticalRadiusPlusKinkTerm) {
  Alloy alloy = makeAlloy();
  Precipitate phase = sphere(alloy);
  // Two classes already present, one larger and one smaller than the nucleus:
  // the new one is appended after them, whatever its radius.
  phase.DefineInitialDistribution({1e-9, 1e-10}, {5.0, 7.0});
  const SphereReference ref = sphereReference();
  const double t0 = 100.0, time = 400.0, dt = 50.0;
  phase.Nucleation(alloy.elements, alloy.matrix, time, dt, T, t0, 3);

  EXPECT_EQ(phase.GetSurfaceEnergy(), gammaSurface);
  EXPECT_NEAR(phase.GetRStar(), ref.rStar, kFormulaTol * ref.rStar);
  ASSERT_EQ(phase.GetNumberOfClass(), 3u);
  EXPECT_EQ(phase.GetRadius(0), 1e-9);
  EXPECT_EQ(phase.GetRadius(1), 1e-10);
  EXPECT_NEAR(phase.GetRadius(2), ref.newRadius, kFormulaTol * ref.newRadius);
  const double expected =
      ref.steadyRate * (1.0 - std::exp(-(time + dt - t0) / ref.tau)) * dt;
  EXPECT_NEAR(phase.GetNumber(2), expected, 1e-10 * expected);  // exp(-29) amplifies roundings
  EXPECT_DOUBLE_EQ(Access::nucleatedNumber(phase), phase.GetNumber(2));
  EXPECT_FALSE(Access::classManagementAllowed(phase));
  // Sanity of the chosen state: a nucleus of sub-nanometre size.
  EXPECT_GT(ref.rStar, 2e-10);
  EXPECT_LT(ref.rStar, 1e-9);
}

TEST(Nucleation, HeterogeneousSitesAndCoefficientScaleTheRate) {
  Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  Precipitate homogeneous = sphere(alloy);
  Precipitate heterogeneous =
      makePhase(alloy, {"precipitate", "Al3Sc", "1.7e-29", "0.1", "0", std::to_string(logKs),
                        "sphere", "heterogeneous", "0.5", "1e20", "Sc", "1", "Al", "3"});
  const double dt = 10.0;
  const double nHom = nucleatedBy(homogeneous, alloy, 0.0, dt, 0.0, 3);
  const double nHet = nucleatedBy(heterogeneous, alloy, 0.0, dt, 0.0, 3);
  ASSERT_GT(nHom, 0.0);
  // Same incubation (Z and beta* do not depend on the site type); sites 1e20
  // instead of 1/VatSS and half the barrier.
  const double ratio = 1e20 * vatSS * std::exp(0.5 * ref.barrier / ref.kT);
  EXPECT_NEAR(nHet / nHom, ratio, 1e-10 * ratio);
}

TEST(Nucleation, NoSupersaturationAddsNothingButUpdatesTheThermodynamics) {
  struct Case {
    double scContent;
    std::string logKs;
    std::vector<std::string> chemistry;
    double lnS;
  };
  const double undersaturated = 1e-6;
  const std::vector<Case> cases = {
      // Pure Sc phase in pure Sc with Ks = 10^0: ln S = ln(1 / 1) = 0 exactly.
      {1.0, "0", {"Sc", "1"}, 0.0},
      {undersaturated, std::to_string(logKs), {"Sc", "1", "Al", "3"},
       std::log(undersaturated * std::pow(1.0 - undersaturated, 3)) - logKs * std::log(10.0)},
  };
  for (Case const& c : cases) {
    Alloy alloy = makeAlloy(c.scContent);
    std::vector<std::string> tokens = {"precipitate", "P", "1.7e-29", "0.1", "0", c.logKs,
                                       "sphere", "homogeneous"};
    tokens.insert(tokens.end(), c.chemistry.begin(), c.chemistry.end());
    Precipitate phase = makePhase(alloy, tokens);
    phase.DefineInitialDistribution({2e-9}, {1e21});
    Access::transientState(phase) = 0.25;
    Access::nucleatedNumber(phase) = 3.0;
    phase.SetUnstationnaryNucleation(true);
    phase.Nucleation(alloy.elements, alloy.matrix, 1000.0, 10.0, T, 0.0, 3);
    EXPECT_EQ(phase.GetNumberOfClass(), 1u);
    EXPECT_EQ(phase.GetNumber(0), 1e21);
    // No cluster grows toward a nucleus while none is critical: the transient
    // starts again from nothing, particles or not.
    EXPECT_EQ(Access::transientState(phase), 0.0);
    EXPECT_EQ(Access::nucleatedNumber(phase), 3.0);
    EXPECT_TRUE(Access::classManagementAllowed(phase));
    EXPECT_EQ(phase.GetSurfaceEnergy(), gammaSurface);
    EXPECT_NEAR(Access::logSuperSaturation(phase), c.lnS, 1e-12);  // a few roundings of ln
    if (c.lnS < 0.0) {
      EXPECT_LT(phase.GetRStar(), 0.0);  // undersaturated: negative critical radius
    }
  }
}

// Incubation under time-step management 1: phi = 1 - exp(-time / tau) with the
// time at the start of the step, whatever the initial time and step length,
// and unstationnaryNucleation has no effect.
TEST(Nucleation, TimeStepManagementOneUsesTheStartTimeOnly) {
  Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  Precipitate phase = sphere(alloy);
  phase.SetUnstationnaryNucleation(true);
  struct Case {
    double time, dt, initialTime;
  };
  for (Case c : {Case{300.0, 10.0, 0.0}, Case{300.0, 40.0, 250.0}, Case{1500.0, 5.0, 1400.0}}) {
    Precipitate copy = phase;
    copy.Nucleation(alloy.elements, alloy.matrix, c.time, c.dt, T, c.initialTime, 1);
    ASSERT_EQ(copy.GetNumberOfClass(), 1u);
    const double expected = ref.steadyRate * (1.0 - std::exp(-c.time / ref.tau)) * c.dt;
    EXPECT_NEAR(copy.GetNumber(0), expected, 1e-10 * expected);
    EXPECT_EQ(Access::transientState(copy), 0.0);
  }
}

// Time-step management 3 without the non-stationary equation: the elapsed time
// at the end of the step, from the start of the profile.
TEST(Nucleation, TimeStepManagementThreeUsesTheElapsedTimeAtTheEndOfTheStep) {
  Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  Precipitate phase = sphere(alloy);
  const double t0 = 1000.0;
  // A step from the initial time of length tau: phi = 1 - 1/e.
  const double atTau = nucleatedBy(phase, alloy, t0, ref.tau, t0, 3);
  EXPECT_NEAR(atTau, ref.steadyRate * (1.0 - std::exp(-1.0)) * ref.tau,
              1e-10 * atTau);
  // Far beyond the incubation time the rate is the steady one.
  const double late = nucleatedBy(phase, alloy, t0 + 100.0 * ref.tau, 1.0, t0, 3);
  EXPECT_NEAR(late, ref.steadyRate, 1e-10 * ref.steadyRate);
}

// The non-stationary equation dy/dt = (yInf - y) / tau from y = 0 has the
// solution y = yInf (1 - exp(-t / tau)); phi = y / yInf below the steady value
// and 2 - y / yInf above it.
TEST(Nucleation, UnstationaryNucleationFollowsTheRelaxationOfItsState) {
  Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  const double yInf = std::sqrt(2.0 * ref.beta * ref.tau);
  Precipitate phase = sphere(alloy);
  phase.SetUnstationnaryNucleation(true);
  const double t0 = 50.0;
  const double dt = 0.5 * ref.tau;
  // The integrator keeps its local error near 1e-16 of the state; over the
  // ~1e3 steps of an interval of tau/2, 1e-9 is a wide margin.
  const double tol = 1e-9;

  phase.Nucleation(alloy.elements, alloy.matrix, t0, dt, T, t0, 3);
  EXPECT_NEAR(Access::transientState(phase), yInf * (1.0 - std::exp(-0.5)), tol * yInf);
  ASSERT_EQ(phase.GetNumberOfClass(), 1u);
  // The first step from state 0 matches the elapsed-time form of the same step.
  EXPECT_NEAR(phase.GetNumber(0), ref.steadyRate * (1.0 - std::exp(-0.5)) * dt,
              tol * phase.GetNumber(0));

  // The state carries over: after a second step, y = yInf (1 - exp(-1)).
  phase.Nucleation(alloy.elements, alloy.matrix, t0 + dt, dt, T, t0, 3);
  EXPECT_NEAR(Access::transientState(phase), yInf * (1.0 - std::exp(-1.0)), tol * yInf);

  struct Case {
    double startRatio;  // state / yInf at the start of the step
    double phi;         // expected incubation factor at its end
  };
  const double decay = std::exp(-0.01);  // over a step of tau / 100
  const std::vector<Case> cases = {
      {1.0, 1.0},                                      // at its steady value
      {1.5, 2.0 - (1.0 + 0.5 * decay)},                // overshoot relaxing back
      {3.0, 0.0},                                      // q >= 2 at the end of the step
  };
  for (Case const& c : cases) {
    Precipitate copy = sphere(alloy);
    copy.SetUnstationnaryNucleation(true);
    Access::transientState(copy) = c.startRatio * yInf;
    const double step = 0.01 * ref.tau;
    if (c.phi == 0.0) {
      copy.Nucleation(alloy.elements, alloy.matrix, t0, step, T, t0, 3);
      EXPECT_EQ(copy.GetNumberOfClass(), 0u) << "start ratio " << c.startRatio;
      EXPECT_TRUE(Access::classManagementAllowed(copy));
    } else {
      const double n = nucleatedBy(copy, alloy, t0, step, t0, 3);
      EXPECT_NEAR(n, ref.steadyRate * c.phi * step, tol * n) << "start ratio " << c.startRatio;
    }
  }
}

// The class threshold is relative to what has nucleated so far: an increment
// dN makes a class only when dN / (1 + nucleatedNumber) > 1e-5.
TEST(Nucleation, NewClassThresholdIsRelativeToTheNucleatedNumber) {
  Alloy alloy = makeAlloy();
  Precipitate phase = sphere(alloy);
  // A class of the population that the count is of: a phase without classes
  // counts afresh.
  phase.DefineInitialDistribution({2e-9}, {1e21});
  const double dN = nucleatedBy(phase, alloy, 0.0, 10.0, 0.0, 3);
  ASSERT_GT(dN, 1e-5);
  const double atThreshold = dN / 1e-5 - 1.0;  // dN / (1 + this) = 1e-5
  // One part in 1e6 on either side of the threshold, far above rounding.
  Precipitate below = phase;
  Access::nucleatedNumber(below) = atThreshold * (1.0 + 1e-6);
  below.Nucleation(alloy.elements, alloy.matrix, 0.0, 10.0, T, 0.0, 3);
  EXPECT_EQ(below.GetNumberOfClass(), 1u);
  EXPECT_EQ(Access::nucleatedNumber(below), atThreshold * (1.0 + 1e-6));
  EXPECT_TRUE(Access::classManagementAllowed(below));

  Precipitate above = phase;
  Access::nucleatedNumber(above) = atThreshold * (1.0 - 1e-6);
  above.Nucleation(alloy.elements, alloy.matrix, 0.0, 10.0, T, 0.0, 3);
  EXPECT_EQ(above.GetNumberOfClass(), 2u);
  EXPECT_DOUBLE_EQ(Access::nucleatedNumber(above), atThreshold * (1.0 - 1e-6) + dN);
}

// Adding a class leaves the re-gridding off unless the classes then number
// more than ten times the target.
TEST(Nucleation, ClassManagementAllowedOnlyPastTenTimesTheTarget) {
  Alloy alloy = makeAlloy();
  struct Case {
    size_t existing;
    bool allowed;
  };
  for (Case c : {Case{9, false}, Case{10, true}, Case{0, false}}) {
    Precipitate phase = sphere(alloy);
    phase.SetTargetClassNumber(1);
    phase.DefineInitialDistribution(std::vector<double>(c.existing, 1e-9),
                                    std::vector<double>(c.existing, 1e20));
    Access::setClassManagementAllowed(phase, !c.allowed);
    phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 10.0, T, 0.0, 3);
    ASSERT_EQ(phase.GetNumberOfClass(), c.existing + 1);
    EXPECT_EQ(Access::classManagementAllowed(phase), c.allowed) << c.existing << " classes";
  }
}

// A rod and a cylinder nucleate at their own critical radii (the shape enters
// R* and the barrier): each is placed at R* + 0.5 sqrt(kT / (pi gamma)).
TEST(Nucleation, RodAndCylinderNucleiSitAboveTheirCriticalRadius) {
  Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  struct Case {
    std::string shape, ratio;
    double rStar;
  };
  // Aspect ratios that keep the barrier within a factor two of the sphere's,
  // so that both nucleate measurably.
  const double rodAR = 3.0, cylinderAR = 2.0;
  for (Case c :
       {Case{"rod", "3", -4.0 * gammaSurface * rodAR / (3.0 * ref.dGv * (rodAR - 2.0 / 3.0))},
        Case{"cylinder", "2", -2.0 * gammaSurface * (2.0 + cylinderAR) / (3.0 * ref.dGv)}}) {
    Precipitate phase =
        makePhase(alloy, {"precipitate", "Al3Sc", "1.7e-29", "0.1", "0", std::to_string(logKs),
                          c.shape, c.ratio, "homogeneous", "Sc", "1", "Al", "3"});
    phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 1e4, T, 0.0, 3);
    EXPECT_NEAR(phase.GetRStar(), c.rStar, kFormulaTol * c.rStar) << c.shape;
    ASSERT_EQ(phase.GetNumberOfClass(), 1u) << c.shape;
    EXPECT_NEAR(phase.GetRadius(0), c.rStar + (ref.newRadius - ref.rStar),
                kFormulaTol * c.rStar)
        << c.shape;
  }
}

// The shape enters the rate through the barrier and the Zeldovich factor:
// rod  dG* = 32/3 pi gamma^3 AR^3 / (dGv^2 (3 AR - 2)^2),
//      Z = Vat n / ((3 AR - 2) pi R*^2) sqrt(2 AR gamma / kT);
// cylinder dG* = 16/3 pi gamma^3 / dGv^2 (2 + AR)^3 / (18 AR),
//      Z = Vat n / (3 pi R*^2) sqrt(gamma AR (2 + AR) / (2 kT)).
// With beta* = 4 pi R*^2 D Xss / (a^4 x_Sc) and tau = 2 / (pi beta* Z^2),
// evaluated apart from the code (double precision) for the alloy above:
// Js = Z beta* exp(-dG* / kT) / VatSS, and the incubation factor
// 1 - exp(-t / tau) at t = 100 s, where tau is 95 to 203 s. The steady rate
// tests the barrier (and Z); the early one tests tau, hence Z alone.
TEST(Nucleation, RodAndCylinderRatesFollowTheirBarrierAndZeldovichFactor) {
  Alloy alloy = makeAlloy();
  struct Case {
    std::string shape, ratio;
    double steadyRate;    // per m3 and s
    double earlyFactor;   // 1 - exp(-100 s / tau)
  };
  const std::vector<Case> cases = {
      {"rod", "3", 1.1452010598672898e+24, 0.38950224213497986},       // dG* = 6.2 kT
      {"cylinder", "2", 4.9768141084755837e+22, 0.52299150884482093},  // dG* = 9.9 kT
      {"cylinder", "5", 1.1939333662055639e+18, 0.6526625707650342},   // dG* = 21.3 kT
  };
  // exp(-dG*/kT) turns a relative rounding of the barrier into about 20
  // times as much in the rate: 1e-10 is still far below any change of a
  // factor of the formulas.
  const double tol = 1e-10;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.shape + " " + c.ratio);
    const Precipitate phase =
        makePhase(alloy, {"precipitate", "Al3Sc", "1.7e-29", "0.1", "0", std::to_string(logKs),
                          c.shape, c.ratio, "homogeneous", "Sc", "1", "Al", "3"});
    // Time-step management 1 at 1e5 s, hundreds of tau: the steady rate.
    const double steady = nucleatedBy(phase, alloy, 1e5, 1.0, 0.0, 1);
    EXPECT_NEAR(steady, c.steadyRate, tol * c.steadyRate);
    const double early = nucleatedBy(phase, alloy, 100.0, 1.0, 0.0, 1);
    EXPECT_NEAR(early, c.steadyRate * c.earlyFactor, tol * c.steadyRate);
  }
}

TEST(Nucleation, FatalErrors) {
  Alloy alloy = makeAlloy();
  struct Case {
    int nucleationType;
    int shapeIndex;
    std::string message;
  };
  for (Case c : {Case{3, 1, "This nucleation is not implemented"},
                 Case{1, 5, "TolmCylinder option valid only for debugging"}}) {
    ScopedTempDir dir;
    auto result = runInChild([&] {
      Precipitate phase = sphere(alloy);
      Access::nucleationTypeIndex(phase) = c.nucleationType;
      phase.SetShapeIndex(c.shapeIndex);
      phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 10.0, T, 0.0, 3);
    });
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_EQ(result.console, "FATAL ERROR: " + c.message + "\n");
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + c.message + "\n");
  }
}

// Nuclei too few for a class of their own are carried into the next steps
// until together they make one, at the radius of the step that makes it.
// They are dropped where the phase cannot nucleate, and where the critical
// radius has reached the radius they nucleated at: as a class they would
// dissolve. The phase holds a class of a population of 1e22 per m3, so that
// a new class takes more than 1e-5 (1 + 1e22) per m3; each supersaturated
// step ('H' at a higher Sc content, 'L' at a lower one, of larger R*) lasts
// as long as nucleates 0.6 of that at the steady rate. 'U' is an
// undersaturated step; 'W' one of 50 incubation times at the lower content
// right after it, which nucleates nothing, since time-step management 1
// counts the incubation to the start of a step. The steps run from 1e7 s,
// hundreds of incubation times (phi = 1 elsewhere).
TEST(Nucleation, NucleiTooFewForAClassAreCarriedUntilTheyMakeOne) {
  const double population = 1e22;
  const double threshold = 1e-5 * (1.0 + population);
  const double high = 1.5e-4, low = 1e-4, under = 1e-6;  // Sc contents
  const SphereReference atHigh = sphereReference(high), atLow = sphereReference(low);
  // Nuclei of the lower content sit above R* of the higher one; those of the
  // higher content below R* of the lower one.
  ASSERT_LT(atHigh.rStar, atLow.newRadius);
  ASSERT_GE(atLow.rStar, atHigh.newRadius);
  struct Case {
    std::string steps;
    std::string newClasses;  // classes added after each step
    char madeBy;             // the kind of step whose radius the class takes
    const char* why;
  };
  const std::vector<Case> cases = {
      {"LL", "01", 'L', "two steps of 0.6 make one class of 1.2"},
      {"LH", "01", 'H', "a step at a smaller R* takes the carried nuclei"},
      {"HLL", "001", 'L', "R* of the lower content has reached the carried nuclei"},
      {"LUWLL", "00001", 'L', "an undersaturated step drops the carried nuclei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps + ": " + c.why);
    Alloy alloy = makeAlloy();
    Precipitate phase = sphere(alloy);
    phase.DefineInitialDistribution({2e-9}, {population});
    Access::nucleatedNumber(phase) = population;
    double time = 1e7;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const char kind = c.steps[i];
      double content = under, dt = 1.0;
      if (kind == 'H') {
        content = high;
        dt = 0.6 * threshold / atHigh.steadyRate;
      } else if (kind == 'L') {
        content = low;
        dt = 0.6 * threshold / atLow.steadyRate;
      } else if (kind == 'W') {
        content = low;
        dt = 50.0 * atLow.tau;
      }
      const Alloy state = makeAlloy(content);
      phase.Nucleation(state.elements, state.matrix, time, dt, T, 0.0, 1);
      time += dt;
      EXPECT_EQ(phase.GetNumberOfClass(), 1u + static_cast<size_t>(c.newClasses[i] - '0'))
          << "after step " << i;
    }
    ASSERT_EQ(phase.GetNumberOfClass(), 2u);
    // The code's rate and the reference's differ by roundings that
    // exp(-dG*/kT) amplifies some thirty-fold: 1e-9 of the class is far
    // below the 0.6 of a class that a step more or less would make.
    EXPECT_NEAR(phase.GetNumber(1), 1.2 * threshold, 1e-9 * threshold);
    EXPECT_NEAR(Access::nucleatedNumber(phase) - population, 1.2 * threshold, 1e-9 * threshold);
    const double radius = c.madeBy == 'H' ? atHigh.newRadius : atLow.newRadius;
    EXPECT_NEAR(phase.GetRadius(1), radius, kFormulaTol * radius);
  }
}

// Nuclei carried until they make a class are in that class only: the steps
// after it carry from nothing, and their own class holds theirs alone.
TEST(Nucleation, CarriedNucleiStartAfreshOnceTheyHaveMadeAClass) {
  const double population = 1e22;
  const double threshold = 1e-5 * (1.0 + population);
  const double low = 1e-4;
  const SphereReference atLow = sphereReference(low);
  const Alloy state = makeAlloy(low);
  Precipitate phase = sphere(state);
  phase.DefineInitialDistribution({2e-9}, {population});
  Access::nucleatedNumber(phase) = population;
  // Each step nucleates 0.6 of a class: two make one, a third does not.
  const double dt = 0.6 * threshold / atLow.steadyRate;
  const std::vector<size_t> classesAfter = {1, 2, 2, 3};
  double time = 1e7;
  for (size_t i = 0; i < classesAfter.size(); ++i) {
    phase.Nucleation(state.elements, state.matrix, time, dt, T, 0.0, 1);
    time += dt;
    EXPECT_EQ(phase.GetNumberOfClass(), classesAfter[i]) << "after step " << i;
  }
  ASSERT_EQ(phase.GetNumberOfClass(), 3u);
  for (size_t k : {1u, 2u}) EXPECT_NEAR(phase.GetNumber(k), 1.2 * threshold, 1e-9 * threshold) << "class " << k;
  EXPECT_NEAR(Access::nucleatedNumber(phase) - population, 2.4 * threshold, 1e-9 * threshold);
}

// Carried nuclei of two steps are cleared once the critical radius passes
// their number-weighted radius: a critical radius between that mean and the
// larger nuclei clears many small nuclei and a few large ones, and one
// between the smaller nuclei and that mean keeps a few small nuclei and many
// large ones.
TEST(Nucleation, CarriedNucleiAreClearedAtTheirNumberWeightedRadius) {
  const double population = 1e22;
  const double threshold = 1e-5 * (1.0 + population);
  const double first = 1.5e-4;
  const SphereReference atFirst = sphereReference(first);
  const double width = atFirst.newRadius - atFirst.rStar;
  // The content at which R* is the given radius (R* falls as the content
  // rises).
  auto contentAt = [](double rStar) {
    double lo = 1e-6, hi = 1e-2;
    for (int k = 0; k < 200; ++k) {
      const double mid = std::sqrt(lo * hi);
      (sphereReference(mid).rStar > rStar ? lo : hi) = mid;
    }
    return std::sqrt(lo * hi);
  };
  // The second step's R* stays below the first step's nuclei, which it
  // therefore keeps; its own nuclei are larger.
  const double second = contentAt(atFirst.rStar + 0.5 * width);
  const SphereReference atSecond = sphereReference(second);
  ASSERT_LT(atSecond.rStar, atFirst.newRadius);
  struct Case {
    double firstShare, secondShare;  // of a class, nucleated by each step
    bool cleared;
    const char* why;
  };
  const std::vector<Case> cases = {
      {0.6, 0.1, true, "R* beyond the mean, which lies near the first nuclei"},
      {0.1, 0.6, false, "R* below the mean, which lies near the second nuclei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const double mean = (c.firstShare * atFirst.newRadius + c.secondShare * atSecond.newRadius) /
                        (c.firstShare + c.secondShare);
    // Halfway between the mean and the nuclei on the side away from it.
    const double third =
        contentAt(0.5 * (mean + (c.cleared ? atSecond.newRadius : atFirst.newRadius)));
    const SphereReference atThird = sphereReference(third);
    Precipitate phase = sphere(makeAlloy());
    phase.DefineInitialDistribution({2e-9}, {population});
    Access::nucleatedNumber(phase) = population;
    double time = 1e7;
    const std::vector<std::pair<double, double>> steps = {
        {first, c.firstShare * threshold / atFirst.steadyRate},
        {second, c.secondShare * threshold / atSecond.steadyRate},
        {third, 0.6 * threshold / atThird.steadyRate}};
    for (const auto& step : steps) {
      const Alloy state = makeAlloy(step.first);
      phase.Nucleation(state.elements, state.matrix, time, step.second, T, 0.0, 1);
      time += step.second;
    }
    if (c.cleared) {
      EXPECT_EQ(phase.GetNumberOfClass(), 1u);
    } else {
      ASSERT_EQ(phase.GetNumberOfClass(), 2u);
      EXPECT_NEAR(phase.GetNumber(1), 1.3 * threshold, 1e-9 * threshold);
    }
  }
}

// A phase whose classes have all dissolved counts afresh: its second life
// nucleates as the phase did in its first, not against 1e-5 times all that
// its first life nucleated.
TEST(Nucleation, APhaseWhoseClassesAreAllGoneCountsAfresh) {
  Alloy alloy = makeAlloy();
  Precipitate fresh = sphere(alloy);
  Precipitate secondLife = sphere(alloy);
  // First life: 100 s at the steady rate, some 3e26 per m3, in one class,
  // which then shrinks below the dissolution limit (1e-10 m) and dissolves.
  secondLife.Nucleation(alloy.elements, alloy.matrix, 1e7, 100.0, T, 0.0, 1);
  ASSERT_EQ(secondLife.GetNumberOfClass(), 1u);
  const double firstLife = Access::nucleatedNumber(secondLife);
  secondLife.DefineInitialDistribution({0.5e-10}, {secondLife.GetNumber(0)});
  secondLife.Dissolution();
  ASSERT_EQ(secondLife.GetNumberOfClass(), 0u);

  // A step of 1 us: a class for a phase that never nucleated, far below
  // 1e-5 of the first life.
  for (Precipitate* phase : {&fresh, &secondLife}) {
    phase->Nucleation(alloy.elements, alloy.matrix, 2e7, 1e-6, T, 0.0, 1);
  }
  ASSERT_EQ(fresh.GetNumberOfClass(), 1u);
  ASSERT_LT(fresh.GetNumber(0), 1e-5 * firstLife);
  ASSERT_EQ(secondLife.GetNumberOfClass(), 1u);
  // The same computation from the same state: the same numbers.
  EXPECT_EQ(secondLife.GetNumber(0), fresh.GetNumber(0));
  EXPECT_EQ(secondLife.GetRadius(0), fresh.GetRadius(0));
  EXPECT_EQ(Access::nucleatedNumber(secondLife), Access::nucleatedNumber(fresh));
}

// Wherever the phase cannot nucleate, its incubation starts again at the
// end of that step, whether or not particles of an earlier population are
// still there (dissolving): no cluster grows toward a nucleus while none is
// critical. The next supersaturated step, one incubation time long, has
// phi = 1 - exp(-1) under time-step management 3, counted from the end of
// the undersaturated step, or from a non-stationary state started again
// from 0; under management 1, which counts to the start of a step, it has
// phi = 0. The profile started 1e5 s before, some 740 incubation times.
TEST(Nucleation, AnUndersaturatedStepRestartsTheIncubationWithOrWithoutParticles) {
  const SphereReference ref = sphereReference();
  const Alloy alloy = makeAlloy();
  const Alloy undersaturated = makeAlloy(1e-6);
  const double yInf = std::sqrt(2.0 * ref.beta * ref.tau);
  struct Case {
    bool particles;
    int management;
    bool transient;  // unstationnaryNucleation, its state at its steady value before
    double phi;
  };
  const double afterTau = 1.0 - std::exp(-1.0);
  const std::vector<Case> cases = {
      {false, 3, false, afterTau}, {true, 3, false, afterTau}, {false, 1, false, 0.0},
      {true, 1, false, 0.0},       {true, 3, true, afterTau},
  };
  const double start = 1e5;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.particles ? "with" : "without") + " particles, management " +
                 std::to_string(c.management) + (c.transient ? ", non-stationary" : ""));
    Precipitate phase = sphere(alloy);
    if (c.particles) phase.DefineInitialDistribution({2e-9}, {1e21});
    phase.SetUnstationnaryNucleation(c.transient);
    if (c.transient) Access::transientState(phase) = yInf;
    phase.Nucleation(undersaturated.elements, undersaturated.matrix, start, ref.tau, T, 0.0, c.management);
    ASSERT_EQ(phase.GetNumberOfClass(), c.particles ? 1u : 0u);
    const double n = nucleatedBy(phase, alloy, start + ref.tau, ref.tau, 0.0, c.management);
    // The integrator's error over an incubation time is far below 1e-9 (as
    // above); so are the roundings of the closed forms.
    const double expected = ref.steadyRate * c.phi * ref.tau;
    EXPECT_NEAR(n, expected, 1e-9 * ref.steadyRate * ref.tau);
  }
}

// kT over the nucleation barrier, the measure by which the time step
// follows a phase without particles through a ramp, takes the surface
// energy of the phase's line, whether or not Nucleation has run on it.
TEST(Nucleation, ThermalOverBarrierTakesTheSurfaceEnergyOfTheLineBeforeAnyNucleation) {
  const Alloy alloy = makeAlloy();
  const SphereReference ref = sphereReference();
  Precipitate phase = sphere(alloy);
  const double expected = ref.kT / ref.barrier;
  EXPECT_NEAR(phase.ThermalOverBarrierAt(alloy.elements, T), expected, kFormulaTol * expected);
  phase.Nucleation(alloy.elements, alloy.matrix, 0.0, 10.0, T, 0.0, 3);
  EXPECT_NEAR(phase.ThermalOverBarrierAt(alloy.elements, T), expected, kFormulaTol * expected);
}
