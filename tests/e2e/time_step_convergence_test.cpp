// The adaptive time step through temperature ramps: the microstructure at the
// end of a heating-hold-cooling treatment must not depend on the accuracy
// setting of the step, and the step must never collapse to the smallest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::dataPath;
using testsupport::readFile;
using testsupport::ScopedTempDir;

// Columns of resultsThermo_0.dat for elements Sc, Al and one phase.
std::size_t const kMeanRadius = 5;
std::size_t const kNumberDensity = 8;

TEST(TimeStepConvergence, HeatingHoldCoolingEndsAlikeForEveryCriterionSetting) {
  std::string const data = readFile(dataPath("e2e_ramp_convergence.txt"));
  ASSERT_FALSE(data.empty());
  std::vector<double> radii;      // m
  std::vector<double> densities;  // per m3
  for (std::string const setting : {"0.01", "0.003", "0.001"}) {
    SCOPED_TRACE("maxCriterionIncrease " + setting);
    ScopedTempDir dir;
    auto const result = e2e::runData(data + "maxCriterionIncrease " + setting + "\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    // A step forced through at the smallest step is one whose criterion no
    // shorter step could satisfy.
    EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite"), 0u);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], 1200.0);
    radii.push_back(rows.back()[kMeanRadius]);
    densities.push_back(rows.back()[kNumberDensity]);
  }
  // The re-gridding of the classes at every step adds a numerical diffusion
  // that grows with the number of steps; 20 % leaves room for it, while a
  // step control that does not converge gives factors of 2 and more here.
  auto expectAgree = [](std::vector<double> const& values, char const* what) {
    auto const range = std::minmax_element(values.begin(), values.end());
    EXPECT_GT(*range.first, 0.0) << what;
    EXPECT_LE(*range.second, 1.2 * *range.first) << what;
  };
  expectAgree(radii, "mean radius");
  expectAgree(densities, "number density");
}

// A solution treatment above the solvus, held for hours or minutes, then a
// cooling of 300 s and ageing: nothing precipitates during the hold, so
// that its length cannot matter, and the particles nucleate during the
// cooling where the phase first becomes able to. A step that spans the
// cooling at the temperature of the hold nucleates nothing; the next one
// would nucleate at once, at the ageing temperature, far more particles.
TEST(TimeStepConvergence, ACoolingFromASolutionTreatmentNucleatesAlikeWhateverTheHold) {
  struct Case {
    char const* alloy;
    double solutionTemperature;  // K, above the phase's solvus
    double ageingTemperature;    // K
    double converged;            // per m3, maxCriterionIncrease 1e-4 and increaseDT 1.001, a hold of 100 s
  };
  Case const cases[] = {
      // Al-0.3 wt% Sc, solvus near 900 K.
      {"matrix Al 4.04e-10 1.6484e-29 26.98\n"
       "element Sc 0.3 44.96 5.31e-4 173000\n"
       "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n",
       920.0, 600.0, 2.741e23},
      // Al-Mg-Si rods, solvus near 520 K, whose incubation (some hundred
      // seconds at 453 K) starts when the cooling makes them nucleate.
      {"matrix Al 4.05e-10 1.66e-29 26.98\n"
       "element Mg 0.5 24.305 1.49e-5 120500\n"
       "element Si 0.7 28.086 1.38e-5 117600\n"
       "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n",
       600.0, 453.0, 4.631e22},
  };
  for (Case const& c : cases) {
    std::vector<double> densities;  // per m3
    for (double const hold : {100.0, 3000.0, 1e4, 1e5}) {
      std::ostringstream profile;
      profile << "temperatureProfile 0 " << c.solutionTemperature << ' ' << hold << ' ' << c.solutionTemperature
              << ' ' << hold + 300.0 << ' ' << c.ageingTemperature << ' ' << hold + 20300.0 << ' '
              << c.ageingTemperature << '\n';
      SCOPED_TRACE(std::string(c.alloy) + profile.str());
      ScopedTempDir dir;
      auto const result = e2e::runData(std::string(c.alloy) +
                                       "classManagementType old\ntargetClassNumber 100\n" + profile.str() +
                                       "savethermodynamics resultsThermo 999999\n"
                                       "savedistribution distribution 999999\nnodes 1\n");
      ASSERT_EQ(result.exitStatus, 0) << result.console;
      EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite"), 0u);
      std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
      ASSERT_FALSE(rows.empty());
      // The number density of the one phase, before its number of classes.
      densities.push_back(rows.back()[rows.back().size() - 2]);
    }
    // The holds leave the same state; what differs is only where the steps
    // of the cooling fall, a few per cent at the default settings, where
    // stepping over the cooling gives 14 % to 35 % here.
    auto const range = std::minmax_element(densities.begin(), densities.end());
    EXPECT_GT(*range.first, 0.0);
    EXPECT_LE(*range.second, 1.1 * *range.first);
    // The default settings' own error: within 20 % of the converged run.
    for (double const density : densities) {
      EXPECT_LE(density, 1.2 * c.converged);
      EXPECT_GE(density, c.converged / 1.2);
    }
  }
}

// A dormant phase neither nucleates, grows nor dissolves. One without
// particles, which awake would nucleate on the way down (its solvus lies
// below that of Al3Sc), changes neither the steps of a cooling nor what
// Al3Sc does over them.
TEST(TimeStepConvergence, ADormantPhaseWithoutParticlesChangesNeitherTheStepsNorTheResults) {
  std::string const sleeper = "precipitate Sleeper dormant 1.7268e-29 0.12 3326 0.5 sphere homogeneous Sc 1 Al 3\n";
  std::vector<std::vector<double>> rows[2];  // a row per step; without, with the dormant phase
  for (int k = 0; k < 2; ++k) {
    ScopedTempDir dir;
    auto const result = e2e::runData(e2e::alscData("0 920 300 600", k == 0 ? "" : sleeper));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    rows[k] = e2e::numericRows("resultsThermo_0.dat", 3);
  }
  ASSERT_FALSE(rows[0].empty());
  EXPECT_GT(rows[0].back()[8], 0.0);  // Al3Sc nucleated
  ASSERT_EQ(rows[1].size(), rows[0].size());
  // The common columns: time, step, temperature, contents and Al3Sc's. A
  // phase that cannot act changes no operation of the run, and so not one
  // digit of them.
  for (std::size_t r = 0; r < rows[0].size(); ++r) {
    ASSERT_EQ(rows[0][r].size(), 10u);
    ASSERT_EQ(rows[1][r].size(), 15u);
    for (std::size_t j = 0; j < rows[0][r].size(); ++j) {
      ASSERT_EQ(rows[1][r][j], rows[0][r][j]) << "row " << r << ", column " << j;
    }
  }
}

// However few, a phase's first particles do not end the rule by which a
// ramp follows its nucleation: neither the solid solution (criterion
// solContent) nor, under the default criterion, the critical radius sees
// particles too few to change a content, and the nucleation that follows
// them would run through the cooling at steps that only grow. VC in
// ferrite cooled, heated and cooled again (the second cooling nucleates
// what the heating dissolved), without particles to start with and with
// 1e6, 1e10 or 1e12 per m3 of 20 nm: the first two hold no solute to speak
// of and end where the run without them ends.
TEST(TimeStepConvergence, AFewParticlesDoNotEndTheNucleationRuleOfARamp) {
  struct Case {
    char const* number;  // per m3 of 20 nm at the start; empty: none
    double converged;    // per m3, maxCriterionIncrease 1e-5 and increaseDT 1.001
  };
  Case const cases[] = {{"", 5.687e12}, {"1e6", 5.687e12}, {"1e10", 5.710e12}, {"1e12", 8.013e12}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string("initial particles: ") + (*c.number ? c.number : "none"));
    ScopedTempDir dir;
    std::string data =
        "matrix Fe 2.87e-10 1.18e-29 55.845\n"
        "element V 0.1 50.94 3.05e-4 239000\n"
        "element C 0.03 12.011 2e-6 84000\n"
        "precipitate VC 1.08e-29 0.4 9500 4.45 sphere heterogeneous 0.3 1e24 V 1 C 1\n"
        "temperatureProfile 0 972 200 864 720 906 1750 856\n"
        "criterion solContent\nunstationnaryNucleation\n"
        "classManagementType old\ntargetClassNumber 100\n"
        "savethermodynamics resultsThermo 999999\nsavedistribution distribution 999999\nnodes 1\n";
    if (*c.number) {
      testsupport::writeFile("vc.txt", std::string("radii 2e-8\nnumbers ") + c.number + "\nend\n");
      data += "initialDistrib VC vc.txt\n";
    }
    auto const result = e2e::runData(data);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    double const density = rows.back()[rows.back().size() - 2];
    // The default settings' own error, 10 % here; the rule that judged only
    // a phase without particles ended at 0.21 times the converged figure
    // with 1e6 or 1e10 per m3, and at 0.78 without.
    EXPECT_LE(density, 1.2 * c.converged);
    EXPECT_GE(density, c.converged / 1.2);
  }
}

// A phase whose critical radius lies below minDissolutionLimit nucleates
// inside the damping band, 1e-10 to 2e-10 m: Mg5Si6 of little Mg at 453 K
// (R* 8.4e-11 m, nuclei of 1.54e-10 m). Its nuclei grow out of the band
// and hold the solute, whatever the steps; damping them at every step
// halved them at each, and the phase nucleated, vanished and nucleated
// again for good, at fewer steps as at more.
TEST(TimeStepConvergence, NucleiBornInTheDampingBandGrowOutOfItWhateverTheSteps) {
  double const converged = 5.88e25;  // per m3 at 30 s: maxCriterionIncrease 1e-4
  for (std::string const setting : {"0.01", "0.001"}) {
    SCOPED_TRACE("maxCriterionIncrease " + setting);
    ScopedTempDir dir;
    auto const result = e2e::runData(
        "matrix Al 4.04e-10 1.6484e-29 26.98\n"
        "element Mg 0.5 24.305 1.49e-4 120500\n"
        "element Si 0.5 28.086 1.38e-4 117600\n"
        "precipitate Mg5Si6 1.9e-29 0.1 15000 0 sphere homogeneous Mg 0.05 Si 6\n"
        "classManagementType quad\ntargetClassNumber 100\n"
        "temperatureProfile 0 453 30 453\nmaxCriterionIncrease " + setting + "\n"
        "savethermodynamics resultsThermo 999999\nsavedistribution distribution 999999\nnodes 1\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.back().size(), 11u);
    EXPECT_EQ(rows.back()[0], 30.0);
    // Near the equilibrium fraction, 0.0056: the Si is in the particles.
    EXPECT_GT(rows.back()[8], 0.005);
    EXPECT_LE(rows.back()[9], 1.2 * converged);
    EXPECT_GE(rows.back()[9], converged / 1.2);
  }
}

}  // namespace
