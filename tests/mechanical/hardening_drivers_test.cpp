// The hardening drivers: the interval, target strain and strain rate each
// hands to the solver, the uncoupled table, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mechanical/hardening_fixture.h"
#include "support/test_support.h"

namespace {

using hardeningfixture::Access;

double const E = 7e10;
double const sigmaY = 2.5e8;

HardeningParameters Linear(double H) {
  HardeningParameters p;
  p.H = H;
  return p;
}

Mechanical WithHistory(int model, std::vector<double> const& times, std::vector<double> const& strains,
                       HardeningParameters const& p = Linear(5e8)) {
  Mechanical m = hardeningfixture::Make(model, E, sigmaY, p);
  Access::SetHistory(m, times, strains);
  return m;
}

TEST(HardeningDrivers, CoupledStepTargetsTheStrainAtItsEnd) {
  Mechanical m = WithHistory(1, {0.0, 10.0, 20.0}, {0.0, 0.01, 0.02});
  m.SetMechanicalHardeningCoupling(true);
  m.BehaviourCoupledIntegration(0.0, 5.0);
  EXPECT_DOUBLE_EQ(Access::strainRate(m), 1e-3);
  EXPECT_DOUBLE_EQ(m.GetCurrentStrain(), 5e-3);
  m.BehaviourCoupledIntegration(5.0, 5.0);
  EXPECT_DOUBLE_EQ(Access::strainRate(m), 1e-3);
  EXPECT_DOUBLE_EQ(m.GetCurrentStrain(), 0.01);

  // A last step cut onto the last point, dt = point - t, whose end t + dt
  // misses the point by a rounding of the sum, still ends on it.
  Mechanical rounded = WithHistory(1, {0.0, 7.7}, {0.0, 0.01});
  rounded.SetMechanicalHardeningCoupling(true);
  double const t = 1.4;
  double const dt = 7.7 - t;
  ASSERT_GT(t + dt, 7.7);
  rounded.BehaviourCoupledIntegration(t, dt);
  EXPECT_DOUBLE_EQ(rounded.GetCurrentStrain(), 0.01);
}

TEST(HardeningDrivers, SemiCoupledStepSpansOneInterval) {
  Mechanical m = WithHistory(1, {0.0, 10.0, 20.0}, {0.0, 0.01, 0.03});
  m.SetMechanicalSemiHardeningCoupling(true);
  m.BehaviourSemiCoupledIntegration(2);
  EXPECT_DOUBLE_EQ(Access::strainRate(m), 2e-3);
  EXPECT_DOUBLE_EQ(m.GetCurrentStrain(), 0.03);
}

TEST(HardeningDrivers, DriversRefuseTheWrongMode) {
  testsupport::ExpectFatal(
      [] {
        Mechanical m = WithHistory(1, {0.0, 10.0}, {0.0, 0.01});
        m.SetMechanicalSemiHardeningCoupling(true);
        m.BehaviourCoupledIntegration(0.0, 5.0);
      },
      "You cannot go in the function 'BehaviourCoupledIntegration' if 'mechanicalHardeningCoupling' is not true");
  testsupport::ExpectFatal(
      [] {
        Mechanical m = WithHistory(1, {0.0, 10.0}, {0.0, 0.01});
        m.SetMechanicalHardeningCoupling(true);
        m.BehaviourSemiCoupledIntegration(1);
      },
      "You cannot go in the function 'BehaviourSemiCoupledIntegration' if 'mechanicalSemiHardeningCoupling' is not "
      "true");
  testsupport::ExpectFatal(
      [] {
        Mechanical m = WithHistory(17, {0.0, 10.0}, {0.0, 0.01});
        m.modelImplementationAndComputation(0.0, 10.0, 0.01);
      },
      "This hardening mode lis not implemented in 'modelImplementationAndComputation'");
  testsupport::ExpectFatal(
      [] {
        Mechanical m = WithHistory(1, {0.0, 10.0}, {0.0, 0.01});
        m.SetMechanicalSemiHardeningCoupling(true);
        m.BehaviourUncoupledIntegration();
      },
      "You cannot go in 'BehaviourUncoupledIntegration' if you have an hardening coupling option");
  testsupport::ExpectFatal(
      [] {
        Mechanical m = WithHistory(0, {0.0, 10.0}, {0.0, 0.01});
        m.BehaviourUncoupledIntegration();
      },
      "This hardening model is not implemented in 'BehaviourUncoupledIntegration'");
}

// One row per point: row 0 the reset state, then the state after each
// step; one console line per step; the microstructure rates frozen at 0.
TEST(HardeningDrivers, UncoupledTableHasOneRowPerPoint) {
  std::vector<double> const times = {0.0, 100.0, 200.0, 300.0};
  std::vector<double> const strains = {0.0, 0.002, 0.006, 0.01};
  Mechanical m = WithHistory(1, times, strains);
  m.SetVerboseMode(true);
  Access::SetNumberOfPrecipitates(m, 1);
  Access::SetMicrostructureRates(m, 5.0);
  std::vector<std::vector<double>> const table = m.BehaviourUncoupledIntegration();
  for (std::vector<double> const& rate : Access::MicrostructureRateVectors(m)) {
    EXPECT_EQ(rate, std::vector<double>(1, 0.0));
  }
  EXPECT_EQ(m.GetDsigmaFlowMicro(), 0.0);
  EXPECT_EQ(m.GetDsigmaPreci(), 0.0);
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    ASSERT_EQ(table[i].size(), 6u);
    EXPECT_EQ(table[i][0], times[i]);
    EXPECT_EQ(table[i][1], strains[i]);
    EXPECT_EQ(table[i][3], sigmaY);
    EXPECT_EQ(table[i][5], 0.0);
  }
  EXPECT_EQ(table[0][2], 0.0);
  EXPECT_EQ(table[0][4], 0.0);
  EXPECT_DOUBLE_EQ(table[1][2], E * 0.002);  // elastic
  // Plastic from 250 MPa on: the bilinear curve, whatever the coarse points;
  // exact up to rounding.
  EXPECT_NEAR(table[3][2], sigmaY + E * 5e8 / (E + 5e8) * (0.01 - sigmaY / E), 1e-6);
  EXPECT_NEAR(table[3][4], table[3][2] - sigmaY, 1e-6);

  // One point: one row, no step.
  Mechanical single = WithHistory(1, {5.0}, {0.0});
  std::vector<std::vector<double>> const one = single.BehaviourUncoupledIntegration();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0][0], 5.0);
}

TEST(HardeningDrivers, UncoupledPassReportsEachStepUnlessQuiet) {
  testsupport::ScopedTempDir dir;
  for (bool quiet : {false, true}) {
    testsupport::ProcessResult const result = testsupport::runInChild([quiet] {
      Mechanical m = WithHistory(1, {0.0, 100.0, 200.0, 3600.0}, {0.0, 0.002, 0.006, 0.01});
      m.SetVerboseMode(quiet);
      m.BehaviourUncoupledIntegration();
    });
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.console, quiet ? "" : "Mechanical computation 100\nMechanical computation 200\n"
                                           "Mechanical computation 3600\n");
  }
}

// After a plastic step the table and the state hold 0 for the hardening
// variable that the model does not carry: the back stress of models 1 and 4,
// the isotropic hardening of models 2, 5 and 6. Models 3, 7 and 8 carry
// both. An elastic step leaves both as they were. Each model starts from a
// state with both set, as a state written by another model would leave it.
TEST(HardeningDrivers, UncoupledIntegrationClearsTheHardeningAModelDoesNotCarry) {
  HardeningParameters p;
  p.H = 5e8;
  p.K = 2e9;
  p.Q = 8e7;
  p.bV = 30.0;
  p.C = 3e9;
  p.gamma = 40.0;
  p.gamma0 = 60.0;
  p.gammaInf = 10.0;
  p.kGamma = 50.0;
  double const R0 = 2e7, X0 = 3e7;
  struct {
    int model;
    bool isotropic, kinematic;  // the variables the model carries
  } const cases[] = {
      {1, true, false}, {2, false, true}, {3, true, true}, {4, true, false},
      {5, false, true}, {6, false, true}, {7, true, true}, {8, true, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    // 0.2 % is elastic (140 MPa against a surface beyond 250 MPa), 1 and
    // 2 % are plastic.
    Mechanical m = WithHistory(c.model, {0.0, 10.0, 20.0, 30.0}, {0.0, 0.002, 0.01, 0.02}, p);
    m.SetVerboseMode(true);
    Access::isotropHardening(m) = R0;
    Access::kinematicHardening(m) = X0;
    std::vector<std::vector<double>> const table = m.BehaviourUncoupledIntegration();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[1][4], R0);
    EXPECT_EQ(table[1][5], X0);
    for (std::size_t i = 2; i < table.size(); ++i) {
      // Plastic: the stress has left the elastic line.
      EXPECT_LT(table[i][2], E * table[i][1] - 1e6);
      if (c.isotropic) {
        EXPECT_GT(table[i][4], R0);
      } else {
        EXPECT_EQ(table[i][4], 0.0);
      }
      if (c.kinematic) {
        EXPECT_GT(table[i][5], X0);
      } else {
        EXPECT_EQ(table[i][5], 0.0);
      }
    }
    EXPECT_EQ(m.GetIsotropHardening(), table[3][4]);
    EXPECT_EQ(m.GetKinematicHardening_phenomeno(), table[3][5]);
  }
}

// Rate independence: scaling every time of the loading changes only the
// time column of the table.
TEST(HardeningDrivers, UncoupledCurveDoesNotDependOnTheTimeScale) {
  HardeningParameters p;
  p.Q = 8e7;
  p.bV = 30.0;
  p.C = 4e9;
  p.gamma = 50.0;
  std::vector<double> const strains = {0.0, 0.004, 0.01, 0.03, 0.05, 0.02, -0.01};
  std::vector<double> times;
  for (std::size_t i = 0; i < strains.size(); ++i) times.push_back(10.0 * static_cast<double>(i));
  std::vector<double> slow = times;
  for (double& t : slow) t *= 1000.0;

  Mechanical fast = WithHistory(7, times, strains, p);
  Mechanical stretched = WithHistory(7, slow, strains, p);
  fast.SetVerboseMode(true);
  stretched.SetVerboseMode(true);
  std::vector<std::vector<double>> const a = fast.BehaviourUncoupledIntegration();
  std::vector<std::vector<double>> const b = stretched.BehaviourUncoupledIntegration();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i][0], 1000.0 * a[i][0]);
    // Both integrations meet the same local tolerance; 1 Pa is far below
    // what the curve shows and far above what the tolerance lets through.
    for (std::size_t k = 1; k < a[i].size(); ++k) EXPECT_NEAR(a[i][k], b[i][k], 1.0) << i << " " << k;
  }
}

}  // namespace
