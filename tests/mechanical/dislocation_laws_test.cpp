// The dislocation-density hardening laws (models 9 to 16) on a frozen
// microstructure, through the uncoupled integration: the closed forms of the
// loops around by-passed rods and of model 16, the start of the state, the
// blended recovery coefficient and the refusals of the uncoupled driver;
// and a start beyond the yield strain on a moving one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mechanical/mechanical.h"
#include "mechanical/mechanical_test_access.h"
#include "support/test_support.h"

namespace {

using Access = MechanicalTestAccess;

double const kPi = 3.14159265358979323846;

// Aluminium-like constants and one rod phase, SI units, as the readers and
// strength model 1 would leave them.
struct Alloy {
  double E = 7e10;         // Young modulus, Pa
  double mu = 2.63e10;     // shear modulus, Pa
  double M = 3.06;         // Taylor factor
  double alpha = 0.3;
  double beta = 0.5;
  double b = 2.86e-10;     // m
  double rho0 = 1e12;      // 1/m2
  double sigma0 = 1e7;     // Pa
  double q = 2.0;          // superposition exponent (model 16)
  double sigmaSS = 3e7;    // strength contributions, Pa
  double sigmaP = 5e7;
  double sigmaG = 1e7;
  double d = 0.0;          // grain size, m; 0: no grainSize line
  double nG0 = 0.0;
  double nGStar = 20.0;
  double k1 = 2e8;         // 1/m
  double k2 = 10.0;
  double k2M = 10.0;
  double k2P = 30.0;
  double cS = 0.0;
  double cL = 0.0;
  double nPPT0 = 0.0;
  double nPPTStar = 5.0;
  double phi = 1.0;        // loop factor
  double Cesh = 30.0;      // Pa m
  double N = 0.0;          // by-passed rods: 1/m3, m, m, volume fraction, m
  double Rb = 0.0;
  double L = 0.0;
  double fv = 0.0;
  double D = 1e300;
  std::size_t phases = 1;

  double taylor() const { return M * alpha * mu * b; }  // Pa per sqrt(1/m2)
};

Mechanical Make(int model, Alloy const& s) {
  Mechanical m;
  m.SetHardeningModel(model);
  m.SetActivedHardening(true);
  m.SetModel(1);
  m.SetVerboseMode(true);
  Access::youngTemperature(m) = {300.0};
  Access::youngModulus(m) = {s.E};
  Access::young(m) = s.E;
  Access::shearModulus(m) = s.mu;
  Access::taylorFactor(m) = s.M;
  Access::alphaDislocation(m) = s.alpha;
  Access::betaLineTension(m) = s.beta;
  Access::burgersVector(m) = s.b;
  Access::initialDislocationDensity(m) = s.rho0;
  Access::initialYield(m) = s.sigma0;
  Access::superpositionExponent(m) = s.q;
  Access::DislocationsConstantsLoaded(m) = true;
  Access::sigmaSS(m) = s.sigmaSS;
  Access::sigmaPreci(m) = s.sigmaP;
  Access::sigmaGrain(m) = s.sigmaG;
  Access::grainSize(m) = s.d;
  Access::GrainSizeLoaded(m) = s.d > 0.0;
  Access::nG(m) = s.nG0;
  Access::nG_star(m) = s.nGStar;
  Access::k1(m) = s.k1;
  Access::k2(m) = s.k2;
  Access::k2Matrix(m) = s.k2M;
  Access::k2PPT(m) = s.k2P;
  Access::grainStorageCoefficient(m) = s.cS;
  Access::grainLoopCoefficient(m) = s.cL;

  Access::SetNumberOfPrecipitates(m, s.phases);
  Access::PrecipitateConstantsLoaded(m) = true;
  Access::n_ppt(m) = s.nPPT0;
  auto perPhase = [&s](double value) { return std::vector<double>(s.phases, value); };
  Access::nPPT_star(m) = perPhase(s.nPPTStar);
  Access::precipitateLoopFactor(m) = perPhase(s.phi);
  Access::eshelbyStressConstant(m) = perPhase(s.Cesh);
  Access::N_bp(m) = perPhase(s.N);
  Access::meanR_bp(m) = perPhase(s.Rb);
  Access::meanL_bp(m) = perPhase(s.L);
  Access::fv_bp(m) = perPhase(s.fv);
  Access::distanceBetweenPPT(m) = perPhase(s.D);
  Access::distanceBetweenPPT_bp(m) = perPhase(s.D);
  for (std::vector<double>* rates : {&Access::dN_bp(m), &Access::dmeanR_bp(m), &Access::dfv_bp(m),
                                     &Access::dmeanL_bp(m)})
    *rates = perPhase(0.0);
  return m;
}

// Tensile loading to 5 % in ten equal steps.
std::vector<std::vector<double>> Tensile(Mechanical& m) {
  std::vector<double> times;
  std::vector<double> strains;
  for (int i = 0; i <= 10; ++i) {
    times.push_back(10.0 * i);
    strains.push_back(0.005 * i);
  }
  Access::SetHistory(m, times, strains);
  return m.BehaviourUncoupledIntegration();
}

// Columns of a row of models 9 to 15.
enum Column { kTime, kStrain, kStress, kEpsP, kEpsPcum, kRho, kRhoPPT, kNG, kXG, kNPPT, kXppt, kR };

// The integrator keeps each step within a relative error of about 1e-8;
// over ten steps 1e-6 of the value leaves a wide margin and is still far
// below any effect the checks look for.
double Near(double expected) { return 1e-6 * std::fabs(expected) + 1e-6; }

// By-passed rods with their loops, on a frozen microstructure, starting
// without loops. Per unit p (s = 1) the loops grow as
// dn/dp = M L (1 - n / n*) / (b sqrt 3), so n = n* (1 - exp(-M L p / (b sqrt(3) n*))),
// and the back stress, the loop density and R follow from n and rho.
TEST(DislocationLaws, LoopsAroundBypassedRodsFollowTheirClosedForms) {
  struct Case {
    int model;
    bool noDisloPPT;
  };
  for (Case const c : {Case{13, false}, Case{14, false}, Case{15, false}, Case{13, true}}) {
    Alloy s;
    s.N = 1e22;
    s.Rb = 3e-9;
    s.L = 6e-8;
    s.fv = 0.005;
    s.D = 5e-8;
    if (c.model == 15) {
      s.d = 5e-5;
      s.cL = 2e-7;
    }
    Mechanical m = Make(c.model, s);
    Access::noDisloPPT(m) = c.noDisloPPT;
    std::vector<std::vector<double>> const rows = Tensile(m);
    ASSERT_EQ(rows.size(), 11u);
    int plastic = 0;
    for (std::vector<double> const& row : rows) {
      ASSERT_EQ(row.size(), 15u);
      double const p = row[kEpsPcum];
      double const n = s.nPPTStar * (1.0 - std::exp(-s.M * s.L * p / (s.b * std::sqrt(3.0) * s.nPPTStar)));
      SCOPED_TRACE("model " + std::to_string(c.model) + " p " + std::to_string(p));
      EXPECT_NEAR(row[kNPPT], n, Near(n));
      double const Xppt = s.Cesh * s.phi * n * s.fv / s.L;
      EXPECT_NEAR(row[kXppt], Xppt, Near(Xppt));
      double const rhoPPT = 2.0 * kPi * s.phi * n * s.N * s.Rb;
      EXPECT_NEAR(row[kRhoPPT], rhoPPT, Near(rhoPPT));
      double const forest = s.taylor() * std::sqrt(row[kRho] + (c.noDisloPPT ? 0.0 : rhoPPT));
      double R = forest;
      if (c.model != 13) R = s.sigmaSS + std::sqrt(s.sigmaP * s.sigmaP + forest * forest);
      if (c.model == 15) R += s.sigmaG;
      EXPECT_NEAR(row[kR], R, Near(R));
      if (c.model == 15) {
        double const a = s.M * s.cL / (s.b * s.nGStar);
        double const nG = s.nGStar * (1.0 - std::exp(-a * p));
        EXPECT_NEAR(row[kNG], nG, Near(nG));
        double const XG = 2.0 * s.M * s.beta * s.mu * s.b * nG / s.d;
        EXPECT_NEAR(row[kXG], XG, Near(XG));
      } else {
        EXPECT_EQ(row[kXG], 0.0);
      }
      EXPECT_NEAR(row[kStress], s.E * (row[kStrain] - row[kEpsP]), Near(row[kStress]));
      if (p > 0.0) {
        ++plastic;
        // On the yield surface: sigma0 + R plus both back stresses.
        double const yield = s.sigma0 + row[kR] + row[kXppt] + row[kXG];
        EXPECT_NEAR(row[kStress], yield, Near(yield));
      }
    }
    EXPECT_GE(plastic, 9);
  }
}

// Model 16 with q = 1.5 and no by-passed rod: the density follows the
// storage law with k2 = k2Matrix, sqrt(rho) = k1/k2 + (sqrt(rho0) - k1/k2)
// exp(-M k2 p / 2), the grain-boundary loops nG* (1 - exp(-M cL p / (b nG*))),
// and R = sigmaSS + sigmaG + (sigmaP^q + sigmaD^q)^(1/q) + sigmaSS p: the
// hardening modulus counts sigmaSS once per unit p.
TEST(DislocationLaws, ReversibleLawWithItsSwitchesOff) {
  Alloy s;
  s.q = 1.5;
  s.d = 5e-5;
  s.cL = 2e-7;
  Mechanical m = Make(16, s);
  std::vector<std::vector<double>> const rows = Tensile(m);
  ASSERT_EQ(rows.size(), 11u);
  for (std::vector<double> const& row : rows) {
    ASSERT_EQ(row.size(), 10u);
    double const p = row[4];
    SCOPED_TRACE("p " + std::to_string(p));
    double const saturation = s.k1 / s.k2M;
    double const root = saturation + (std::sqrt(s.rho0) - saturation) * std::exp(-s.M * s.k2M * p / 2.0);
    EXPECT_NEAR(row[5], root * root, Near(root * root));
    double const nG = s.nGStar * (1.0 - std::exp(-s.M * s.cL * p / (s.b * s.nGStar)));
    EXPECT_NEAR(row[6], nG, Near(nG));
    double const XG = 2.0 * s.M * s.beta * s.mu * s.b * nG / s.d;
    EXPECT_NEAR(row[7], XG, Near(XG));
    double const forest = s.taylor() * root;
    double const R = s.sigmaSS + s.sigmaG +
                     std::pow(std::pow(s.sigmaP, s.q) + std::pow(forest, s.q), 1.0 / s.q) + s.sigmaSS * p;
    EXPECT_NEAR(row[8], R, Near(R));
    if (p > 0.0) {
      EXPECT_NEAR(row[2], s.sigma0 + R + XG, Near(row[2]));
    }
    EXPECT_EQ(row[9], 0.0);
  }
  EXPECT_GT(rows.back()[4], 0.04);
}

// Row 0: the state the uncoupled integration starts from, and the same
// state that a coupled run starts from (there without the one-phase rule).
TEST(DislocationLaws, StartOfTheStateFromTheMicrostructure) {
  Alloy s;
  s.nPPT0 = -2.0;  // loops of the other sign
  s.N = 1e22;
  s.Rb = 3e-9;
  s.L = 6e-8;
  s.fv = 0.005;
  s.d = 5e-5;
  s.nG0 = 4.0;
  double const rhoPPT = 2.0 * kPi * 2.0 * 1e22 * 3e-9;  // 3.7699e14 1/m2, positive
  double const tauD = s.taylor() * 1e6;
  double const tauT = s.taylor() * std::sqrt(1e12 + rhoPPT);
  double const XG = 2.0 * s.M * s.beta * s.mu * s.b * 4.0 / 5e-5;
  double const Xppt = 30.0 * -2.0 * 0.005 / 6e-8;  // negative with n_ppt
  struct Case {
    int model;
    double R;
  };
  for (Case const c : {Case{9, tauD}, Case{10, 3e7 + std::hypot(5e7, tauD)}, Case{11, tauD},
                       Case{12, 3e7 + std::hypot(5e7, tauD)}, Case{13, tauT},
                       Case{14, 3e7 + std::hypot(5e7, tauT)}, Case{15, 4e7 + std::hypot(5e7, tauT)}}) {
    SCOPED_TRACE(c.model);
    Mechanical m = Make(c.model, s);
    Access::SetHistory(m, {0.0}, {0.0});
    std::vector<double> const row = m.BehaviourUncoupledIntegration().at(0);
    std::vector<double> const expected = {0.0, 0.0, 0.0, 0.0, 0.0, 1e12, rhoPPT, 4.0, XG, -2.0, Xppt, c.R,
                                          0.005, 6e-8, 1e300};
    ASSERT_EQ(row.size(), expected.size());
    for (std::size_t k = 0; k < row.size(); ++k) EXPECT_NEAR(row[k], expected[k], 1e-9 * std::fabs(expected[k])) << k;

    Alloy two = s;
    two.phases = 2;
    Mechanical coupled = Make(c.model, two);
    coupled.SetMechanicalHardeningCoupling(true);
    coupled.SetInitialDislocationState(false);
    EXPECT_NEAR(coupled.GetIsotropHardening(), c.R, 1e-9 * c.R);
    EXPECT_NEAR(coupled.Get_dislo(), 1e12, 1e3);
    EXPECT_NEAR(coupled.Get_Xppt(), Xppt, 1e-9 * std::fabs(Xppt));
  }

  // No grain size and no by-passed rod: X_G and Xppt start at 0 rather
  // than divide by zero, and without loops rho_ppt is 0 and model 13 starts
  // at tauD.
  Alloy bare;
  bare.nG0 = 4.0;
  bare.nPPT0 = 0.0;
  bare.sigmaP = 0.0;
  for (int model : {10, 13}) {
    Mechanical m = Make(model, bare);
    Access::SetHistory(m, {0.0}, {0.0});
    std::vector<double> const row = m.BehaviourUncoupledIntegration().at(0);
    EXPECT_EQ(row[kXG], 0.0);
    EXPECT_EQ(row[kXppt], 0.0);
    EXPECT_EQ(row[kRhoPPT], 0.0);
    EXPECT_NEAR(row[kR], (model == 10 ? 3e7 : 0.0) + tauD, 1e-9 * tauD);
  }

  // Model 16: ten values, the power sum with q and the grain stress.
  Alloy reversible = s;
  reversible.q = 3.0;
  Mechanical m = Make(16, reversible);
  Access::SetHistory(m, {0.0}, {0.0});
  std::vector<double> const row = m.BehaviourUncoupledIntegration().at(0);
  double const R = 4e7 + std::cbrt(std::pow(5e7, 3) + std::pow(tauD, 3));
  std::vector<double> const expected = {0.0, 0.0, 0.0, 0.0, 0.0, 1e12, 4.0, XG, R, 0.005};
  ASSERT_EQ(row.size(), expected.size());
  for (std::size_t k = 0; k < row.size(); ++k) EXPECT_NEAR(row[k], expected[k], 1e-9 * std::fabs(expected[k])) << k;
}

// Under coupling a loading that starts beyond the yield strain reaches its
// first strain, hardening on the way, at the start of its first increment:
// the microstructure does not move on the way there, whatever its rates,
// which then move R and the back stresses over the increment as usual and
// stay those of the strength evaluation. The increment unloads by 1e-4, so
// its stress is elastic and shows the plastic strain of the way there.
TEST(DislocationLaws, StartBeyondTheYieldStrainHoldsAMovingMicrostructure) {
  Alloy s;
  s.N = 1e21;  // by-passed rods with 1 loop each, grain-boundary loops
  s.Rb = 3e-9;
  s.L = 6e-8;
  s.fv = 5e-4;
  s.D = 1e-7;
  s.nPPT0 = 1.0;
  s.d = 2e-5;
  s.nG0 = 2.0;
  s.cS = 2e-8;
  s.cL = 1.9e-7;
  double const dsigmaSS = 1e5;  // Pa/s
  double const dsigmaP = 2e5;   // Pa/s
  std::vector<double> const bypassed = {1e-7, 1e-13, 0.0, 1e-12, 1e17};  // fv, Rb, (T), L, N per s
  for (int const model : {10, 14, 15}) {
    SCOPED_TRACE(model);
    Mechanical frozen = Make(model, s);
    Mechanical moving = Make(model, s);
    Access::dsigmaSS(moving) = dsigmaSS;
    Access::dsigmaPreci(moving) = dsigmaP;
    std::vector<std::vector<double>*> const rates = Access::bypassedRates(moving);
    for (std::size_t k = 0; k < bypassed.size(); ++k) rates[k]->assign(1, bypassed[k]);
    for (Mechanical* m : {&frozen, &moving}) {
      m->SetMechanicalHardeningCoupling(true);
      m->SetInitialDislocationState(false);
      Access::currentStrain(*m) = 0.008;
      Access::strainRate(*m) = -1e-4 / 10.0;
      m->elastoPlasticSolving(0.0, 10.0, 0.0079);
    }
    // The way to 0.8 % stored dislocations and took the same plastic strain.
    EXPECT_GT(frozen.Get_dislo(), 1.5e12);
    EXPECT_EQ(moving.Get_epsP(), frozen.Get_epsP());
    EXPECT_EQ(moving.Get_epsPcum(), frozen.Get_epsPcum());
    EXPECT_EQ(moving.GetCurrentStressMechanic(), frozen.GetCurrentStressMechanic());
    EXPECT_EQ(moving.Get_dislo(), frozen.Get_dislo());
    EXPECT_EQ(moving.Get_n_ppt(), frozen.Get_n_ppt());
    EXPECT_EQ(moving.Get_nG(), frozen.Get_nG());
    // Over the elastic increment R drifts at dsigmaSS + (sigmaP dsigmaP +
    // sigmaD d sigmaD) / sqrt(sigmaP^2 + sigmaD^2), the forest term of the
    // loops' density from 13 on.
    double const sigmaD = s.taylor() * std::sqrt(frozen.Get_dislo());
    double const drift = dsigmaSS + s.sigmaP * dsigmaP / std::hypot(s.sigmaP, sigmaD);
    if (model == 10) {
      EXPECT_NEAR(moving.GetIsotropHardening() - frozen.GetIsotropHardening(), 10.0 * drift, 1e-6 * drift);
    } else {
      EXPECT_GT(moving.GetIsotropHardening() - frozen.GetIsotropHardening(), 10.0 * dsigmaSS);
    }
    EXPECT_EQ(moving.GetDsigmaSS(), dsigmaSS);
    EXPECT_EQ(moving.GetDsigmaPreci(), dsigmaP);
    for (std::size_t k = 0; k < bypassed.size(); ++k) EXPECT_EQ(*rates[k], std::vector<double>{bypassed[k]}) << k;
  }
}

// k2 = k2Matrix e + k2PPT (1 - e), e = exp(-phi / (D sqrt(rho))): the matrix
// value without by-passed rods or far apart, the precipitate value when they
// are dense, the mean when phi / (D sqrt(rho)) = ln 2.
TEST(DislocationLaws, RecoveryBlendsWithTheSpacingOfBypassedRods) {
  Alloy s;
  s.d = 5e-5;
  double const root = 1e6;  // sqrt(rho0)
  struct Case {
    int model;
    double D;
    bool k2Constant;
    double k2;
    double tolerance;
  };
  double const mean = (s.k2M + s.k2P) / 2.0;
  for (Case const c : {Case{13, 1e300, false, s.k2M, 0.0},
                       // e = 1 - 1e-6: k2 moves from k2M by 1e-6 (k2P - k2M).
                       Case{13, s.phi / (1e-6 * root), false, s.k2M, 2.1e-5},
                       Case{13, s.phi / (50.0 * root), false, s.k2P, 1e-12},
                       Case{13, s.phi / (std::log(2.0) * root), false, mean, 1e-12},
                       Case{13, s.phi / (50.0 * root), true, s.k2M, 0.0},
                       Case{16, s.phi / (std::log(2.0) * root), true, mean, 1e-12},
                       Case{16, 1e300, false, s.k2M, 0.0}}) {
    SCOPED_TRACE(std::to_string(c.model) + " D " + std::to_string(c.D));
    s.D = c.D;
    Mechanical m = Make(c.model, s);
    Access::k2Constant(m) = c.k2Constant;  // model 16 ignores it
    std::vector<double> const y = {0.0, 0.0, 2e7, 7e6, 1e12 * s.b, 0.0, 0.0};
    Access::strainRate(m) = 1e-3;
    m.functionRk45adapt(0.0, y, std::vector<double>(y.size(), 0.0));
    EXPECT_NEAR(Access::k2(m), c.k2, c.tolerance);
  }
}

TEST(DislocationLaws, UncoupledIntegrationRefusals) {
  struct Case {
    int model;
    std::string message;
    void (*spoil)(Mechanical&);
    std::size_t phases;
  };
  std::string const constants = "DislocationsConstants and PrecipitateConstants must be loaded for physical hardening model";
  std::string const phases = "Physical model not adapted when number of preciptiates > 1.";
  for (Case const& c : {
           Case{9, "You cannot go in 'BehaviourUncoupledIntegration' if you have an hardening coupling option",
                [](Mechanical& m) { m.SetMechanicalSemiHardeningCoupling(true); }, 1},
           Case{10, constants, [](Mechanical& m) { Access::DislocationsConstantsLoaded(m) = false; }, 1},
           // Missing constants come before the phase count.
           Case{16, constants, [](Mechanical& m) { Access::PrecipitateConstantsLoaded(m) = false; }, 2},
           Case{13, phases, [](Mechanical&) {}, 2},
           Case{16, "Grainsize must be loaded for model 16", [](Mechanical&) {}, 1},
           Case{15, "Grainsize must be loaded for model 11,12 and 15", [](Mechanical&) {}, 1},
       }) {
    testsupport::ExpectFatal(
        [&c] {
          Alloy s;
          s.phases = c.phases;
          Mechanical m = Make(c.model, s);
          c.spoil(m);
          Access::SetHistory(m, {0.0, 1.0}, {0.0, 0.01});
          m.BehaviourUncoupledIntegration();
        },
        c.message);
  }
}

}  // namespace
