// Strength models run by the program on a one-class size distribution loaded
// with initialDistrib: the first row of the mechanical results file (the
// node's initial state) against closed forms worked out by hand from the
// models' formulas, and the layout of that file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

// Matrix constants of every case: E = 70 GPa and nu = 0.3 (mu = E / 2.6),
// M = 3.06, b = 2.86e-10 m, rho = 1e12 m^-2, alpha = 0.3, beta = 0.5,
// sigma0 = 10 MPa, grain size 100 um with k_HP = 0.04 MPa m^0.5 (4 MPa).
// Forest stress M alpha mu b sqrt(rho) = 7.0686 MPa. The solid-solution
// constant is 0, so only the precipitates vary. Phase Al3Sc, transition
// radius 2 nm, derived shear constants.
// The mechanical lines of every data file here, but precipitateConstants.
std::string MechanicalSection(int model, std::string const& solidSolutionConstant,
                              std::string const& initialYield) {
  return "notVerbose\n"
         "mechanicModel " + std::to_string(model) + "\n"
         "SSconstant Sc MPa_Wpct " + solidSolutionConstant + "\n"
         "young 300 7e10\n"
         "poisson 300 0.3\n"
         "dislocations 1e12 0.3 0.5\n"
         "cristalloConstant " + initialYield + " 3.06 2.86e-10 cfc\n"
         "grainSize 1e-4 0 10 4e4\n";
}

std::string StrengthData(int model, std::string const& shape, std::string const& path) {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 1 44.96 5.31e-4 173000\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 " + shape + " homogeneous Sc 1 Al 3\n"
         "temperatureProfile 0 300 1e-5 300\n"
         "savethermodynamics resultsThermo 1\n"
         "savedistribution distribution 1000\n"
         "initialDistrib Al3Sc class.dat\n"
         "nodes 1\n" +
         MechanicalSection(model, "0", "1e7") +
         "precipitateConstants Al3Sc 2e-9 " + path + " 2e11 0.25 0 10 1 0\n";
}

// Runs the program on one class of radius R (m) and number density N (per
// m3) and returns the first row of the mechanical results file.
std::vector<double> FirstRow(std::string const& data, double R, double N) {
  char block[200];
  std::snprintf(block, sizeof block, "R*(t) R(i)\nt[s] N(i)\nt[s] D(i)\n0 %.17g\n0 %.17g\n0 0\n", R, N);
  testsupport::writeFile("class.dat", block);
  testsupport::ProcessResult const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  if (rows.empty()) return {};
  return rows.front();
}

// Columns of a node with one precipitate.
enum Column { kTime, kDt, kT, kDislo, kSS, kGrain, kPreci, kFlow, kPhase, kSheared, kBypassed, kColumns };

struct Case {
  char const* name;
  int model;
  char const* shape;
  double R, N;
  // Expected MPa values, from the closed forms evaluated apart.
  double grain, preci, flow, sheared, bypassed;
};

// The printed values carry 15 significant digits and the formulas lose a
// few ulps: 1e-12 relative is far below any error a wrong term would make.
double const tolerance = 1e-12;

void ExpectNear(double actual, double expected, char const* what) {
  if (expected == 0.0) {
    EXPECT_EQ(actual, 0.0) << what;
  } else {
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
  }
}

TEST(MechanicalStrength, FirstRowMatchesTheClosedFormOfEachModel) {
  // Plates (cylinderFunction) with the constant aspect ratio 10; rods of
  // aspect ratio 10; a class below the transition radius is sheared, one at
  // or above it by-passed.
  char const* const plates = "cylinderFunction 10 0 0 0 0 1 1";
  char const* const rods = "rod 10";
  Case const cases[] = {
      // Model 6: F = 2 Gamma R / rt, L = sqrt(3 Gamma / (8 F N R)), M F / (b L).
      {"spheres sheared", 6, "sphere", 1e-9, 1e22, 4, 60.8368224022261, 75.246094291473, 60.8368224022261, 0},
      // Model 6: L = sqrt(sqrt3 / (4 N R)) - pi R / 4, 2 M Gamma / (b L).
      {"spheres by-passed", 6, "sphere", 4e-9, 1e22, 4, 233.510944089267, 247.617906238842, 0, 233.510944089267},
      // Model 0: C = 2 beta b sqrt(sqrt(2/3) A) / rt, F = C mu b 1.5^(1/4) / sqrt(A).
      {"plates sheared", 0, plates, 1e-9, 1e22, 4, 19.4356340790788, 34.681126130263, 19.4356340790788, 0},
      // Model 0: L = sqrt(3 / (4 sqrt2 N R)) - pi R / 4 - 1.5 t / sqrt2, t = 2 R / A.
      {"plates by-passed", 0, plates, 4e-9, 1e22, 4, 211.975484940985, 226.093308055501, 0, 211.975484940985},
      // Model 5: f = 2 pi N R^3 / A; sheared: sigma_sh = sqrt(1.5/pi) k M mu sqrt(f).
      {"plates, model 5, sheared", 5, plates, 1e-9, 1e22, 4, 20.4052905639689, 35.5949297049099, 20.4052905639689, 40.8105811279379},
      // Model 5: by-passed: sigma_bp = sqrt(6/pi) beta M mu b sqrt(f) / R.
      {"plates, model 5, by-passed", 5, plates, 4e-9, 1e22, 4, 81.6211622558758, 95.9266698576233, 163.242324511752, 81.6211622558758},
      // Model 1: 3^(1/8) M mu sqrt(N A R / (2 beta b)) (k R)^1.5, k = 2 beta b / (rt 3^(1/4)).
      {"rods sheared", 1, rods, 1e-9, 1e21, 4, 20.0164402485439, 31.2278822821197, 20.0164402485439, 0},
      // Model 1: M sqrt2 beta mu b sqrt(N A R); the grain term is written, not added.
      {"rods by-passed", 1, rods, 3e-9, 1e21, 4, 91.2552336033392, 101.528589882943, 0, 91.2552336033392},
      {"rods at the transition radius", 1, rods, 2e-9, 1e21, 4, 74.5095862288873, 84.8441283332233, 0, 74.5095862288873},
      // Model 3, triangular path: L = R sqrt(2 sqrt3 pi Gamma / (F f)), f = pi (A - 2/3) N R^3.
      {"rods, model 3, sheared", 3, rods, 1e-9, 1e21, 0, 19.337718450616, 30.5891345334207, 0, 0},
      {"rods, model 3, by-passed", 3, rods, 3e-9, 1e21, 0, 94.7350859872259, 104.998429581583, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::vector<double> const row = FirstRow(StrengthData(c.model, c.shape, "triangularPath"), c.R, c.N);
    ASSERT_EQ(row.size(), static_cast<std::size_t>(kColumns));
    EXPECT_EQ(row[kTime], 0.0);
    EXPECT_EQ(row[kDt], 0.0);
    EXPECT_EQ(row[kT], 300.0);
    ExpectNear(row[kDislo], 7.0686, "dislocations");
    ExpectNear(row[kSS], 0.0, "solid solution");
    ExpectNear(row[kGrain], c.grain, "grain size");
    ExpectNear(row[kPreci], c.preci, "precipitates");
    ExpectNear(row[kFlow], c.flow, "yield strength");
    ExpectNear(row[kPhase], c.preci, "phase");
    ExpectNear(row[kSheared], c.sheared, "sheared part");
    ExpectNear(row[kBypassed], c.bypassed, "by-passed part");
  }
}

// The precipitate column of the first row for one model, path and class.
double PhaseStress(int model, std::string const& path, double R) {
  ScopedTempDir dir;
  std::vector<double> const row = FirstRow(StrengthData(model, "rod 10", path), R, 1e21);
  return row.size() == kColumns ? row[kPhase] : NAN;
}

TEST(MechanicalStrength, RodModelsAgreeWhereTheirObstacleLawsAgree) {
  double const rt = 2e-9;
  double const step = std::sqrt(2.0) / std::pow(3.0, 0.25);  // 1.0746
  // Model 1 jumps at the transition radius: a class just below it is sheared
  // with the derived constant, one at it by-passed, and the sheared stress
  // is sqrt2 / 3^(1/4) times the other. 1e-9 below rt changes R^2 by 2e-9.
  EXPECT_NEAR(PhaseStress(1, "triangularPath", rt * (1 - 1e-9)) / PhaseStress(1, "triangularPath", rt),
              step, 1e-8);
  // Model 2 uses the obstacle strength 2 Gamma R / rt below rt, which with
  // the derived constant equals model 1's shearing stress, and 2 Gamma above,
  // which is sqrt2 / 3^(1/4) times model 1's by-passing stress.
  EXPECT_NEAR(PhaseStress(2, "triangularPath", 1e-9) / PhaseStress(1, "triangularPath", 1e-9), 1.0, 1e-12);
  EXPECT_NEAR(PhaseStress(2, "triangularPath", 3e-9) / PhaseStress(1, "triangularPath", 3e-9), step, 1e-12);
  // Models 3 and 4 agree on one class, where the mean obstacle strength is
  // that of the mean radius; a regular array of obstacles is
  // sqrt(6 sqrt3 / 4) = 1.6119 times stronger than a triangular one.
  for (double R : {1e-9, 3e-9}) {
    double const triangular = PhaseStress(3, "triangularPath", R);
    EXPECT_NEAR(PhaseStress(4, "triangularPath", R) / triangular, 1.0, 1e-12) << R;
    EXPECT_NEAR(PhaseStress(3, "regularPath", R) / triangular, std::sqrt(1.5 * std::sqrt(3.0)), 1e-12) << R;
    EXPECT_NEAR(PhaseStress(4, "regularPath", R) / triangular, std::sqrt(1.5 * std::sqrt(3.0)), 1e-12) << R;
  }
}

TEST(MechanicalStrength, ResultsFileHasTheHeaderAndOneRowPerThermodynamicRow) {
  ScopedTempDir dir;
  // Two sphere phases without classes; the solid-solution constant of Sc
  // lists it in the header.
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate A 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "precipitate B 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "temperatureProfile 0 623 20 623\n"
      "savethermodynamics resultsThermo 3\n"
      "savedistribution distribution 1000\n"
      "nodes 1\n" +
      MechanicalSection(6, "12", "1.2e8") +
      "precipitateConstants B 2.5e-9 triangularPath 2e11 0.25 0 10 1 0\n"
      "precipitateConstants A 1e-9 triangular 2e11 0.25 0 10 1 0\n";
  testsupport::ProcessResult const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;

  std::vector<std::string> const lines = readLines("resultsThermoMechanic_0.dat");
  ASSERT_GE(lines.size(), 6u);
  // The initial yield keeps its unit, Pa, beside a table in MPa.
  EXPECT_EQ(lines[0], "Initial yield='1.2e+08'");
  EXPECT_EQ(lines[1], "Elements SS contribution: Sc [MPa_Wpct]  ");
  EXPECT_EQ(lines[2], "Precipitates: A 1e-09B Rc=2.5e-09[m]");
  EXPECT_EQ(lines[3],
            "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] "
            "sigmaFlowMicro[MPa] sigmaA[MPa] sigmaB[MPa] sigmaA_sh[MPa] sigmaB_sh[MPa] "
            "sigmaA_bp[MPa] sigmaB_bp[MPa] ");

  // One row per row of the thermodynamic file, at the same times, the
  // initial row included; 8 + 3 n numbers, each followed by a blank.
  std::vector<std::vector<double>> const thermo = e2e::numericRows("resultsThermo_0.dat", 3);
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_GE(rows.size(), 3u);
  ASSERT_EQ(rows.size(), thermo.size());
  ASSERT_EQ(lines.size(), 4 + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 14u) << "row " << i;
    EXPECT_EQ(rows[i][kTime], thermo[i][0]) << "row " << i;
    EXPECT_EQ(rows[i][kDt], thermo[i][1]) << "row " << i;
    EXPECT_EQ(lines[4 + i].back(), ' ') << "row " << i;
  }
  EXPECT_EQ(rows.front()[kTime], 0.0);
  EXPECT_EQ(rows.front()[kDt], 0.0);
  EXPECT_EQ(rows.back()[kTime], 20.0);
}

TEST(MechanicalStrength, NodeWithoutPrecipitatesHasAThreeLineHeaderAndEightColumns) {
  ScopedTempDir dir;
  // All of the 1 wt% Sc stays in solution, so the square-root law of model 6
  // gives 12 MPa x 1^(1/2).
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 1 44.96 5.31e-4 173000\n"
      "noPrecipitation\n"
      "temperatureProfile 0 623 1e-5 623\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 1000\n"
      "nodes 1\n" +
      MechanicalSection(6, "12", "1e7") +
      "precipitateConstants Al3Sc 2e-9 triangularPath 2e11 0.25 0 10 1 0\n";
  testsupport::ProcessResult const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const lines = readLines("resultsThermoMechanic_0.dat");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Initial yield='1e+07'");
  EXPECT_EQ(lines[1], "Elements SS contribution: Sc [MPa_Wpct]  ");
  EXPECT_EQ(lines[2],
            "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] "
            "sigmaFlowMicro[MPa] ");
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_0.dat", 3);
  ASSERT_GE(rows.size(), 2u);
  for (std::vector<double> const& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    // The weight percent comes back from the atomic fraction through the
    // molar masses: a few ulps.
    EXPECT_NEAR(row[kSS], 12.0, 1e-12 * 12.0);
    EXPECT_EQ(row[kPreci], 0.0);
    // sigma0 + sigmaG + sigmaSS + sigmaD.
    EXPECT_NEAR(row[kFlow], 10.0 + 4.0 + 12.0 + 7.0686, 1e-12 * 33.0686);
  }
}

}  // namespace
