// The shipped examples run end to end, and their results obey the physics
// they model: solute conservation, the equilibrium volume fraction given by
// the solubility product, and coarsening in the late stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/readme_quotes.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::ScopedTempDir;

// Data of examples/AlSc_*.txt.
double const molarMassSc = 44.96;
double const molarMassAl = 26.98;
double const contentSc = 0.2;  // wt%
double const atomicVolumeAl = 1.6484e-29;
double const atomicVolumeAl3Sc = 1.7268e-29;
double const solProdA = 3326.0;
double const solProdB = 0.947;

double NominalSc() {
  double const sc = contentSc / molarMassSc;
  double const al = (100.0 - contentSc) / molarMassAl;
  return sc / (sc + al);
}

// Volume fraction of Al3Sc at which the solid solution left by the mass
// balance, X_i = (X0_i - r x_i f) / (1 - r f) with r = Vat(Al) / Vat(Al3Sc),
// meets the solubility product X_Sc X_Al^3 = Ks(T) of a flat interface.
double EquilibriumVolumeFraction(double T) {
  double const r = atomicVolumeAl / atomicVolumeAl3Sc;
  double const x0Sc = NominalSc();
  double const x0Al = 1.0 - x0Sc;
  double const ks = std::pow(10.0, solProdB - solProdA / T);
  auto excess = [&](double f) {
    double const xSc = (x0Sc - r * 0.25 * f) / (1.0 - r * f);
    double const xAl = (x0Al - r * 0.75 * f) / (1.0 - r * f);
    return xSc * xAl * xAl * xAl - ks;
  };
  double low = 0.0;
  double high = x0Sc / (0.25 * r);  // all Sc in the phase
  for (int i = 0; i < 200; ++i) {
    double const middle = 0.5 * (low + high);
    (excess(middle) > 0.0 ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

// Column indices of resultsThermo_0.dat for elements Sc, Al and one phase.
enum Column { kTime = 0, kStep, kT, kXSc, kXAl, kRMean, kRStar, kFv, kN, kNClass, kColumns };

void ExpectSoluteConserved(std::vector<std::vector<double>> const& rows) {
  double const r = atomicVolumeAl / atomicVolumeAl3Sc;
  double const x0Sc = NominalSc();
  for (std::vector<double> const& row : rows) {
    ASSERT_EQ(row.size(), static_cast<std::size_t>(kColumns));
    double const f = row[kFv];
    // Solid solution plus precipitates hold the nominal content. The values
    // are printed with 15 significant digits and the two terms add without
    // cancellation, so 1e-11 leaves room only for printing.
    EXPECT_NEAR(row[kXSc] * (1.0 - r * f) + 0.25 * r * f, x0Sc, 1e-11 * x0Sc) << "t=" << row[kTime];
    EXPECT_NEAR(row[kXAl] * (1.0 - r * f) + 0.75 * r * f, 1.0 - x0Sc, 1e-11) << "t=" << row[kTime];
  }
}

TEST(Examples, IsothermalAlScRunsToCompletionWithItsResultFiles) {
  ScopedTempDir dir;
  testsupport::writeFile("computation.end", "left by an earlier run");
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_isothermal.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  ASSERT_TRUE(fileExists("computation.end"));
  EXPECT_EQ(readFile("computation.end"), "");

  std::vector<std::string> const console = e2e::splitLines(result.console);
  ASSERT_GE(console.size(), 4u);
  EXPECT_EQ(console.front(), "Welcome to Kalinor v3.0");
  // Its comment lines are taken for no misspelt keyword.
  EXPECT_EQ(result.console.find("is not a keyword"), std::string::npos);
  EXPECT_EQ(console[console.size() - 5], "Computation ended for node 0");
  std::vector<std::string> const steps = e2e::tokens(console[console.size() - 4]);
  std::vector<std::string> const rejected = e2e::tokens(console[console.size() - 3]);
  // The run ends saying where its results are.
  EXPECT_EQ(console[console.size() - 2], "Result files: resultsThermo_0.dat, distributionAl3Sc_0.dat");
  EXPECT_EQ(console.back(), "Messages of the run: log.log");
  ASSERT_EQ(steps.size(), 3u);
  ASSERT_EQ(rejected.size(), 4u);
  EXPECT_EQ(steps[0] + " " + steps[1], "Time steps:");
  EXPECT_EQ(rejected[0] + " " + rejected[1] + " " + rejected[2], "Rejected time steps:");
  // "Time steps: " counts the accepted steps plus one.
  EXPECT_EQ(std::stoul(steps[2]), e2e::countLines(console, "Simulation time ") + 1);
  EXPECT_EQ(std::stoul(rejected[3]), e2e::countLines(console, "Time step rejected by node 0"));

  // The critical radius of reference is 0 before the first nucleation, so
  // the first attempts are rejected until the step falls below 1e-9 s:
  // 1e-6 * 0.5^10 < 1e-9, ten rejections.
  std::size_t first = 0;
  while (first < console.size() && console[first] != "1 node in NodeKalinor: OK") ++first;
  ASSERT_LT(first + 11, console.size());
  for (std::size_t i = first + 1; i <= first + 10; ++i) EXPECT_EQ(console[i], "Time step rejected by node 0");
  EXPECT_EQ(console[first + 11].compare(0, 16, "Simulation time "), 0);

  std::vector<std::string> const log = readLines("log.log");
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Constant parameters values");
  EXPECT_EQ(log[1], "Max precision for double: 2.22045e-16");
  EXPECT_EQ(log[2], "Gas constant: 8.314");
  EXPECT_EQ(log[3], "Boltzman constant: 1.38e-23");

  std::vector<std::string> const thermo = readLines("resultsThermo_0.dat");
  ASSERT_GE(thermo.size(), 5u);
  EXPECT_EQ(thermo[0], "Elements: Sc Al");
  EXPECT_EQ(thermo[1], "(volume=1m3)Precipitates: Al3Sc");
  EXPECT_EQ(thermo[2],
            "t[s] dt[s] T[K] X_Sc X_Al rmean_Al3Sc[m] r*_Al3Sc[m] fv_Al3Sc N_Al3Sc Nclass_Al3Sc ");
  std::vector<std::string> const distribution = readLines("distributionAl3Sc_0.dat");
  ASSERT_GE(distribution.size(), 6u);
  EXPECT_EQ(distribution[0], "R*(t) R(i) R(i+1) ...");
  EXPECT_EQ(distribution[1], "t[s] N(i) N(i+1) ...");
  EXPECT_EQ(distribution[2], "t[s] D(i) D(i+1) ...");

  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front()[kTime], 0.0);
  EXPECT_EQ(rows.front()[kStep], 0.0);
  // The last step ends exactly on the end of the profile, and the forced
  // final output repeats that row with the proposed next step.
  EXPECT_EQ(rows[rows.size() - 2][kTime], 1e6);
  EXPECT_EQ(rows.back()[kTime], 1e6);
  EXPECT_EQ(rows.back()[kFv], rows[rows.size() - 2][kFv]);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i][kTime], rows[i - 1][kTime]);
}

TEST(Examples, IsothermalAlScConservesSoluteApproachesEquilibriumAndCoarsens) {
  ScopedTempDir dir;
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_isothermal.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GE(rows.size(), 50u);
  ExpectSoluteConserved(rows);

  double const equilibrium = EquilibriumVolumeFraction(623.0);
  for (std::vector<double> const& row : rows) EXPECT_LE(row[kFv], equilibrium) << "t=" << row[kTime];
  // The curvature of finite precipitates keeps more Sc in solution than a
  // flat interface would (Gibbs-Thomson): at rmean ~ 7 nm the exponent
  // 4 * 2 gamma Vat / (kT R) ~ 0.28 raises X_Sc ~ 30 % above Xe ~ 4e-5, which
  // is ~ 1 % of the precipitated Sc; 2 % bounds it.
  EXPECT_GT(rows.back()[kFv], 0.98 * equilibrium);

  // Late stage: coarsening at constant volume fraction. The mean radius
  // equals the critical radius (LSW), and rmean^3 grows linearly in time, so
  // its rate is the same over two windows of the late stage.
  std::vector<double> const& last = rows.back();
  EXPECT_NEAR(last[kRMean], last[kRStar], 0.03 * last[kRMean]);
  auto radiusAt = [&](double t) {
    for (std::vector<double> const& row : rows)
      if (row[kTime] >= t) return row;
    return rows.back();
  };
  std::vector<double> const a = radiusAt(1e5), b = radiusAt(4e5), c = radiusAt(1e6);
  double const rateEarly = (std::pow(b[kRMean], 3) - std::pow(a[kRMean], 3)) / (b[kTime] - a[kTime]);
  double const rateLate = (std::pow(c[kRMean], 3) - std::pow(b[kRMean], 3)) / (c[kTime] - b[kTime]);
  // The distribution is only approaching its self-similar shape; 15 %
  // covers that transient.
  EXPECT_NEAR(rateLate / rateEarly, 1.0, 0.15);
  EXPECT_LT(c[kN], 0.5 * a[kN]);  // the number density falls while coarsening
}

TEST(Examples, HeatTreatmentWritesResultsAtEveryProfilePoint) {
  ScopedTempDir dir;
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_heat_treatment.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  ASSERT_TRUE(fileExists("computation.end"));
  // Its comment lines are taken for no misspelt keyword.
  EXPECT_EQ(result.console.find("is not a keyword"), std::string::npos);
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  // Initial row, one row per later profile point, and the forced final row.
  std::vector<double> const points = {0,     600,   1200,  1800,  10800, 19800,
                                      28800, 37800, 39600, 41400, 41400};
  ASSERT_EQ(rows.size(), points.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][kTime], points[i]) << "row " << i;
  ExpectSoluteConserved(rows);
  // Ten hours at 623 K bring the fraction close to its equilibrium there.
  EXPECT_GT(rows[7][kFv], 0.95 * EquilibriumVolumeFraction(623.0));
  EXPECT_LE(rows[7][kFv], EquilibriumVolumeFraction(623.0));
  std::vector<std::string> const distribution = readLines("distributionAl3Sc_0.dat");
  EXPECT_EQ(distribution.size(), 3u + 3u * points.size());
}

// The examples re-grid their size classes with a scheme that converges: run
// again with a step criterion ten times tighter, they end with the same
// number density and mean radius. Measured, the shipped scheme moves them by
// under 1 % and 0.5 %; the even re-grid of lin moves them by 8 to 11 % and
// 3 to 4 %, its error adding up step after step. 3 % and 1.5 % lie between.
TEST(Examples, NumberDensityAndRadiusHoldWhenTheStepCriterionIsTightened) {
  for (std::string const example : {"AlSc_isothermal.txt", "AlSc_heat_treatment.txt"}) {
    SCOPED_TRACE(example);
    ScopedTempDir dir;
    std::string const data = readFile(e2e::examplesDir() + example);
    testsupport::writeFile("shipped", data);
    ASSERT_EQ(e2e::runKalinor({"-file", "shipped"}).exitStatus, 0);
    std::vector<double> const shipped = e2e::numericRows("resultsThermo_0.dat", 3).back();
    testsupport::writeFile("tightened", data + "maxCriterionIncrease 0.001\n");
    ASSERT_EQ(e2e::runKalinor({"-file", "tightened"}).exitStatus, 0);
    std::vector<double> const tightened = e2e::numericRows("resultsThermo_0.dat", 3).back();
    EXPECT_NEAR(tightened[kN], shipped[kN], 0.03 * shipped[kN]);
    EXPECT_NEAR(tightened[kRMean], shipped[kRMean], 0.015 * shipped[kRMean]);
  }
}

TEST(Examples, RunRestartsFromASavedSizeDistribution) {
  ScopedTempDir dir;
  testsupport::writeFile("first", e2e::alscData("0 623 2e4 623", ""));
  ASSERT_EQ(e2e::runKalinor({"-file", "first"}).exitStatus, 0);
  std::vector<std::vector<double>> const before = e2e::numericRows("resultsThermo_0.dat", 3);
  std::vector<std::string> const saved = readLines("distributionAl3Sc_0.dat");
  ASSERT_GE(saved.size(), 6u);
  std::size_t const classes = e2e::tokens(saved[saved.size() - 3]).size() - 1;
  ASSERT_GT(classes, 10u);
  testsupport::writeFile("saved.dat", readFile("distributionAl3Sc_0.dat"));

  testsupport::writeFile("second",
                         e2e::alscData("0 623 1e4 623", "initialDistrib Al3Sc saved.dat\n"));
  auto const result = e2e::runKalinor({"-file", "second"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const after = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GE(after.size(), 2u);
  // The restart begins where the first run ended: the classes are read back
  // from 15 significant digits (and classes below 1e-15 per m3 are not
  // written), hence 1e-9.
  EXPECT_NEAR(after.front()[kFv], before.back()[kFv], 1e-9 * before.back()[kFv]);
  EXPECT_NEAR(after.front()[kN], before.back()[kN], 1e-9 * before.back()[kN]);
  EXPECT_NEAR(after.front()[kXSc], before.back()[kXSc], 1e-9 * before.back()[kXSc]);
  // README.md bounds the restart's solid solution by the digits of the
  // result files: the balance is solved again from classes read back as
  // written.
  std::string const text = readme::Text();
  std::smatch const bound = readme::Find(text,
                                         R"(and in that of the test suite's Al-Sc run, the solid-solution contents of )"
                                         R"(its first row lie within ([0-9.e-]+) \(relative)",
                                         "bound on a restart's solid solution");
  ASSERT_FALSE(bound.empty());
  EXPECT_LE(std::fabs(after.front()[kXSc] / before.back()[kXSc] - 1.0), std::atof(bound[1].str().c_str()));
  EXPECT_LE(std::fabs(after.front()[kXAl] / before.back()[kXAl] - 1.0), std::atof(bound[1].str().c_str()));
  EXPECT_EQ(after.front()[kNClass], static_cast<double>(classes));
  ExpectSoluteConserved(after);
  // Coarsening goes on from there.
  EXPECT_GT(after.back()[kRMean], before.back()[kRMean]);
}

TEST(Examples, WeldGradientAgesEachNodeAtItsOwnTemperature) {
  ScopedTempDir dir;
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_weld_gradient.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  // Its comment lines are taken for no misspelt keyword.
  EXPECT_EQ(result.console.find("is not a keyword"), std::string::npos);
  std::vector<double> const temperatures = {673, 648, 623, 598, 573};
  std::vector<std::vector<std::vector<double>>> nodes;
  for (std::size_t i = 0; i < temperatures.size(); ++i) {
    nodes.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3));
    ASSERT_EQ(nodes[i].size(), nodes[0].size());
    ASSERT_GE(nodes[i].size(), 10u);
    EXPECT_EQ(nodes[i].back()[kTime], 36000.0);
    EXPECT_EQ(nodes[i].back()[kT], temperatures[i]);
  }
  // The five equal volumes share their Sc: the sum of the nominal contents
  // stays five times the data file's, to the printing of 15 digits.
  double const r = atomicVolumeAl / atomicVolumeAl3Sc;
  for (std::size_t row = 0; row < nodes[0].size(); ++row) {
    double total = 0.0;
    for (auto const& node : nodes) total += node[row][kXSc] * (1.0 - r * node[row][kFv]) + 0.25 * r * node[row][kFv];
    EXPECT_NEAR(total, 5.0 * NominalSc(), 1e-11 * NominalSc()) << "row " << row;
  }
  // Hotter ageing: a higher solubility leaves more Sc in solution, and
  // faster diffusion gives fewer, larger precipitates.
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    std::vector<double> const& hotter = nodes[i - 1].back();
    std::vector<double> const& colder = nodes[i].back();
    EXPECT_GT(hotter[kXSc], colder[kXSc]) << i;
    EXPECT_LT(hotter[kFv], colder[kFv]) << i;
    EXPECT_GT(hotter[kRMean], colder[kRMean]) << i;
    EXPECT_LT(hotter[kN], colder[kN]) << i;
    EXPECT_LE(colder[kFv], EquilibriumVolumeFraction(temperatures[i])) << i;
  }
}

// Columns of resultsThermoMechanic_0.dat for one phase.
enum MechanicalColumn { kMTime = 0, kMDislo = 3, kMSS, kMGrain, kMPreci, kMFlow, kMPhase, kMSheared, kMBypassed, kMColumns };

TEST(Examples, AgedAlScStrengthGoesThroughThePeakAgeingMaximum) {
  ScopedTempDir dir;
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_strength.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const thermo = e2e::numericRows("resultsThermo_0.dat", 3);
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_EQ(rows.size(), thermo.size());
  ASSERT_GE(rows.size(), 50u);
  for (std::vector<double> const& row : rows) ASSERT_EQ(row.size(), static_cast<std::size_t>(kMColumns));

  // Before any precipitate: sigma0 10 MPa + Hall-Petch 0.04 / sqrt(1e-4) =
  // 4 MPa + forest M alpha mu b sqrt(rho) = 3.06 x 0.3 x (70e3 / 2.69) x
  // 2.86e-10 x 1e6 = 6.83210408921933 MPa.
  EXPECT_EQ(rows.front()[kMPreci], 0.0);
  EXPECT_NEAR(rows.front()[kMFlow], 20.8321040892193, 1e-12 * 20.8);

  std::size_t peak = 0;
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i][kMPreci] > rows[peak][kMPreci]) peak = i;
  ASSERT_GT(peak, 0u);
  ASSERT_LT(peak, rows.size() - 1);
  double const transitionRadius = 2e-9;
  // Under-ageing: the strength rises while the particles are small enough
  // to be sheared; the peak comes as the mean radius nears the transition.
  auto rowAt = [&](double t) {
    std::size_t i = 0;
    while (i + 1 < rows.size() && rows[i][kMTime] < t) ++i;
    return i;
  };
  EXPECT_GT(rows[peak][kMPreci], 10.0 * rows[rowAt(100.0)][kMPreci]);
  for (std::size_t i = 0; i <= peak; ++i)
    EXPECT_LE(rows[i][kMBypassed], rows[i][kMSheared]) << "t=" << rows[i][kMTime];
  EXPECT_GT(thermo[peak][kRMean], 0.5 * transitionRadius);
  EXPECT_LT(thermo[peak][kRMean], 1.5 * transitionRadius);
  // Over-ageing: once most particles are by-passed, coarsening spreads them
  // apart and the strength falls.
  std::size_t firstBypassed = rows.size();
  for (std::size_t i = 0; i < rows.size() && firstBypassed == rows.size(); ++i)
    if (rows[i][kMBypassed] > rows[i][kMSheared]) firstBypassed = i;
  ASSERT_LT(firstBypassed, rows.size() - 1);
  EXPECT_GT(firstBypassed, peak);
  for (std::size_t i = firstBypassed; i < rows.size(); ++i)
    EXPECT_GT(rows[i][kMBypassed], rows[i][kMSheared]) << "t=" << rows[i][kMTime];
  EXPECT_LT(rows.back()[kMPreci], rows[firstBypassed][kMPreci]);
  EXPECT_LT(rows.back()[kMPreci], 0.8 * rows[peak][kMPreci]);
  EXPECT_GT(thermo.back()[kRMean], transitionRadius);
}

// A tensile test after ageing: the curve starts elastic at 70 GPa, yields at
// the strength of the aged microstructure and follows the Voce law; the
// file reads as a plain table (one header line, rows of equal length).
TEST(Examples, TensileTestAfterAgeingFollowsTheVoceCurve) {
  ScopedTempDir dir;
  // The strain-load file is read from the working directory.
  testsupport::writeFile("AlSc_tensile_load.txt", readFile(e2e::examplesDir() + "AlSc_tensile_load.txt"));
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlSc_tensile.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const lines = readLines("AlSc_tensile_load_node0.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "time[s] eps[] sig[MPa] yield[MPa] R[MPa] X[MPa] ");
  std::vector<std::vector<double>> const rows = e2e::numericRows("AlSc_tensile_load_node0.dat", 1);
  ASSERT_EQ(rows.size(), 16u);
  ASSERT_EQ(lines.size(), rows.size() + 1);
  double const E = 7e4;  // MPa
  double const sigmaY = rows[0][3];
  bool yielded = false;
  for (std::vector<double> const& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[3], sigmaY);  // the microstructure of the end of the ageing
    double const eps = row[1];
    double const sigma = row[2];
    if (E * eps <= sigmaY) {
      EXPECT_NEAR(sigma, E * eps, 1e-5 * sigmaY);
      continue;
    }
    yielded = true;
    // Six printed digits.
    double const p = eps - sigma / E;
    EXPECT_NEAR(row[4], 60.0 * (1.0 - std::exp(-15.0 * p)), 1e-5 * sigma);
    EXPECT_NEAR(sigma, sigmaY + row[4], 1e-5 * sigma);
  }
  EXPECT_TRUE(yielded);

  // gnuplot reads every row as a data record.
  if (testsupport::runProgram("/bin/sh", {"-c", "command -v gnuplot"}).exitStatus != 0)
    GTEST_SKIP() << "gnuplot is not installed";
  auto const stats = testsupport::runProgram(
      "/bin/sh", {"-c", "gnuplot -e \"stats 'AlSc_tensile_load_node0.dat' using 2:3\""});
  EXPECT_EQ(stats.exitStatus, 0) << stats.console;
  EXPECT_NE(stats.console.find("Records:           16"), std::string::npos) << stats.console;
}

// Age forming: beta'' needles precipitate while the part is strained, and
// the dislocation-density law follows them under strong coupling.
TEST(Examples, AgeFormingHardensWithTheAgeingMicrostructure) {
  ScopedTempDir dir;
  testsupport::writeFile("AlMgSi_age_forming_load.txt",
                         readFile(e2e::examplesDir() + "AlMgSi_age_forming_load.txt"));
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", "AlMgSi_age_forming.txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  std::vector<std::string> const lines = readLines("AlMgSi_age_forming_load_node0.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "time[s] eps[] sig[MPa] epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] Xppt[MPa] "
            "R[MPa] 'fv_bp[0]' 'meanL_bp[0]' 'distanceBetweenPPT[0]'");
  // The set-up state and the state at each of the 9 later strain-load
  // points: time, strain, stress, epsP, p, rho, rhoPPT, nG, X_G, nPPT, Xppt, R.
  std::vector<std::vector<double>> const rows = e2e::numericRows("AlMgSi_age_forming_load_node0.dat", 1);
  ASSERT_EQ(rows.size(), 10u);
  double const E = 7e4;        // MPa
  double const sigma0 = 10.0;  // MPa
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<double> const& row = rows[i];
    ASSERT_EQ(row.size(), 12u);
    for (double value : row) ASSERT_TRUE(std::isfinite(value));
    // Six printed digits of the plastic strain.
    EXPECT_NEAR(row[2], E * (row[1] - row[3]), 1e-5 * E * row[1]) << i;
    // Never outside the yield surface.
    EXPECT_LE(row[2], (sigma0 + row[11] + row[10] + row[8]) * (1.0 + 1e-5)) << i;
    if (i > 0) {
      EXPECT_GE(row[4], rows[i - 1][4]) << i;
    }
  }
  EXPECT_GT(rows.back()[4], 0.01);  // strained well into the plastic range
  EXPECT_GT(rows.back()[9], 0.0);   // by-passed needles keep loops

  // The yield strength of the microstructure rises to that of a peak-aged
  // lean 6xxx alloy.
  std::vector<std::vector<double>> const strength = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_FALSE(strength.empty());
  EXPECT_LT(strength.front()[7], 100.0);
  EXPECT_GT(strength.back()[7], 250.0);
  EXPECT_LT(strength.back()[7], 310.0);
}

// Each shipped example states in its comment lines, under a line that
// begins "# Bands", the bands of its headline numbers, one per line:
// "#   <name>  <low> to <high> [unit]". The test reads the bands from the
// example itself, so that comment and check cannot drift apart, runs the
// example and checks every stated number against its band: a change of the
// physics that moves an example out of what its comments promise fails here.
namespace bands {

struct Band {
  std::string name;
  double low = 0.0;
  double high = 0.0;
  std::string unit;
};

std::vector<Band> Stated(std::string const& file) {
  std::vector<Band> result;
  std::regex const line(R"(^#\s+(\S.*\S)\s+(\S+) to (\S+)(?:\s+(\S+))?\s*$)");
  bool inBands = false;
  for (std::string const& text : readLines(file)) {
    if (text.compare(0, 7, "# Bands") == 0) {
      inBands = true;
      continue;
    }
    std::smatch match;
    if (!inBands) continue;
    if (!std::regex_match(text, match, line)) {
      if (!result.empty()) break;  // the first line after the bands
      continue;                    // the rest of the heading
    }
    std::size_t lowEnd = 0, highEnd = 0;
    double const low = std::stod(match[2].str(), &lowEnd);
    double const high = std::stod(match[3].str(), &highEnd);
    EXPECT_EQ(lowEnd, match[2].length()) << text;
    EXPECT_EQ(highEnd, match[3].length()) << text;
    EXPECT_LT(low, high) << text;
    result.push_back({match[1].str(), low, high, match[4].str()});
  }
  return result;
}

// Every value of the column whose header word begins with prefix, a row
// too short for it giving NaN.
std::vector<double> Values(std::string const& file, std::size_t headerLine, std::string const& prefix) {
  std::vector<std::string> const lines = readLines(file);
  EXPECT_GT(lines.size(), headerLine) << file;
  if (lines.size() <= headerLine) return {};
  std::vector<std::string> const header = e2e::tokens(lines[headerLine]);
  std::size_t column = 0;
  while (column < header.size() && header[column].compare(0, prefix.size(), prefix) != 0) ++column;
  EXPECT_LT(column, header.size()) << prefix << " in " << file;
  std::vector<double> values;
  for (std::vector<double> const& row : e2e::numericRows(file, headerLine + 1)) {
    values.push_back(column < row.size() ? row[column] : std::nan(""));
  }
  return values;
}

// Value of the column whose header word begins with prefix, in the last row
// (or the largest over the rows) of a result table.
double Column(std::string const& file, std::size_t headerLine, std::string const& prefix, bool largest) {
  std::vector<double> const values = Values(file, headerLine, prefix);
  EXPECT_FALSE(values.empty()) << file;
  double value = std::nan("");
  for (double v : values) {
    if (std::isnan(v)) return v;
    if (!largest || std::isnan(value) || v > value) value = v;
  }
  return value;
}

double FinalRadiusNm(int node) {
  return 1e9 * Column("resultsThermo_" + std::to_string(node) + ".dat", 2, "rmean_", false);
}
double FinalFraction(int node) {
  return Column("resultsThermo_" + std::to_string(node) + ".dat", 2, "fv_", false);
}
double PeakYield() { return Column("resultsThermoMechanic_0.dat", 3, "sigmaFlowMicro[MPa]", true); }

// The item of examples/README.md that describes an example ("- `<file>`:
// ..." up to the next item), its lines joined by single blanks.
std::string ItemOf(std::string const& file) {
  std::string const text = readme::Text("examples/README.md");
  std::size_t const start = text.find("- `" + file + "`:");
  EXPECT_NE(start, std::string::npos) << "examples/README.md has no item for " << file;
  if (start == std::string::npos) return "";
  std::size_t end = text.find("\n- `", start + 1);
  std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  item = std::regex_replace(item, std::regex("\\s+"), " ");
  return item;
}

// The figures that examples/README.md quotes of a run of an example, read
// from it and checked against the run's results in the working folder;
// the ratios it states to a measured strength are computed from them.
void AlScStrengthAsQuoted() {
  std::string const item = ItemOf("AlSc_strength.txt");
  std::smatch const quoted = readme::Find(
      item,
      R"(strength peaks at ([0-9]+) MPa after ([0-9]+) h \(mean radius ([0-9.]+) nm\), ([0-9]+) % above the )"
      R"(([0-9]+) MPa or so measured on [^,]+, and falls to ([0-9]+) MPa after ([0-9.e]+) s\.)",
      "peak of AlSc_strength.txt in examples/README.md");
  ASSERT_FALSE(quoted.empty());
  std::vector<double> const times = Values("resultsThermoMechanic_0.dat", 3, "t[s]");
  std::vector<double> const yields = Values("resultsThermoMechanic_0.dat", 3, "sigmaFlowMicro[MPa]");
  std::vector<double> const radii = Values("resultsThermo_0.dat", 2, "rmean_Al3Sc[m]");
  ASSERT_FALSE(yields.empty());
  ASSERT_EQ(times.size(), yields.size());
  ASSERT_EQ(radii.size(), yields.size());
  std::size_t const peak = static_cast<std::size_t>(std::max_element(yields.begin(), yields.end()) - yields.begin());
  readme::ExpectPrinted(yields[peak], quoted[1].str(), "peak yield strength (MPa)");
  readme::ExpectPrinted(times[peak] / 3600.0, quoted[2].str(), "time of the peak (h)");
  readme::ExpectPrinted(radii[peak] * 1e9, quoted[3].str(), "mean radius at the peak (nm)");
  readme::ExpectPercent(yields[peak] / std::atof(quoted[5].str().c_str()) - 1.0, quoted[4].str(),
                        "peak above the measured strength");
  readme::ExpectPrinted(yields.back(), quoted[6].str(), "final yield strength (MPa)");
  EXPECT_LT(yields.back(), yields[peak]);
  EXPECT_EQ(times.back(), std::atof(quoted[7].str().c_str()));
}

void AlScTensileAsQuoted() {
  std::string const item = ItemOf("AlSc_tensile.txt");
  std::smatch const quoted =
      readme::Find(item, R"(it yields at ([0-9]+) MPa and carries ([0-9]+) MPa at ([0-9]+) % strain)",
                   "tensile figures of AlSc_tensile.txt in examples/README.md");
  ASSERT_FALSE(quoted.empty());
  std::vector<double> const strains = Values("AlSc_tensile_load_node0.dat", 0, "eps[]");
  std::vector<double> const stresses = Values("AlSc_tensile_load_node0.dat", 0, "sig[MPa]");
  std::vector<double> const yields = Values("AlSc_tensile_load_node0.dat", 0, "yield[MPa]");
  ASSERT_FALSE(yields.empty());
  readme::ExpectPrinted(yields.back(), quoted[1].str(), "yield strength (MPa)");
  double const strain = std::atof(quoted[3].str().c_str()) / 100.0;
  auto const at = std::find(strains.begin(), strains.end(), strain);
  ASSERT_NE(at, strains.end()) << "no row at the strain " << strain;
  readme::ExpectPrinted(stresses[static_cast<std::size_t>(at - strains.begin())], quoted[2].str(), "stress (MPa)");
}

void AlMgSiAgeFormingAsQuoted() {
  std::string const item = ItemOf("AlMgSi_age_forming.txt");
  std::smatch const quoted =
      readme::Find(item,
                   R"(After ([0-9]+) h the microstructure yields at ([0-9]+) MPa, ([0-9.]+) % above the )"
                   R"(([0-9]+) MPa)",
                   "yield strength of AlMgSi_age_forming.txt in examples/README.md");
  ASSERT_FALSE(quoted.empty());
  std::vector<double> const times = Values("resultsThermoMechanic_0.dat", 3, "t[s]");
  std::vector<double> const yields = Values("resultsThermoMechanic_0.dat", 3, "sigmaFlowMicro[MPa]");
  ASSERT_FALSE(yields.empty());
  EXPECT_EQ(times.back(), 3600.0 * std::atof(quoted[1].str().c_str()));
  readme::ExpectPrinted(yields.back(), quoted[2].str(), "yield strength (MPa)");
  readme::ExpectPercent(yields.back() / std::atof(quoted[4].str().c_str()) - 1.0, quoted[3].str(),
                        "yield strength above the typical one");
}
double FinalYield() { return Column("resultsThermoMechanic_0.dat", 3, "sigmaFlowMicro[MPa]", false); }

struct Headline {
  std::string name;
  std::string unit;
  std::function<double()> value;
};

struct Example {
  std::string file;
  std::string strainLoad;  // read from the working directory, or empty
  std::vector<Headline> headlines;
  std::function<void()> quoted = [] {};  // checks the figures examples/README.md quotes of the run
};

std::vector<Example> const& Shipped() {
  static std::vector<Example> const examples = {
      {"AlSc_isothermal.txt", "",
       {{"final mean radius", "nm", [] { return FinalRadiusNm(0); }},
        {"final volume fraction", "", [] { return FinalFraction(0); }}}},
      {"AlSc_heat_treatment.txt", "",
       {{"final mean radius", "nm", [] { return FinalRadiusNm(0); }},
        {"final volume fraction", "", [] { return FinalFraction(0); }}}},
      {"AlSc_weld_gradient.txt", "",
       {{"mean radius at the weld (node 0)", "nm", [] { return FinalRadiusNm(0); }},
        {"mean radius at 40 mm (node 4)", "nm", [] { return FinalRadiusNm(4); }},
        {"volume fraction at the weld (node 0)", "", [] { return FinalFraction(0); }},
        {"volume fraction at 40 mm (node 4)", "", [] { return FinalFraction(4); }}}},
      {"AlSc_strength.txt", "",
       {{"peak yield strength", "MPa", PeakYield},
        {"final mean radius", "nm", [] { return FinalRadiusNm(0); }},
        {"final volume fraction", "", [] { return FinalFraction(0); }}},
       AlScStrengthAsQuoted},
      {"AlSc_tensile.txt", "AlSc_tensile_load.txt",
       {{"yield strength after the ageing", "MPa",
         [] { return Column("AlSc_tensile_load_node0.dat", 0, "yield[MPa]", false); }},
        {"flow stress at 10 % strain", "MPa",
         [] { return Column("AlSc_tensile_load_node0.dat", 0, "sig[MPa]", false); }},
        {"mean radius after the ageing", "nm", [] { return FinalRadiusNm(0); }},
        {"volume fraction after the ageing", "", [] { return FinalFraction(0); }}},
       AlScTensileAsQuoted},
      {"AlMgSi_age_forming.txt", "AlMgSi_age_forming_load.txt",
       {{"yield strength after 8 h", "MPa", FinalYield},
        {"stress at 2 % strain", "MPa",
         [] { return Column("AlMgSi_age_forming_load_node0.dat", 0, "sig[MPa]", false); }},
        {"final mean radius", "nm", [] { return FinalRadiusNm(0); }},
        {"final volume fraction", "", [] { return FinalFraction(0); }}},
       AlMgSiAgeFormingAsQuoted},
  };
  return examples;
}

// Test names and failure lines show the example by its file name.
void PrintTo(Example const& example, std::ostream* out) { *out << example.file; }

}  // namespace bands

class ExampleBands : public ::testing::TestWithParam<bands::Example> {};

TEST_P(ExampleBands, HeadlineNumbersStayWithinTheBandsItsCommentsState) {
  bands::Example const& example = GetParam();
  std::vector<bands::Band> const stated = bands::Stated(e2e::examplesDir() + example.file);
  // Every headline number has its band in the comments, and every band a check.
  ASSERT_EQ(stated.size(), example.headlines.size());

  ScopedTempDir dir;
  if (!example.strainLoad.empty())
    testsupport::writeFile(example.strainLoad, readFile(e2e::examplesDir() + example.strainLoad));
  auto const result = e2e::runKalinor({"-path", e2e::examplesDir(), "-file", example.file});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (bands::Band const& band : stated) {
    auto const headline = std::find_if(example.headlines.begin(), example.headlines.end(),
                                       [&](bands::Headline const& h) { return h.name == band.name; });
    ASSERT_NE(headline, example.headlines.end()) << "no check for the band of '" << band.name << "'";
    EXPECT_EQ(band.unit, headline->unit) << band.name;
    double const value = headline->value();
    EXPECT_GE(value, band.low) << band.name;
    EXPECT_LE(value, band.high) << band.name;
  }
  example.quoted();

  // README.md names the one example whose first step is not forced: in
  // every other, each node's first step is refused down to
  // smallestTimeStep, then forced through, and logged so.
  std::string const text = readme::Text();
  std::smatch const exception =
      readme::Find(text, R"(Every example but `([^`]+)` \(whose first step[^)]*\) starts so\.)",
                   "first step of the examples");
  ASSERT_FALSE(exception.empty());
  bool const forced = example.file != exception[1].str();
  std::vector<std::string> const console = e2e::splitLines(result.console);
  auto const first = std::find_if(console.begin(), console.end(),
                                  [](std::string const& line) { return line.rfind("Simulation time ", 0) == 0; });
  ASSERT_NE(first, console.end());
  ASSERT_NE(first, console.begin());
  EXPECT_EQ(*(first - 1) == "Time step rejected by node 0", forced) << *(first - 1);
  std::vector<std::string> const log = readLines("log.log");
  int nodes = 0;
  while (fileExists("resultsThermo_" + std::to_string(nodes) + ".dat")) ++nodes;
  ASSERT_GT(nodes, 0);
  for (int node = 0; node < nodes; ++node) {
    std::size_t const warnings =
        e2e::countLines(log, "WARNING: Time step < lowerLimite. Node : " + std::to_string(node));
    EXPECT_EQ(warnings, forced ? 1u : 0u) << "node " << node;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExampleBands, ::testing::ValuesIn(bands::Shipped()),
                         [](::testing::TestParamInfo<bands::Example> const& info) {
                           std::string name = info.param.file.substr(0, info.param.file.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name;
                         });

// A data file added to the examples folder gets its bands and their check.
TEST(Examples, EveryShippedExampleHasItsBandsChecked) {
  std::vector<std::string> shipped;
  for (auto const& entry : std::filesystem::directory_iterator(e2e::examplesDir())) {
    std::string const name = entry.path().filename().string();
    bool const dataFile = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
    bool const strainLoad = name.find("_load.") != std::string::npos;
    if (dataFile && !strainLoad) shipped.push_back(name);
  }
  std::vector<std::string> checked;
  for (bands::Example const& example : bands::Shipped()) checked.push_back(example.file);
  std::sort(shipped.begin(), shipped.end());
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(shipped, checked);
}

}  // namespace
