// Rates of the phenomenological hardening laws 1 to 8: the consistency
// condition that keeps the stress on the yield surface, the limiting cases
// of each law and the frame's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mechanical/hardening_fixture.h"
#include "support/test_support.h"

namespace {

using hardeningfixture::Access;

double const E = 7e10;
double const epsDot = 1e-3;

struct LawCase {
  int model;
  std::vector<double> state;  // epsP, p, sigma, then R and/or X in the model's order
  int iR;                     // component of R, -1 without isotropic hardening
  int iX;                     // component of X, -1 without back stress
};

HardeningParameters AllParameters() {
  HardeningParameters p;
  p.H = 5e8;
  p.K = 2e9;
  p.Q = 8e7;
  p.bV = 15.0;
  p.C = 3e9;
  p.gamma = 40.0;
  p.gamma0 = 60.0;
  p.gammaInf = 10.0;
  p.kGamma = 5.0;
  return p;
}

std::vector<double> Rates(Mechanical& m, std::vector<double> const& y) {
  return m.functionRk45adapt(0.0, y, std::vector<double>(y.size(), 0.0));
}

// Whatever the law, the rates must keep the stress on the yield surface:
// s (dsigma - dX) = dR with s = sgn(sigma - X), the stress rate must be the
// elastic one, E (epsDot - depsP), and depsP = s dp. States in tension and
// in compression, on both sides of the back stress.
TEST(HardeningLaws, EveryLawKeepsTheStressOnTheYieldSurface) {
  std::vector<LawCase> const cases = {
      {1, {1e-3, 1e-3, 2.6e8, 1e7}, 3, -1},
      {1, {-1e-3, 3e-3, -2.6e8, 1e7}, 3, -1},
      {2, {1e-3, 1e-3, 2.6e8, 5e7}, -1, 3},
      {2, {1e-3, 4e-3, -1.5e8, 5e7}, -1, 3},
      {3, {1e-3, 2e-3, 2.6e8, 1e7, 5e7}, 3, 4},
      {3, {-2e-3, 6e-3, -2.6e8, 3e7, -5e7}, 3, 4},
      {4, {2e-3, 2e-3, 3.0e8, 4e7}, 3, -1},
      {4, {-2e-3, 5e-3, -3.0e8, 6e7}, 3, -1},
      {5, {2e-3, 2e-3, 3.0e8, 6e7}, -1, 3},
      {5, {1e-3, 7e-3, -1.0e8, 6e7}, -1, 3},
      {6, {2e-3, 2e-3, 3.0e8, 6e7}, -1, 3},
      {6, {-2e-3, 9e-3, -3.0e8, -6e7}, -1, 3},
      {7, {2e-3, 2e-3, 3.0e8, 3e7, 6e7}, 3, 4},
      {7, {-2e-3, 8e-3, -3.0e8, 5e7, -6e7}, 3, 4},
      {8, {2e-3, 2e-3, 3.0e8, 3e7, 6e7}, 3, 4},
      {8, {-2e-3, 8e-3, -3.0e8, 5e7, -6e7}, 3, 4},
  };
  for (double rate : {epsDot, -epsDot}) {
    for (LawCase const& c : cases) {
      SCOPED_TRACE("model " + std::to_string(c.model) + ", strain rate " + std::to_string(rate) +
                   ", stress " + std::to_string(c.state[2]));
      Mechanical m = hardeningfixture::Make(c.model, E, 2.5e8, AllParameters());
      Access::strainRate(m) = rate;
      std::vector<double> const r = Rates(m, c.state);
      ASSERT_EQ(r.size(), c.state.size());
      double const X = c.iX < 0 ? 0.0 : c.state[c.iX];
      double const s = c.state[2] > X ? 1.0 : -1.0;
      double const dR = c.iR < 0 ? 0.0 : r[c.iR];
      double const dX = c.iX < 0 ? 0.0 : r[c.iX];
      // Each term is of order E epsDot = 7e7 Pa/s; 1e-12 of it is rounding.
      double const scale = 1e-12 * E * epsDot;
      EXPECT_NEAR(s * (r[2] - dX) - dR, 0.0, scale);
      EXPECT_NEAR(r[2], E * (rate - r[0]), scale);
      EXPECT_DOUBLE_EQ(r[0], s * r[1]);
    }
  }
}

// Limiting cases with rates worked out by hand.
TEST(HardeningLaws, LimitingCasesHaveTheirHandRates) {
  HardeningParameters perfect;  // H = 0: perfect plasticity
  {
    SCOPED_TRACE("model 1, H = 0: the stress no longer grows");
    Mechanical m = hardeningfixture::Make(1, E, 2.5e8, perfect);
    Access::strainRate(m) = epsDot;
    std::vector<double> const r = Rates(m, {0.0, 0.0, 2.5e8, 0.0});
    EXPECT_DOUBLE_EQ(r[0], epsDot);
    EXPECT_DOUBLE_EQ(r[1], epsDot);
    EXPECT_DOUBLE_EQ(r[2], 0.0);
  }
  {
    SCOPED_TRACE("model 1, H = 0, compression: p grows, epsP falls");
    Mechanical m = hardeningfixture::Make(1, E, 2.5e8, perfect);
    Access::strainRate(m) = -epsDot;
    std::vector<double> const r = Rates(m, {0.0, 0.0, -2.5e8, 0.0});
    EXPECT_DOUBLE_EQ(r[0], -epsDot);
    EXPECT_DOUBLE_EQ(r[1], epsDot);
    EXPECT_DOUBLE_EQ(r[2], 0.0);
  }
  {
    SCOPED_TRACE("model 4 at saturation R = Q");
    Mechanical m = hardeningfixture::Make(4, E, 2.5e8, AllParameters());
    Access::strainRate(m) = epsDot;
    std::vector<double> const r = Rates(m, {0.1, 0.1, 3.3e8, 8e7});
    EXPECT_DOUBLE_EQ(r[1], epsDot);
    EXPECT_DOUBLE_EQ(r[2], 0.0);
    EXPECT_DOUBLE_EQ(r[3], 0.0);
  }
  {
    SCOPED_TRACE("model 1: bilinear slope E H / (E + H)");
    Mechanical m = hardeningfixture::Make(1, E, 2.5e8, AllParameters());
    Access::strainRate(m) = epsDot;
    std::vector<double> const r = Rates(m, {0.0, 0.0, 2.5e8, 0.0});
    EXPECT_NEAR(r[2], E * 5e8 / (E + 5e8) * epsDot, 1e-6);
  }
  // Stress on the back stress (or a zero stress without one): sign 0, no
  // plastic flow, the whole strain rate is elastic.
  for (int model : {1, 2, 4, 5}) {
    SCOPED_TRACE("model " + std::to_string(model) + " with sgn = 0");
    Mechanical m = hardeningfixture::Make(model, E, 2.5e8, AllParameters());
    Access::strainRate(m) = epsDot;
    double const X = (model == 2 || model == 5) ? 4e7 : 0.0;
    std::vector<double> const r = Rates(m, {0.0, 0.0, X, X});
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_DOUBLE_EQ(r[2], E * epsDot);
    EXPECT_EQ(r[3], 0.0);
  }
}

// Laws that reduce to one another give the same rates.
TEST(HardeningLaws, ReducedLawsMatchTheSimplerOnes) {
  std::vector<double> const y = {1e-3, 2e-3, 3e8, 5e7};
  HardeningParameters af = AllParameters();
  af.gamma = 0.0;
  HardeningParameters linear;
  linear.K = af.C;
  Mechanical model5 = hardeningfixture::Make(5, E, 2.5e8, af);
  Mechanical model2 = hardeningfixture::Make(2, E, 2.5e8, linear);
  HardeningParameters constant = AllParameters();
  constant.gamma0 = constant.gammaInf = 25.0;
  HardeningParameters plain = AllParameters();
  plain.gamma = 25.0;
  Mechanical model6 = hardeningfixture::Make(6, E, 2.5e8, constant);
  Mechanical model5b = hardeningfixture::Make(5, E, 2.5e8, plain);
  for (Mechanical* m : {&model5, &model2, &model6, &model5b}) Access::strainRate(*m) = epsDot;

  std::vector<double> const r5 = Rates(model5, y);
  std::vector<double> const r2 = Rates(model2, y);
  std::vector<double> const r6 = Rates(model6, y);
  std::vector<double> const r5b = Rates(model5b, y);
  for (std::size_t i = 0; i < y.size(); ++i) {
    EXPECT_DOUBLE_EQ(r5[i], r2[i]) << "AF without recovery vs linear kinematic, component " << i;
    EXPECT_DOUBLE_EQ(r6[i], r5b[i]) << "constant recovery, component " << i;
  }
}

// Model 6's recovery decays from gamma0 to gammaInf with p: at large p it
// is the constant-recovery law with gammaInf.
TEST(HardeningLaws, VaryingRecoveryTendsToItsFinalValue) {
  std::vector<double> const y = {50.0, 50.0, 3e8, 5e7};
  HardeningParameters plain = AllParameters();
  plain.gamma = AllParameters().gammaInf;
  Mechanical varying = hardeningfixture::Make(6, E, 2.5e8, AllParameters());
  Mechanical constant = hardeningfixture::Make(5, E, 2.5e8, plain);
  Access::strainRate(varying) = epsDot;
  Access::strainRate(constant) = epsDot;
  std::vector<double> const rv = Rates(varying, y);
  std::vector<double> const rc = Rates(constant, y);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_DOUBLE_EQ(rv[i], rc[i]) << i;
}

// Voce isotropic hardening with an Armstrong-Frederick back stress (model 7)
// and with a recovery that falls with p (model 8), over a tension to 3 %,
// an elastic unloading, and a reverse flow to -3 %. In p the response has a
// closed form: R = Q (1 - exp(-bV p)) and dX/dp = s C - gamma(p) X, so
// X = exp(-G(p)) (X_a exp(G(p_a)) + s C int exp(G)), with G the integral of
// gamma(p) = gInf + (g0 - gInf) exp(-kg p); sigma = X + s (sigmaY + R) and
// eps = epsP + sigma / E give p at each strain point. Solved apart from the
// code, in 30-digit arithmetic, by quadrature and root finding. The kinematic
// half shows as the early reverse yield and the back stress that changes
// sign; the varying recovery as model 8's larger back stress.
TEST(HardeningLaws, VoceAndArmstrongFrederickFollowATensionCompressionCycle) {
  std::vector<double> const strains = {0.0, 0.005, 0.01, 0.02, 0.03, 0.025, 0.015, 0.0, -0.015, -0.03};
  std::vector<double> times;
  for (std::size_t i = 0; i < strains.size(); ++i) times.push_back(10.0 * static_cast<double>(i));
  struct Point {
    double sigma, R, X;  // Pa
  };
  struct Case {
    int model;
    double gamma0, gammaInf, kGamma;  // gamma(p); model 7 has gamma0 = gammaInf
    std::vector<Point> expected;  // one per strain point
  };
  std::vector<Case> const cases = {
      {7, 40.0, 40.0, 0.0,
       {{0.0, 0.0, 0.0},
        {257007007.53411957, 3125632.7617503899, 3881374.7723691825},
        {279229335.43196507, 13200449.608150762, 16028885.823814304},
        {314428824.30499609, 29761490.953854769, 34667333.351141324},
        {339940432.76400372, 42373244.056574959, 47567188.70742876},
        {-10059567.235996281, 42373244.056574959, 47567188.70742876},  // elastic
        {-277982089.31867135, 48733747.230469503, 20751657.911798152},
        {-330460947.72481339, 59610291.894244027, -20850655.830569358},
        {-361573574.65100821, 66824431.38811517, -44749143.262893038},
        {-379757726.88197191, 71533159.132955952, -58224567.749015955}}},
      {8, 60.0, 10.0, 50.0,
       {{0.0, 0.0, 0.0},
        {256964858.16182903, 3127021.4090613601, 3837836.7527676713},
        {278763709.0199691, 13213778.407471415, 15549930.61249769},
        {314461196.6144077, 29760793.947637178, 34700402.666770524},
        {344110449.51975712, 42305939.274295724, 51804510.245461393},
        {-5889550.4802428827, 42305939.274295724, 51804510.245461393},  // elastic
        {-271040896.50179342, 48714997.393562489, 27674100.891769067},
        {-325986996.52628985, 59576480.338120342, -16410516.188169505},
        {-369500436.98951381, 66732256.632461131, -52768180.357052681},
        {-405897781.27212035, 71407114.095458368, -84490667.176661979}}},
  };
  // The integration keeps a local error near 1e-8; 1e-5 of the yield
  // stress (2.5 kPa) is far above what it accumulates over the cycle and
  // far below what a term of the laws is worth (MPa).
  double const tol = 1e-5 * 2.5e8;
  for (Case const& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    HardeningParameters p;
    p.Q = 8e7;
    p.bV = 30.0;
    p.C = 3e9;
    // Model 7 reads gamma; model 8 reads gamma(p) and must not read gamma.
    p.gamma = c.model == 7 ? c.gamma0 : 25.0;
    p.gamma0 = c.model == 8 ? c.gamma0 : 0.0;
    p.gammaInf = c.model == 8 ? c.gammaInf : 0.0;
    p.kGamma = c.model == 8 ? c.kGamma : 0.0;
    Mechanical m = hardeningfixture::Make(c.model, E, 2.5e8, p);
    Access::SetHistory(m, times, strains);
    m.SetVerboseMode(true);
    std::vector<std::vector<double>> const table = m.BehaviourUncoupledIntegration();
    ASSERT_EQ(table.size(), strains.size());
    for (std::size_t i = 0; i < strains.size(); ++i) {
      SCOPED_TRACE("strain " + std::to_string(strains[i]));
      EXPECT_NEAR(table[i][2], c.expected[i].sigma, tol);
      EXPECT_NEAR(table[i][4], c.expected[i].R, tol);
      EXPECT_NEAR(table[i][5], c.expected[i].X, tol);
    }
  }
}

// The rates depend on the increment only through y + delta; components
// beyond the model's stay 0.
TEST(HardeningLaws, RatesAreTakenAtStatePlusIncrement) {
  Mechanical m = hardeningfixture::Make(7, E, 2.5e8, AllParameters());
  Access::strainRate(m) = epsDot;
  std::vector<double> const y = {1e-3, 1e-3, 2e8, 1e7, 2e7, 0.0, 0.0};
  std::vector<double> const delta = {1e-4, 1e-4, 5e7, 5e6, 1e7, 0.0, 0.0};
  std::vector<double> sum(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) sum[i] = y[i] + delta[i];
  std::vector<double> const withIncrement = m.functionRk45adapt(0.0, y, delta);
  std::vector<double> const atSum = Rates(m, sum);
  ASSERT_EQ(withIncrement.size(), y.size());
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_DOUBLE_EQ(withIncrement[i], atSum[i]) << i;
  EXPECT_EQ(withIncrement[5], 0.0);
  EXPECT_EQ(withIncrement[6], 0.0);
}

TEST(HardeningLaws, FrameRefusesWhatItCannotEvaluate) {
  std::vector<double> const y = {0.0, 0.0, 1e8, 0.0};
  testsupport::ExpectFatal(
      [&] {
        Mechanical m = hardeningfixture::Make(17, E, 2.5e8, AllParameters());
        m.SetActivedHardening(false);
        Rates(m, y);
      },
      "The hardening model can't be called if 'hardeningComputation' is false");
  testsupport::ExpectFatal(
      [&] {
        Mechanical m = hardeningfixture::Make(17, E, 2.5e8, AllParameters());
        Rates(m, y);
      },
      "This hardening model is not implemented in 'functionRK45adapt'");
}

}  // namespace
