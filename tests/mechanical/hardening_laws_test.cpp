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
