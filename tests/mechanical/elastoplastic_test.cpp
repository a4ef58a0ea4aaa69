// The elasto-plastic solution of a strain increment and its adaptive
// integrator, against closed forms of monotonic uniaxial loading.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mechanical/hardening_fixture.h"
#include "support/test_support.h"

namespace {

using hardeningfixture::Access;

double const E = 7e10;       // Pa, aluminium
double const sigmaY = 2.5e8;  // Pa

// One increment from the current state to strainEnd over dt at the rate
// that leads there, as the drivers call it.
void Increment(Mechanical& m, double t, double dt, double strainEnd) {
  Access::strainRate(m) = (strainEnd - m.GetCurrentStrain()) / dt;
  m.elastoPlasticSolving(t, dt, strainEnd);
}

HardeningParameters Linear(double H) {
  HardeningParameters p;
  p.H = H;
  return p;
}

// Bilinear law: sigma = sigmaY + E H / (E + H) (eps - sigmaY / E) after yield.
double Bilinear(double eps, double H) {
  double const elastic = E * eps;
  return elastic <= sigmaY ? elastic : sigmaY + E * H / (E + H) * (eps - sigmaY / E);
}

TEST(ElastoPlastic, ElasticIncrementOnlyMovesTheStress) {
  Mechanical m = hardeningfixture::Make(1, E, 1e8, Linear(5e8));
  Access::isotropHardening(m) = 0.0;
  Increment(m, 0.0, 1.0, 1e-3);
  EXPECT_DOUBLE_EQ(m.GetCurrentStressMechanic(), 7e7);
  EXPECT_DOUBLE_EQ(m.GetCurrentStrain(), 1e-3);
  EXPECT_EQ(m.Get_epsP(), 0.0);
  EXPECT_EQ(m.Get_epsPcum(), 0.0);
  EXPECT_EQ(m.GetIsotropHardening(), 0.0);

  // A trial stress exactly on the surface is still elastic.
  Mechanical onSurface = hardeningfixture::Make(1, E, 7e7, Linear(5e8));
  Increment(onSurface, 0.0, 1.0, 1e-3);
  EXPECT_EQ(onSurface.Get_epsP(), 0.0);

  // The back stress moves the surface: |1.4e8 - 5e7| < 1e8 is elastic.
  Mechanical shifted = hardeningfixture::Make(2, E, 1e8, HardeningParameters());
  Access::kinematicHardening(shifted) = 5e7;
  Increment(shifted, 0.0, 1.0, 2e-3);
  EXPECT_DOUBLE_EQ(shifted.GetCurrentStressMechanic(), 1.4e8);
  EXPECT_EQ(shifted.Get_epsP(), 0.0);
  EXPECT_DOUBLE_EQ(shifted.GetKinematicHardening_phenomeno(), 5e7);
}

// With E = 70 GPa, a yield of 250 MPa, H = 500 MPa and points every 1e-3,
// integrating each increment from the stress below yield as a whole would
// read 210 to 213 MPa; the flow curve is 250 to 253 MPa and does not depend
// on how the loading is cut into increments.
TEST(ElastoPlastic, BilinearCurveIsIndependentOfTheIncrements) {
  double const H = 5e8;
  for (double spacing : {1e-3, 2.5e-3, 1e-2}) {
    SCOPED_TRACE("strain points every " + std::to_string(spacing));
    Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(H));
    double t = 0.0;
    for (double eps = spacing; eps <= 1e-2 + 1e-12; eps += spacing) {
      Increment(m, t, 1.0, eps);
      t += 1.0;
      double const sigma = m.GetCurrentStressMechanic();
      // The curve is a straight line: the integration is exact up to
      // rounding, 1e-6 Pa on 2.5e8 Pa.
      EXPECT_NEAR(sigma, Bilinear(eps, H), 1e-6) << "at strain " << eps;
      // Invariants of the plastic increment: sigma = E (eps - epsP), p = epsP.
      EXPECT_NEAR(sigma, E * (eps - m.Get_epsP()), 1e-6);
      EXPECT_DOUBLE_EQ(m.Get_epsPcum(), m.Get_epsP());
      EXPECT_NEAR(m.GetIsotropHardening(), H * m.Get_epsPcum(), 1e-6);
      EXPECT_EQ(m.GetKinematicHardening_phenomeno(), 0.0);
    }
    EXPECT_NEAR(m.GetCurrentStressMechanic(), 2.5e8 + 7e10 * 5e8 / 7.05e10 * (1e-2 - 2.5e8 / 7e10), 1e-6);
  }
}

// A loading that starts strained leaves the reset stress 0 at its first
// strain: the increments still yield at the yield strain sigmaY / E, in one
// piece or cut anywhere, and end on the bilinear curve. So does one whose
// first strain lies beyond the yield strain, in tension or compression: it
// was reached from the unloaded state and hardened on the way, whether the
// first increment moves the strain or not. A first strain whose stress
// E strain is the yield strength exactly, or one rounding away on either
// side, lies on the same curve.
TEST(ElastoPlastic, LoadingThatStartsStrainedYieldsAtTheYieldStrain) {
  double const H = 5e8;
  double const yieldStrain = sigmaY / E;
  ASSERT_EQ(E * yieldStrain, sigmaY);  // the start on the surface is exact
  double const below = std::nextafter(yieldStrain, 0.0);
  double const above = std::nextafter(yieldStrain, 1.0);
  ASSERT_LT(E * below, sigmaY);
  ASSERT_GT(E * above, sigmaY);
  struct Case {
    double start;
    std::vector<double> cuts;
  };
  for (Case const& c : {Case{2e-4, {1e-2}}, Case{2e-4, {1e-3, 1e-2}}, Case{2e-4, {3.5e-3, 3.6e-3, 1e-2}},
                        Case{6e-3, {1e-2}}, Case{6e-3, {6e-3, 1e-2}}, Case{6e-3, {8e-3, 1e-2}},
                        Case{-6e-3, {-1e-2}}, Case{-6e-3, {-6e-3, -8e-3, -1e-2}},
                        Case{yieldStrain, {1e-2}}, Case{below, {1e-2}}, Case{above, {1e-2}},
                        Case{yieldStrain, {yieldStrain, 1e-2}}, Case{-yieldStrain, {-1e-2}},
                        Case{-below, {-1e-2}}, Case{-above, {-1e-2}}}) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " (" + std::to_string(c.start / yieldStrain) +
                 " times the yield strain), first cut at " + std::to_string(c.cuts.front()));
    Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(H));
    Access::currentStrain(m) = c.start;
    double const sign = c.start > 0.0 ? 1.0 : -1.0;
    double t = 0.0;
    for (double eps : c.cuts) {
      Increment(m, t, 1.0, eps);
      t += 1.0;
      // Straight lines: exact up to rounding, as above.
      EXPECT_NEAR(m.GetCurrentStressMechanic(), sign * Bilinear(sign * eps, H), 1e-6) << "at strain " << eps;
    }
    EXPECT_NEAR(m.GetIsotropHardening(), H * (1e-2 - Bilinear(1e-2, H) / E), 1e-6);
    EXPECT_NEAR(m.Get_epsP(), sign * m.Get_epsPcum(), 1e-15);
  }
}

// The way from the unloaded state to a first strain beyond yield does not
// depend on the time the loading starts at, even when the first increment
// is as short as a first precipitation step: at t = 1e9 s a double resolves
// only 1.2e-7 s. The first increment leaves the strain where it is, so the
// state after it is that of the way alone, on the bilinear curve.
TEST(ElastoPlastic, StrainedStartDoesNotDependOnTheStartTime) {
  double const H = 5e8;
  for (double const t0 : {0.0, 1e6, 1e9}) {
    for (double const start : {6e-3, -6e-3}) {
      SCOPED_TRACE("start " + std::to_string(start) + " at t = " + std::to_string(t0) + " s");
      Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(H));
      Access::currentStrain(m) = start;
      Increment(m, t0, 1e-6, start);
      double const sign = start > 0.0 ? 1.0 : -1.0;
      // A straight line: exact up to rounding, as above.
      EXPECT_NEAR(m.GetCurrentStressMechanic(), sign * Bilinear(sign * start, H), 1e-6);
      EXPECT_NEAR(m.GetIsotropHardening(), H * (6e-3 - Bilinear(6e-3, H) / E), 1e-6);
    }
  }
}

// Voce: R(p) = Q (1 - exp(-bV p)) and sigma = sigmaY + R(p) on the surface,
// with p = eps - sigma / E; one coarse increment and fine ones agree.
TEST(ElastoPlastic, VoceFollowsItsSaturatingCurve) {
  HardeningParameters p;
  p.Q = 8e7;
  p.bV = 30.0;
  for (double spacing : {5e-4, 5e-3, 5e-2}) {
    SCOPED_TRACE("strain points every " + std::to_string(spacing));
    Mechanical m = hardeningfixture::Make(4, E, sigmaY, p);
    double t = 0.0;
    for (double eps = spacing; eps <= 0.1 + 1e-12; eps += spacing) {
      Increment(m, t, 10.0, eps);
      t += 10.0;
      double const sigma = m.GetCurrentStressMechanic();
      if (E * eps <= sigmaY) {
        EXPECT_DOUBLE_EQ(sigma, E * eps);
        continue;
      }
      double const plastic = eps - sigma / E;
      // The integrator's local tolerance is far below 1e-9 relative; 1 Pa
      // is invisible on a curve of hundreds of MPa.
      EXPECT_NEAR(m.GetIsotropHardening(), 8e7 * (1.0 - std::exp(-30.0 * plastic)), 1.0);
      EXPECT_NEAR(sigma, sigmaY + m.GetIsotropHardening(), 1.0);
      EXPECT_NEAR(m.Get_epsPcum(), plastic, 1e-12);
    }
    // Saturated after p = 0.1: sigma = sigmaY + Q (1 - e^-3).
    EXPECT_NEAR(m.GetCurrentStressMechanic(), sigmaY + 8e7 * (1.0 - std::exp(-30.0 * (0.1 - m.GetCurrentStressMechanic() / E))), 1.0);
  }
}

// Back stress laws: linear X = K epsP, Armstrong-Frederick
// X = C / gamma (1 - exp(-gamma p)); sigma = sigmaY + X on the surface.
TEST(ElastoPlastic, BackStressLawsFollowTheirClosedForms) {
  HardeningParameters linear;
  linear.K = 2e9;
  HardeningParameters af;
  af.C = 4e9;
  af.gamma = 50.0;
  struct Law {
    int model;
    HardeningParameters parameters;
    double (*X)(double p);
  };
  std::vector<Law> const laws = {
      {2, linear, [](double p) { return 2e9 * p; }},
      {5, af, [](double p) { return 4e9 / 50.0 * (1.0 - std::exp(-50.0 * p)); }},
  };
  for (Law const& law : laws) {
    SCOPED_TRACE("model " + std::to_string(law.model));
    Mechanical m = hardeningfixture::Make(law.model, E, sigmaY, law.parameters);
    double t = 0.0;
    for (double eps = 2e-3; eps <= 0.06 + 1e-12; eps += 2e-3) {
      Increment(m, t, 1.0, eps);
      t += 1.0;
      if (E * eps <= sigmaY) continue;
      double const sigma = m.GetCurrentStressMechanic();
      double const plastic = m.Get_epsP();
      EXPECT_NEAR(sigma, E * (eps - plastic), 1e-3);
      EXPECT_NEAR(m.GetKinematicHardening_phenomeno(), law.X(plastic), 1.0);
      EXPECT_NEAR(sigma, sigmaY + law.X(plastic), 1.0);
      EXPECT_EQ(m.GetIsotropHardening(), 0.0);
    }
  }
}

// A plastic increment clears the variable that the model does not carry.
TEST(ElastoPlastic, PlasticIncrementClearsTheUnusedHardening) {
  HardeningParameters p;
  p.Q = 8e7;
  p.bV = 30.0;
  p.C = 4e9;
  p.gamma = 50.0;
  Mechanical voce = hardeningfixture::Make(4, E, sigmaY, p);
  Access::kinematicHardening(voce) = 3e7;
  Increment(voce, 0.0, 1.0, 1e-2);
  EXPECT_EQ(voce.GetKinematicHardening_phenomeno(), 0.0);

  Mechanical af = hardeningfixture::Make(5, E, sigmaY, p);
  Access::isotropHardening(af) = 3e7;
  Increment(af, 0.0, 1.0, 1e-2);
  EXPECT_EQ(af.GetIsotropHardening(), 0.0);

  // An elastic increment leaves both as they were.
  Mechanical elastic = hardeningfixture::Make(4, E, sigmaY, p);
  Access::kinematicHardening(elastic) = 3e7;
  Increment(elastic, 0.0, 1.0, 1e-3);
  EXPECT_EQ(elastic.GetKinematicHardening_phenomeno(), 3e7);
}

// Model 3, loaded to epsMax and back to -epsMax: the reverse yield comes at
// sigmaMax - 2 (sigmaY + R), then the reverse flow has slope
// E (H + K) / (E + H + K) with R = H (p1 + q) and X = K (p1 - q).
TEST(ElastoPlastic, CyclicLoadingShowsTheBauschingerEffect) {
  HardeningParameters p;
  p.H = 5e8;
  p.K = 2e9;
  double const HK = p.H + p.K;
  double const epsMax = 0.02;
  double const p1 = (E * epsMax - sigmaY) / (E + HK);
  double const sigmaMax = E * (epsMax - p1);
  double const reverseYield = sigmaMax - 2.0 * (sigmaY + p.H * p1);
  double const epsReverse = epsMax - (sigmaMax - reverseYield) / E;

  std::vector<double> path;
  for (int i = 1; i <= 8; ++i) path.push_back(epsMax * i / 8.0);
  for (int i = 1; i <= 16; ++i) path.push_back(epsMax - 2.0 * epsMax * i / 16.0);
  Mechanical m = hardeningfixture::Make(3, E, sigmaY, p);
  double t = 0.0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    Increment(m, t, 1.0, path[i]);
    t += 1.0;
    double const eps = path[i];
    double const sigma = m.GetCurrentStressMechanic();
    if (i == 7) {
      EXPECT_NEAR(sigma, sigmaMax, 1e-3);
    }
    if (i < 8) continue;
    // Straight lines again: exact up to rounding.
    if (eps >= epsReverse) {
      EXPECT_NEAR(sigma, sigmaMax - E * (epsMax - eps), 1e-3) << "elastic unloading at " << eps;
    } else {
      double const q = ((p.K - p.H) * p1 - sigmaY - E * (eps - p1)) / (E + HK);
      EXPECT_NEAR(sigma, E * (eps - p1 + q), 1e-3) << "reverse flow at " << eps;
      EXPECT_NEAR(m.GetIsotropHardening(), p.H * (p1 + q), 1e-3);
      EXPECT_NEAR(m.GetKinematicHardening_phenomeno(), p.K * (p1 - q), 1e-3);
      EXPECT_NEAR(m.Get_epsPcum(), p1 + q, 1e-15);
    }
  }
  EXPECT_LT(reverseYield, 0.0);           // reverse yield already in compression
  EXPECT_GT(reverseYield, -sigmaMax);     // but well before -sigmaMax
}

TEST(ElastoPlastic, CurrentStrainIsTheTargetWhateverTheBranch) {
  Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(5e8));
  Increment(m, 0.0, 1.0, 1e-3);
  EXPECT_EQ(m.GetCurrentStrain(), 1e-3);
  Increment(m, 1.0, 1.0, 1e-2);
  EXPECT_EQ(m.GetCurrentStrain(), 1e-2);
}

TEST(ElastoPlastic, ModelsThatCannotRunAreRefused) {
  struct Refusal {
    int hardening;
    int strength;
    std::string message;
  };
  std::vector<Refusal> const refusals = {
      {12, 0, "If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable"},
      {9, 2, "If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable"},
      {16, 5, "If 'activedMicrostructuralModel' is not one the physical hardening 16 is not usable"},
      {17, 1, "in elastoPlasticSolving problem in hardenng model choice"},
      {0, 1, "in elastoPlasticSolving problem in hardenng model choice"},
  };
  for (Refusal const& r : refusals) {
    SCOPED_TRACE("hardening model " + std::to_string(r.hardening));
    // An increment that would be elastic is refused all the same.
    testsupport::ExpectFatal(
        [&] {
          Mechanical m = hardeningfixture::Make(r.hardening, E, sigmaY, HardeningParameters());
          m.SetModel(r.strength);
          Increment(m, 0.0, 1.0, 1e-4);
        },
        r.message);
  }
}

// ---- The integrator ----

TEST(Rk45adapt, DegenerateIntervalsAndStillStates) {
  Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(5e8));
  std::vector<double> const y0 = {1e-3, 1e-3, sigmaY + 5e5, 5e5};

  // An end at or before the start takes no step.
  std::vector<std::vector<double>> rows = m.rk45adapt(1.0, {2.0, 2.0}, y0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<double>{2.0, 1e-3, 1e-3, sigmaY + 5e5, 5e5}));
  EXPECT_EQ(m.rk45adapt(1.0, {2.0, 1.0}, y0).size(), 1u);

  // No strain rate: every rate is 0, the error is 0 and the first attempt
  // over the whole interval is accepted.
  Access::strainRate(m) = 0.0;
  rows = m.rk45adapt(3.0, {1.0, 4.0}, y0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<double>{4.0, 1e-3, 1e-3, sigmaY + 5e5, 5e5}));
}

// A saturating law over one long interval: many accepted steps, the last one
// on the end time, and a result on the closed form.
TEST(Rk45adapt, AdaptiveStepsReachTheEndOnTheClosedForm) {
  HardeningParameters p;
  p.Q = 8e7;
  p.bV = 30.0;
  Mechanical m = hardeningfixture::Make(4, E, sigmaY, p);
  Access::strainRate(m) = 1e-3;
  std::vector<std::vector<double>> const rows = m.rk45adapt(100.0, {0.0, 100.0}, {0.0, 0.0, sigmaY, 0.0});
  ASSERT_GT(rows.size(), 2u);
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_GT(rows[k][0], rows[k - 1][0]);
  EXPECT_DOUBLE_EQ(rows.back()[0], 100.0);
  double const plastic = rows.back()[2];
  EXPECT_NEAR(rows.back()[4], 8e7 * (1.0 - std::exp(-30.0 * plastic)), 1.0);
  EXPECT_NEAR(rows.back()[3], E * (0.1 + sigmaY / E - plastic), 1.0);
}

TEST(Rk45adapt, IntegrationThatCannotProceedStops) {
  for (std::vector<double> const& times : {std::vector<double>{0.0}, std::vector<double>{0.0, 1.0, 2.0}}) {
    testsupport::ExpectFatal(
        [&] {
          Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(5e8));
          m.rk45adapt(1.0, times, {0.0, 0.0, sigmaY, 0.0});
        },
        "vector temps must have size 2");
  }
  // A state that is not a number gives an error estimate that is not one:
  // the integration stops instead of rejecting for ever.
  testsupport::ExpectFatal(
      [&] {
        Mechanical m = hardeningfixture::Make(1, E, sigmaY, Linear(5e8));
        Access::strainRate(m) = 1e-3;
        m.rk45adapt(1.0, {0.0, 1.0}, {0.0, 0.0, std::nan(""), 0.0});
      },
      "In rk45adapt, the hardening integration cannot advance beyond the time 0 s (its error "
      "estimate is not a number or does not fall with the step)");
}

}  // namespace
