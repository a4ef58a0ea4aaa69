// Dislocation-density hardening (models 9 to 16) through the binary: the
// closed forms of the storage laws on a frozen microstructure, the models
// that reduce to others, strong coupling on a constant and on an ageing
// microstructure, the file layouts, and every refusal with its fatal line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

// Constants of the data files below, SI units.
double const E = 7e10;
double const mu = E / (2.0 * (1.0 + 0.33));
double const M = 3.06;
double const alpha = 0.3;
double const beta = 0.5;
double const b = 2.86e-10;
double const rho0 = 1e12;
double const sigma0MPa = 10.0;
double const taylorMPa = M * alpha * mu * b * 1e-6;  // sigmaD / sqrt(rho), MPa m

// Columns of a table line of models 9 to 15.
enum Column { kTime, kStrain, kStress, kEpsP, kEpsPcum, kRho, kRhoPPT, kNG, kXG, kNPPT, kXppt, kR };

// Values carry 6 significant digits in the file; through rho(p) and the
// square roots an error of the printed p grows by a factor of a few.
double const digits = 5e-5;

// Al-0.5Mg-0.7Si (wt%) with needles of beta''. Frozen: the needles are
// dormant and keep an initial population below the transition radius
// (sheared, none by-passed). Otherwise they precipitate at 453 K.
std::string Data(std::string const& mechanics, bool frozen = true,
                 std::string const& profile = "0 453 100 453") {
  std::string const phase = frozen ? "precipitate BetaDP dormant" : "precipitate BetaDP";
  return "matrix Al 4.05e-10 1.66e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-5 120500\n"
         "element Si 0.7 28.086 1.38e-5 117600\n" +
         phase + " 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n" +
         (frozen ? "initialDistrib BetaDP rods.txt\n" : "") +
         "classManagementType lin\n"
         "targetClassNumber 100\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "notVerbose\n"
         "mechanicModel 1\n"
         "SSconstant Mg MPa_Wpct 29\n"
         "SSconstant Si MPa_Wpct 66.3\n"
         "young 300 7e10\n"
         "poisson 300 0.33\n"
         "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
         "strainLoad load .txt\n" +
         mechanics;
}

std::string const dislocations = "dislocations 1e12 0.3 0.5\n";
// Transition radius 2.5 nm, no loop at first, at most 5, loop factor 1.
std::string const needles = "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n";
// Grain size 20 um, 2 loops at its boundaries at first, at most 20.
std::string const grain = "grainSize 2e-5 2 20 0.1\n";

// Tension to 5 %, the first point elastic.
void WriteFiles() {
  std::string load = "time eps\n0 0\n1 1e-4\n";
  for (int i = 1; i <= 10; ++i) load += std::to_string(10 * i) + " " + std::to_string(0.005 * i) + "\n";
  testsupport::writeFile("load.txt", load);
  testsupport::writeFile("rods.txt", "radius 1e-9\nnumber 5e21\nend\n");
}

// Runs the data file; the lines of the hardening curves after the header.
std::vector<std::vector<double>> Curves(std::string const& data) {
  testsupport::ProcessResult const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  return e2e::numericRows("load_node0.dat", 1);
}

// Last row of the mechanical results file (its header has 4 lines).
std::vector<double> LastStrength() {
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  return rows.empty() ? std::vector<double>() : rows.back();
}

// Storage and recovery per unit p, d rho / dp = M (k1 sqrt(rho) - k2 rho):
// sqrt(rho) = k1/k2 + (sqrt(rho0) - k1/k2) exp(-M k2 p / 2), and without
// recovery sqrt(rho) = sqrt(rho0) + M k1 p / 2.
std::function<double(double)> Storage(double k1, double k2) {
  return [k1, k2](double p) {
    double const root = k2 == 0.0 ? std::sqrt(rho0) + M * k1 * p / 2.0
                                  : k1 / k2 + (std::sqrt(rho0) - k1 / k2) * std::exp(-M * k2 * p / 2.0);
    return root * root;
  };
}

// Loops at grain boundaries, d nG / dp = (M cL / b) (1 - nG / nG*).
double Loops(double p, double nG0, double nGStar, double cL) {
  return nGStar + (nG0 - nGStar) * std::exp(-M * cL * p / (b * nGStar));
}

struct ClosedForm {
  std::string name;
  std::string lines;                      // hardening and grain-size lines
  std::function<double(double)> rho;      // rho(p), 1/m2
  bool superposed;                        // R = sigmaSS + sqrt(sigmaP^2 + sigmaD^2)
  double d, nG0, nGStar, cL;              // grain-boundary loops, d = 0: none
};

TEST(DislocationHardening, StorageLawsFollowTheirClosedForms) {
  ScopedTempDir dir;
  WriteFiles();
  double const d = 2e-5;
  double const nGStar = 20.0;
  double const cL = 1.9e-7;  // the loops saturate over p of about 0.01
  double const cS = 2e-8;
  // Model 11 without storage or recovery in the matrix: only the grain
  // boundaries store, d rho / dp = M (cS / (b d)) (1 - nG / nG*), so
  // rho = rho0 + (cS nG* / (d cL)) (1 - nG0 / nG*) (1 - exp(-M cL p / (b nG*))).
  auto grainStorage = [=](double p) {
    return rho0 + cS * nGStar / (d * cL) * (1.0 - 2.0 / nGStar) * (1.0 - std::exp(-M * cL * p / (b * nGStar)));
  };
  std::vector<ClosedForm> const cases = {
      {"model 9", "hardeningModel 9\nparametersForHardening 2e8 10\n", Storage(2e8, 10), false, 0, 0, 0, 0},
      {"model 9 without recovery", "hardeningModel 9\nparametersForHardening 2e8 0\n", Storage(2e8, 0), false,
       0, 0, 0, 0},
      {"model 10", "hardeningModel 10\nparametersForHardening 2e8 10\n", Storage(2e8, 10), true, 0, 0, 0, 0},
      {"model 11", "hardeningModel 11\nparametersForHardening 0 0 2e-8 1.9e-7\n" + grain, grainStorage, false, d,
       2, nGStar, cL},
      {"model 12", "hardeningModel 12\nparametersForHardening 2e8 10 0 1.9e-7\n" + grain, Storage(2e8, 10), true,
       d, 2, nGStar, cL},
  };
  for (ClosedForm const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> const rows = Curves(Data(dislocations + needles + c.lines));
    std::vector<double> const strength = LastStrength();
    ASSERT_EQ(strength.size(), 11u);
    double const sigmaSS = strength[4];
    double const sigmaP = strength[6];
    ASSERT_GT(sigmaSS, 10.0);
    ASSERT_GT(sigmaP, 10.0);
    ASSERT_EQ(rows.size(), 12u);
    for (std::vector<double> const& row : rows) {
      ASSERT_EQ(row.size(), 15u);
      double const p = row[kEpsPcum];
      SCOPED_TRACE("strain " + std::to_string(row[kStrain]));
      double const rho = c.rho(p);
      EXPECT_NEAR(row[kRho], rho, digits * rho);
      double const sigmaD = taylorMPa * std::sqrt(rho);
      double const R = c.superposed ? sigmaSS + std::sqrt(sigmaP * sigmaP + sigmaD * sigmaD) : sigmaD;
      EXPECT_NEAR(row[kR], R, digits * R);
      double XG = 0.0;
      if (c.d > 0.0) {
        double const nG = Loops(p, c.nG0, c.nGStar, c.cL);
        EXPECT_NEAR(row[kNG], nG, digits * nG);
        XG = 2.0 * M * beta * mu * b * nG / c.d * 1e-6;
        EXPECT_NEAR(row[kXG], XG, digits * XG);
      }
      EXPECT_EQ(row[kXppt], 0.0);
      // sigma = E (eps - epsP): the printed epsP carries an error of E eps digits.
      EXPECT_NEAR(row[kStress], E * (row[kStrain] - row[kEpsP]) * 1e-6, digits * E * row[kStrain] * 1e-6);
      if (p > 0.0) {
        // On the yield surface: sigma0 + R plus the back stress.
        EXPECT_NEAR(row[kStress], sigma0MPa + R + XG, digits * row[kStress]);
      } else {
        EXPECT_LT(row[kStress], sigma0MPa + R + XG);
      }
    }
    EXPECT_GT(rows.back()[kEpsPcum], 0.04);
  }
}

// Without loops at precipitates and without by-passed rods, models 13, 14
// and 15 are models 9, 10 and 12: the blended recovery coefficient is k2M.
TEST(DislocationHardening, PrecipitateLoopModelsWithoutLoopsReduceToTheStorageModels) {
  ScopedTempDir dir;
  WriteFiles();
  struct Pair {
    std::string loops;
    std::string plain;
  };
  for (Pair const& pair : {
           Pair{"hardeningModel 13\nparametersForHardening 2e8 10 30 1 1\n",
                "hardeningModel 9\nparametersForHardening 2e8 10\n"},
           Pair{"hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n",
                "hardeningModel 10\nparametersForHardening 2e8 10\n"},
           Pair{"hardeningModel 15\nparametersForHardening 2e8 10 30 1 2e-8 1.9e-7 1\n" + grain,
                "hardeningModel 12\nparametersForHardening 2e8 10 2e-8 1.9e-7\n" + grain},
       }) {
    SCOPED_TRACE(pair.loops);
    std::vector<std::vector<double>> const loops = Curves(Data(dislocations + needles + pair.loops));
    std::vector<std::vector<double>> const plain = Curves(Data(dislocations + needles + pair.plain));
    ASSERT_EQ(loops.size(), plain.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
      ASSERT_EQ(loops[i].size(), plain[i].size());
      for (std::size_t k = 0; k < loops[i].size(); ++k)
        EXPECT_NEAR(loops[i][k], plain[i][k], 1e-5 * std::fabs(plain[i][k])) << i << " " << k;
    }
  }
}

// Strong and semi coupling start from the same dislocation state as the
// uncoupled pass: on a microstructure that never changes all three give the
// same curve at the strain-load points. The files carry the layouts of the
// families.
TEST(DislocationHardening, StrongCouplingOnAFrozenMicrostructure) {
  ScopedTempDir dir;
  WriteFiles();
  struct Case {
    std::string lines;
    std::size_t tableValues, stateValues, mechanicalColumns;
    std::string labels, titles;
  };
  for (Case const& c : {
           Case{"hardeningModel 12\nparametersForHardening 2e8 10 0 1.9e-7\n" + grain, 15, 12, 9,
                "time[s] eps[] sig[MPa] epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] "
                "Xppt[MPa] R[MPa] 'fv_bp[0]' 'meanL_bp[0]' 'distanceBetweenPPT[0]'",
                "epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] Xppt[MPa] R[MPa]"},
           Case{"hardeningModel 16\nparametersForHardening 2e8 10 30 0 1.9e-7 0 0 0 0\n" + grain, 10, 9, 6,
                "time[s] eps[] sig[MPa] epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa] 'fv_bp[0]'",
                "epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa]"},
       }) {
    SCOPED_TRACE(c.lines);
    std::string const data = Data(dislocations + needles + c.lines);
    std::vector<std::vector<double>> const uncoupled = Curves(data);
    std::vector<std::vector<double>> const coupled = Curves(data + "couplingHardening strong\n");
    std::vector<std::string> const lines = testsupport::readLines("load_node0.dat");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], c.labels);
    ASSERT_EQ(coupled.size(), uncoupled.size());
    for (std::size_t i = 0; i < coupled.size(); ++i) {
      ASSERT_EQ(uncoupled[i].size(), c.tableValues);
      ASSERT_EQ(coupled[i].size(), c.stateValues);
      for (std::size_t k = 0; k < c.stateValues; ++k)
        EXPECT_NEAR(coupled[i][k], uncoupled[i][k], 1e-5 * std::fabs(uncoupled[i][k])) << i << " " << k;
    }
    if (c.stateValues == 9) {
      // Model 16 writes two blanks after X_G in a current-state line.
      std::vector<std::string> const words = e2e::tokens(lines[1]);
      EXPECT_NE(lines[1].find(words[7] + "  " + words[8] + " "), std::string::npos) << lines[1];
    }
    std::vector<std::string> const mechanical = testsupport::readLines("resultsThermoMechanic_0.dat");
    ASSERT_GE(mechanical.size(), 5u);
    std::string const& header = mechanical[3];
    EXPECT_EQ(header.substr(header.size() - c.titles.size()), c.titles);
    for (std::size_t i = 4; i < mechanical.size(); ++i)
      EXPECT_EQ(e2e::tokens(mechanical[i]).size(), 11u + c.mechanicalColumns) << mechanical[i];

    // Semi coupling: one increment per strain-load interval, the same curve.
    std::vector<std::vector<double>> const semi = Curves(data + "couplingHardening semi\n");
    ASSERT_EQ(semi.size(), uncoupled.size());
    for (std::size_t i = 0; i < semi.size(); ++i)
      for (std::size_t k = 0; k < c.stateValues; ++k)
        EXPECT_NEAR(semi[i][k], uncoupled[i][k], 1e-5 * std::fabs(uncoupled[i][k])) << i << " " << k;
  }
}

// A loading whose first strain lies beyond the yield strain, in tension or
// in compression, reaches it on the yield surface of the dislocation laws,
// |sigma - X_G - Xppt| = sigma0 + R (no Xppt in model 16), and flows on it:
// the strain beyond the surface on the way to the first point is plastic,
// so eps = sigma / E + epsP, and epsPcum = |epsP| along a monotonic loading.
// Model 12 starts with 2 loops at the grain boundaries, a back stress that
// shifts the surface.
TEST(DislocationHardening, LoadingThatStartsBeyondTheYieldStrainFlowsOnTheYieldSurface) {
  ScopedTempDir dir;
  WriteFiles();
  struct Case {
    std::string lines;
    std::size_t xG, xPpt, r;  // columns; xPpt = 0: none
  };
  for (Case const& c : {Case{"hardeningModel 12\nparametersForHardening 2e8 10 0 1.9e-7\n" + grain, kXG, kXppt, kR},
                        Case{"hardeningModel 16\nparametersForHardening 2e8 10 30 0 1.9e-7 0 0 0 0\n" + grain, 7, 0,
                             8}}) {
    for (double const sign : {1.0, -1.0}) {
      testsupport::writeFile("load.txt", "time eps\n0 " + std::to_string(sign * 0.006) + "\n10 " +
                                             std::to_string(sign * 0.01) + "\n100 " + std::to_string(sign * 0.02) +
                                             "\n");
      for (std::string const mode : {"", "couplingHardening strong\n", "couplingHardening semi\n"}) {
        SCOPED_TRACE(c.lines + (sign > 0.0 ? "tension, " : "compression, ") + (mode.empty() ? "uncoupled" : mode));
        std::vector<std::vector<double>> const rows = Curves(Data(dislocations + needles + c.lines + mode));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][kStress], 0.0);  // the reset state
        EXPECT_NE(rows[0][c.xG], 0.0);
        for (std::size_t i = 1; i < rows.size(); ++i) {
          std::vector<double> const& row = rows[i];
          SCOPED_TRACE("strain " + std::to_string(row[kStrain]));
          double const backStress = row[c.xG] + (c.xPpt == 0 ? 0.0 : row[c.xPpt]);
          double const sigma = row[kStress];
          EXPECT_EQ(sigma > backStress, sign > 0.0);
          // On the surface: the integrator holds it to about 1e-10 of the
          // stress; the printed stress, back stress and R carry 6 digits,
          // together about 1e-5 of the stress.
          EXPECT_NEAR(std::fabs(sigma - backStress), sigma0MPa + row[c.r], 2e-5 * std::fabs(sigma));
          // Printed eps is exact, sigma / E and epsP carry 6 digits.
          EXPECT_NEAR(row[kStrain], sigma * 1e6 / E + row[kEpsP], 1e-5 * std::fabs(row[kStrain]));
          EXPECT_NEAR(row[kEpsPcum], std::fabs(row[kEpsP]), 1e-5 * row[kEpsPcum]);
        }
      }
    }
  }
}

// Ageing under load: the needles precipitate at 453 K while the node is
// strained slowly, after a first loading into the plastic range. Strongly
// coupled, model 14 follows the strength of the microstructure as it ages;
// uncoupled, the pass uses the final microstructure at every point. Where
// the microstructure was still to harden, the coupled stress lies below the
// uncoupled one, and at the end the coupled R is again the superposition of
// the final strength contributions and of the density it stored.
TEST(DislocationHardening, StrongCouplingFollowsAnAgeingMicrostructure) {
  ScopedTempDir dir;
  double const end = 28800.0;
  std::string load = "time eps\n0 0\n600 0.004\n";
  for (int i = 1; i <= 8; ++i) load += std::to_string(3600.0 * i) + " " + std::to_string(0.004 + 0.002 * i) + "\n";
  testsupport::writeFile("load.txt", load);
  std::string const data = Data(dislocations +
                                    "precipitateConstants BetaDP 1.2e-9 triangularPath 1e11 0.3 0 5 1 0\n"
                                    "hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n",
                                false, "0 453 28800 453");

  std::vector<std::vector<double>> const uncoupled = Curves(data);
  std::vector<std::vector<double>> const coupled = Curves(data + "couplingHardening strong\n");
  ASSERT_TRUE(testsupport::fileExists("computation.end"));
  std::vector<std::vector<double>> const strength = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_EQ(coupled.size(), 10u);
  ASSERT_EQ(uncoupled.size(), 10u);
  for (std::vector<double> const& row : coupled)
    for (double value : row) ASSERT_TRUE(std::isfinite(value));
  // Plastic flow only adds to the cumulated plastic strain and to the
  // density, however fast the microstructure widens the yield surface.
  for (std::size_t i = 1; i < coupled.size(); ++i) {
    EXPECT_GE(coupled[i][kEpsPcum], coupled[i - 1][kEpsPcum]) << i;
    EXPECT_GE(coupled[i][kRho], coupled[i - 1][kRho]) << i;
  }
  // The needles grow past the transition radius and keep loops.
  EXPECT_GT(coupled.back()[kNPPT], 0.5);
  EXPECT_GT(coupled.back()[kXppt], 1.0);
  for (std::vector<double> const& row : strength)
    for (double value : row) ASSERT_TRUE(std::isfinite(value));

  // Yield strength of the microstructure at a time, linear between the
  // rows of the mechanical results file.
  auto flowAt = [&strength](double t) {
    for (std::size_t i = 1; i < strength.size(); ++i) {
      std::vector<double> const& before = strength[i - 1];
      std::vector<double> const& after = strength[i];
      if (after[0] >= t) return before[7] + (after[7] - before[7]) * (t - before[0]) / (after[0] - before[0]);
    }
    return strength.back()[7];
  };
  ASSERT_FALSE(strength.empty());
  double const finalFlow = strength.back()[7];
  ASSERT_GT(finalFlow - flowAt(3600.0), 20.0);  // the needles do harden
  int compared = 0;
  for (std::size_t i = 2; i + 1 < coupled.size(); ++i) {
    double const t = coupled[i][kTime];
    double const stillToHarden = finalFlow - flowAt(t);
    if (std::fabs(stillToHarden) < 1.0) continue;
    ++compared;
    EXPECT_EQ(stillToHarden > 0.0, coupled[i][kStress] < uncoupled[i][kStress]) << t;
  }
  EXPECT_GE(compared, 3);

  // R = sigmaSS + sqrt(sigmaP^2 + sigmaD'^2) at the end. Each coupled step
  // adds the strength rates times its length with the contributions of its
  // end, an error of the order of the square of the change of one step;
  // 0.5 % of R covers it, far below the change of R over the ageing.
  std::vector<double> const& last = coupled.back();
  EXPECT_EQ(last[kTime], end);
  double const sigmaSS = strength.back()[4];
  double const sigmaP = strength.back()[6];
  double const sigmaD = taylorMPa * std::sqrt(last[kRho] + last[kRhoPPT]);
  EXPECT_NEAR(last[kR], sigmaSS + std::sqrt(sigmaP * sigmaP + sigmaD * sigmaD), 5e-3 * last[kR]);
  EXPECT_GT(last[kR] - coupled[1][kR], 20.0);
}

// Data and their refusals shared by the two refusal tests.
struct Refusal {
  std::string name;
  std::string data;
  std::string message;
};

void ExpectRefusals(std::vector<Refusal> const& cases) {
  ScopedTempDir dir;
  WriteFiles();
  for (Refusal const& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ExpectFatal(e2e::runData(c.data), c.message);
  }
}

std::string const noLoopSaturation = "grainSize 2e-5 2 0 0.1\n";
std::string const law13 = "hardeningModel 13\nparametersForHardening 2e8 10 30 1 1\n";
std::string const law15 = "hardeningModel 15\nparametersForHardening 2e8 10 30 1 2e-8 1.9e-7 1\n";
std::string Law16(std::string const& switches) {
  return "hardeningModel 16\nparametersForHardening 2e8 10 30 0 1.9e-7 " + switches + "\n";
}
// A second phase of needles, both with their constants.
std::string const twoPhases = "precipitate BetaP 1.9e-29 0.2 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n" + needles +
                              "precipitateConstants BetaP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n";

// Refusals when the data are read and by the uncoupled pass.
TEST(DislocationHardening, RefusalsOfTheData) {
  ExpectRefusals({
      {"zero initial density", Data("dislocations 0 0.3 0.5\n" + needles + law13),
       "Incorrect value for dislocations (must be initial dislocation density >0 for hardening models 9 to 16)"},
      {"no precipitate phase", Data(dislocations + needles + law13 + "noPrecipitation\n", false),
       "Hardening model 13 needs a precipitate phase with its 'precipitateConstants'"},
      {"SS reversibility", Data(dislocations + needles + grain + Law16("0 1 0 0")),
       "For hardening model 16, 'SSreversibility' must be 0: the amplitude of its reversibility factor is not "
       "defined"},
      {"grain reversibility", Data(dislocations + needles + grain + Law16("0 0 1 0")),
       "For hardening model 16, 'grainReversibility' must be 0: the amplitude of its reversibility factor is not "
       "defined"},
      {"precipitate reversibility", Data(dislocations + needles + grain + Law16("0 0 0 -1")),
       "For hardening model 16, 'precipitateReversibility' must be 0: the amplitude of its reversibility factor is "
       "not defined"},
      {"two phases uncoupled", Data(dislocations + twoPhases + law13, false),
       "Physical model not adapted when number of preciptiates > 1."},
      {"model 16 without grain size", Data(dislocations + needles + Law16("0 0 0 0")),
       "Grainsize must be loaded for model 16"},
      {"model 11 without grain size",
       Data(dislocations + needles + "hardeningModel 11\nparametersForHardening 2e8 10 0 1e-7\n"),
       "Grainsize must be loaded for model 11,12 and 15"},
  });

  // Coupled runs use phase 0 whatever the number of phases.
  ScopedTempDir dir;
  WriteFiles();
  testsupport::ProcessResult const coupled =
      e2e::runData(Data(dislocations + twoPhases + law13 + "couplingHardening strong\n", false, "0 453 100 453"));
  EXPECT_EQ(coupled.exitStatus, 0) << coupled.console;
}

// Refusals of the solver and of the laws at their first evaluation.
TEST(DislocationHardening, RefusalsOfTheLaws) {
  std::string const noLoopsAtNeedles = "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 0 1 0\n";
  auto strength = [](std::string data, char model) {
    data[data.find("mechanicModel 1") + 14] = model;
    return data;
  };
  ExpectRefusals({
      {"model 12 with strength model 2", strength(Data(dislocations + needles + grain +
                                                       "hardeningModel 12\nparametersForHardening 2e8 10 0 1e-7\n"),
                                                  '2'),
       "If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable: 'hardeningModel 12' "
       "needs 'mechanicModel 1' (rods), and the data file gives 'mechanicModel 2'"},
      {"model 16 with strength model 3", strength(Data(dislocations + needles + grain + Law16("0 0 0 0")), '3'),
       "If 'activedMicrostructuralModel' is not one the physical hardening 16 is not usable: 'hardeningModel 16' "
       "needs 'mechanicModel 1' (rods), and the data file gives 'mechanicModel 3'"},
      {"model 13 without loop saturation", Data(dislocations + noLoopsAtNeedles + law13),
       "If 'nPPT_star=0' model 13 have singularities"},
      {"model 14 without loop saturation",
       Data(dislocations + noLoopsAtNeedles + "hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n"),
       "If 'nPPT_star=0' model 14 have singularities"},
      // Both saturations 0: the loops at the needles are named.
      {"model 15 without any loop saturation", Data(dislocations + noLoopsAtNeedles + noLoopSaturation + law15),
       "If 'nPPT_star=0' model 15 have singularities"},
      {"model 15 without grain loop saturation", Data(dislocations + needles + noLoopSaturation + law15),
       "If 'nG_star=0' or 'grainSize=0' model 15 have singularities"},
      {"model 11 without grain loop saturation",
       Data(dislocations + needles + noLoopSaturation + "hardeningModel 11\nparametersForHardening 2e8 10 0 1e-7\n"),
       "If 'nG_star=0' or 'grainSize=0' model 11 have singularities"},
      {"model 12 without grain loop saturation",
       Data(dislocations + needles + noLoopSaturation + "hardeningModel 12\nparametersForHardening 2e8 10 0 1e-7\n"),
       "If 'nG_star=0' or 'grainSize=0' model 12 have singularities"},
      // distance_SS is tested after the saturation.
      {"model 16 without grain loop saturation", Data(dislocations + needles + noLoopSaturation + Law16("1 0 0 0")),
       "If 'nG_star=0' or 'grainSize=0' model 16 have singularities"},
      {"distance_SS", Data(dislocations + needles + grain + Law16("1 0 0 0")),
       "distance_SS for SS reversibility is not implemented"},
  });
}

// Al-0.5Mg-0.7Si (wt%) at room temperature, where the needles hardly move
// in 20 s; the hardening lines, the profile and the extra lines vary.
std::string RoomTemperature(std::string const& lines, std::string const& profile = "0 293 10 293") {
  return "matrix Al 4.05e-10 1.66e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-5 120500\n"
         "element Si 0.7 28.086 1.38e-5 117600\n"
         "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "notVerbose\n"
         "mechanicModel 1\n"
         "young 293 7.0e10\n"
         "poisson 293 0.33\n"
         "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
         "dislocations 1e12 0.3 0.5\n"
         "SSconstant Mg MPa_Wpct 29.0\n"
         "precipitateConstants BetaDP 1.5e-9 triangularPath 1.2e11 0.17 0 5 1 0.05\n"
         "strainLoad load .txt\n" +
         lines;
}

std::vector<std::string> const couplingModes = {"", "couplingHardening strong\n", "couplingHardening semi\n"};

// The state columns (time to R) of a row against expected values: 1e-4
// relative, a few units of the sixth printed digit.
void ExpectState(std::vector<double> const& row, std::vector<double> const& expected) {
  ASSERT_GE(row.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(row[k], expected[k], 1e-4 * std::fabs(expected[k])) << "column " << k;
}

// Tension to 30 % as one interval of the strain loading: the first trial
// step spans it all and takes the density below 0 in its stages. Model 9
// then lies on its closed form: with sqrt(rho(p)) = k1/k2 + (sqrt(rho0) -
// k1/k2) exp(-M k2 p / 2), the stress sigma0 + M alpha mu b sqrt(rho(p))
// equals E (eps - p); solved for p by bisection apart from the program.
TEST(DislocationHardening, OneIntervalToThirtyPercent) {
  ScopedTempDir dir;
  testsupport::writeFile("load.txt", "time eps\n0 0\n10 0.3\n");
  std::vector<double> const end = {10, 0.3, 146.806891, 0.297902759, 0.297902759, 3.92071896e14, 0, 0, 0, 0, 0,
                                   136.806891};
  for (std::string const& mode : couplingModes) {
    SCOPED_TRACE(mode.empty() ? "uncoupled" : mode);
    std::vector<std::vector<double>> const rows =
        Curves(RoomTemperature("hardeningModel 9\nparametersForHardening 2e8 10\n" + mode));
    ASSERT_EQ(rows.size(), 2u);
    ExpectState(rows[1], end);
  }
}

// Each dislocation law over one interval to 30 % ends where the same
// loading cut into thirty intervals ends.
TEST(DislocationHardening, ACoarseIntervalEndsOnTheCurveOfFineOnes) {
  ScopedTempDir dir;
  WriteFiles();
  std::string fine = "time eps\n";
  for (int i = 0; i <= 30; ++i) fine += std::to_string(i) + " " + std::to_string(0.01 * i) + "\n";
  std::string const profile = "0 453 30 453";  // semi coupling ends the loading with it
  for (std::string const& lines : std::vector<std::string>{
           "hardeningModel 9\nparametersForHardening 2e8 10\n",
           "hardeningModel 10\nparametersForHardening 2e8 10\n",
           "hardeningModel 11\nparametersForHardening 2e8 10 2e-8 1.9e-7\n" + grain,
           "hardeningModel 12\nparametersForHardening 2e8 10 2e-8 1.9e-7\n" + grain,
           "hardeningModel 13\nparametersForHardening 2e8 10 30 1 1\n",
           "hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n",
           "hardeningModel 15\nparametersForHardening 2e8 10 30 1 2e-8 1.9e-7 1\n" + grain,
           Law16("0 0 0 0") + grain,
       }) {
    SCOPED_TRACE(lines);
    testsupport::writeFile("load.txt", fine);
    std::vector<std::vector<double>> const cut = Curves(Data(dislocations + needles + lines, true, profile));
    ASSERT_EQ(cut.size(), 31u);
    testsupport::writeFile("load.txt", "time eps\n0 0\n30 0.3\n");
    for (std::string const mode : {"", "couplingHardening semi\n"}) {
      std::vector<std::vector<double>> const coarse = Curves(Data(dislocations + needles + lines + mode, true, profile));
      ASSERT_EQ(coarse.size(), 2u);
      // Beyond the time and the strain, the values of a current-state line.
      for (std::size_t k = 2; k < coarse[1].size(); ++k)
        EXPECT_NEAR(coarse[1][k], cut.back()[k], 1e-5 * std::fabs(cut.back()[k])) << mode << " column " << k;
    }
  }
}

// Tension to 1 % and back to 0 with loops at by-passed needles (model 13,
// two classes of 2 and 3 nm, above the transition radius 1.5 nm). On the
// way back the loop number falls through 0, where the density of the loops,
// 2 pi phi |n| N Rb, turns and the rates jump. The reference integrates the
// laws apart from the program, with the strength of the distribution (fv,
// L and D from its class sums, the Eshelby constant of rods of aspect ratio
// 20): RK4 with 40000 steps per interval (20000 give the same 10 digits),
// the crossing of 0 located by bisection and the sign of n switched there.
TEST(DislocationHardening, LoopsAtNeedlesChangeSignOnTheWayBack) {
  ScopedTempDir dir;
  testsupport::writeFile("load.txt", "time eps\n0 0\n10 0.01\n20 0\n");
  testsupport::writeFile("dist.txt",
                         "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n"
                         "1e-9 1e-9 2e-9 3e-9\n0 3e22 3e21 1e21\n0 0 0 0\n");
  std::string const needlesWithLoops = "initialDistrib BetaDP dist.txt\n";
  //                          time eps   sig          epsP            epsPcum         rho
  //                          rhoPPT            nG X_G nPPT          Xppt          R
  std::vector<std::vector<double>> const expected = {
      {10, 0.01, 88.3738284, 0.008737516737, 0.008737516737, 8.293180796e12, 1.087920015e14, 0, 0, 1.923864978,
       3.612659005, 74.7611694},
      {20, 0, -58.4233882, 0.0008346198314, 0.01664041364, 1.667253966e13, 3.041966886e13, 0, 0, -0.5379378518,
       -1.010146786, 47.41324141},
  };
  for (std::string const& mode : couplingModes) {
    SCOPED_TRACE(mode.empty() ? "uncoupled" : mode);
    std::vector<std::vector<double>> const rows = Curves(RoomTemperature(
        needlesWithLoops + "hardeningModel 13\nparametersForHardening 2e8 10 30 1 1\n" + mode, "0 293 20 293"));
    ASSERT_EQ(rows.size(), 3u);
    ExpectState(rows[1], expected[0]);
    ExpectState(rows[2], expected[1]);
    if (mode.empty()) {
      // fv = (20 - 2/3) pi sum N r^3, L = 20 sum N r / sum N, D = sqrt(2 / sum N 20 r).
      ASSERT_EQ(rows[2].size(), 15u);
      EXPECT_NEAR(rows[2][12], 0.00309761036, 1e-5 * 0.00309761036);
      EXPECT_NEAR(rows[2][13], 4.5e-8, 1e-5 * 4.5e-8);
      EXPECT_NEAR(rows[2][14], 1.05409255e-7, 1e-5 * 1.05409255e-7);
    }
  }
  // The laws that add the solid solution and the grain-boundary loops get
  // through 0 as well, on a way back to -1 %, and end on the yield surface
  // sigma = X_G + Xppt - (sigma0 + R).
  testsupport::writeFile("load.txt", "time eps\n0 0\n10 0.01\n20 -0.01\n");
  for (std::string const& lines : std::vector<std::string>{"hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n",
                                   "hardeningModel 15\nparametersForHardening 2e8 10 30 1 2e-8 1.9e-7 1\n" + grain}) {
    SCOPED_TRACE(lines);
    std::vector<std::vector<double>> const rows = Curves(RoomTemperature(needlesWithLoops + lines, "0 293 20 293"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_GT(rows[1][kNPPT], 1.0);
    EXPECT_LT(rows[2][kNPPT], -1.0);
    double const surface = rows[2][kXG] + rows[2][kXppt] - (sigma0MPa + rows[2][kR]);
    EXPECT_NEAR(rows[2][kStress], surface, digits * std::fabs(surface));
  }
}

}  // namespace
