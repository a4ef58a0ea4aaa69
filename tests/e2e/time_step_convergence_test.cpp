// The adaptive time step through temperature ramps: the microstructure at the
// end of a heating-hold-cooling treatment must not depend on the accuracy
// setting of the step, and the step must never collapse to the smallest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/readme_quotes.h"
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
// The runs are those that README.md's section on nucleation while the
// temperature changes gives, read from it with its figures: the range of
// the number densities over the holds at the defaults, how far apart they
// lie, and their ratios to the run held the shortest at the tight setting
// it quotes. That tight run takes some 10 s in Release for Al-Sc, which
// the sanitizers leave out, and a minute for Al-Mg-Si, which the suite
// leaves out, as README.md says: their ratios are then taken to its
// figure.
TEST(TimeStepConvergence, ACoolingFromASolutionTreatmentNucleatesAlikeWhateverTheHold) {
  std::string const text = readme::Text();
  std::smatch const scandium = readme::Find(
      text,
      R"(Al-0\.3 wt% Sc \(the `matrix` and `precipitate` lines of `AlSc_isothermal\.txt`, `(element [^`]+)`, )"
      R"(`(classManagementType [^`]+)`, `(targetClassNumber [^`]+)`\) held ((?:[0-9e]+ s(?:, | or )?)+) at )",
      "Al-Sc run of the section on nucleation while the temperature changes");
  std::smatch const magnesium =
      readme::Find(text,
                   R"(An Al-Mg-Si alloy of rods \(the `matrix`, `element` and `precipitate` lines of )"
                   R"(`AlMgSi_age_forming\.txt`, the same class lines\) held so at )",
                   "Al-Mg-Si run of the section on nucleation while the temperature changes");
  ASSERT_FALSE(scandium.empty() || magnesium.empty());
  std::vector<double> holds;  // s
  std::string const listed = scandium[4].str();
  std::regex const hold("([0-9e]+) s");
  for (std::sregex_iterator it(listed.begin(), listed.end(), hold), none; it != none; ++it) {
    holds.push_back(std::atof((*it)[1].str().c_str()));
  }
  ASSERT_EQ(holds.size(), 4u) << listed;
  std::string const classes = scandium[2].str() + "\n" + scandium[3].str() + "\n";
  // The run of each alloy, from the hold temperature on.
  std::regex const run(
      R"(^([0-9]+) K, cooled to ([0-9]+) K in ([0-9]+) s and aged there for ([0-9e]+) s ends at the defaults at )"
      R"(([0-9.]+e[0-9]+) to ([0-9.]+e[0-9]+) m\^-3, the highest ([0-9.]+) % above the lowest; held ([0-9]+) s, it )"
      R"(ends at ([0-9.]+e[0-9]+) at `(maxCriterionIncrease [^`]+)` with `(increaseDT [^`]+)`, and the defaults at )"
      R"(([0-9.]+) to ([0-9.]+) times that\.)");
  struct Case {
    std::string alloy;
    std::string lines;                // but the profile
    std::vector<std::string> quoted;  // the run's sentence and its figures
    bool tightRerun;                  // in Release
  };
  std::vector<Case> cases;
  for (std::smatch const* found : {&scandium, &magnesium}) {
    std::string const rest = found->suffix().str();
    std::smatch quoted;
    ASSERT_TRUE(std::regex_search(rest, quoted, run)) << rest.substr(0, 300);
    bool const isScandium = found == &scandium;
    std::string lines;
    for (std::string const& line :
         testsupport::readLines(e2e::examplesDir() + (isScandium ? "AlSc_isothermal.txt" : "AlMgSi_age_forming.txt"))) {
      std::string const keyword = line.substr(0, line.find(' '));
      if (keyword == "matrix" || keyword == "precipitate" || (!isScandium && keyword == "element")) lines += line + "\n";
    }
    if (isScandium) lines += scandium[1].str() + "\n";
    cases.push_back({isScandium ? "Al-Sc" : "Al-Mg-Si", lines + classes,
                     std::vector<std::string>(quoted.begin(), quoted.end()), isScandium});
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.alloy);
    std::vector<std::string> const& q = c.quoted;
    double const solution = std::atof(q[1].c_str());  // K
    double const ageing = std::atof(q[2].c_str());    // K
    double const cooling = std::atof(q[3].c_str());   // s
    double const aged = std::atof(q[4].c_str());      // s
    auto runFor = [&](double hold, std::string const& settings) {
      std::ostringstream profile;
      profile << "temperatureProfile 0 " << solution << ' ' << hold << ' ' << solution << ' ' << hold + cooling
              << ' ' << ageing << ' ' << hold + cooling + aged << ' ' << ageing << '\n';
      SCOPED_TRACE(profile.str() + settings);
      ScopedTempDir dir;
      auto const result = e2e::runData(c.lines + profile.str() + settings +
                                       "savethermodynamics resultsThermo 999999\n"
                                       "savedistribution distribution 999999\nnodes 1\n");
      EXPECT_EQ(result.exitStatus, 0) << result.console;
      EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite"), 0u);
      std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
      // The number density of the one phase, before its number of classes.
      return rows.empty() ? 0.0 : rows.back()[rows.back().size() - 2];
    };
    std::vector<double> densities;  // per m3
    for (double const hold : holds) densities.push_back(runFor(hold, ""));
    // The holds leave the same state; what differs is only where the steps
    // of the cooling fall, a few per cent at the default settings, where
    // stepping over the cooling gives 14 % to 35 % here.
    auto const range = std::minmax_element(densities.begin(), densities.end());
    EXPECT_GT(*range.first, 0.0);
    EXPECT_LE(*range.second, 1.1 * *range.first);
    readme::ExpectRange(densities, q[5], q[6], "number densities at the defaults");
    readme::ExpectPercent(*range.second / *range.first - 1.0, q[7], "the highest above the lowest");
    double tight = std::atof(q[9].c_str());  // per m3
    if (c.tightRerun && !testsupport::kSanitized) {
      tight = runFor(std::atof(q[8].c_str()), q[10] + "\n" + q[11] + "\n");
      readme::ExpectPrinted(tight, q[9], "number density at " + q[10]);
    }
    std::vector<double> ratios;
    for (double const density : densities) {
      // The default settings' own error: within 20 % of the tight run.
      EXPECT_LE(density, 1.2 * tight);
      EXPECT_GE(density, tight / 1.2);
      ratios.push_back(density / tight);
    }
    readme::ExpectRange(ratios, q[12], q[13], "the defaults against " + q[10]);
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
// of and end where the run without them ends. The runs, their figures at
// the defaults and at the tight setting, and the range of their ratios are
// read from README.md; the tight runs take some two minutes each in
// Release, and the suite leaves them out, as README.md says: the ratios
// are taken to its figures.
TEST(TimeStepConvergence, AFewParticlesDoNotEndTheNucleationRuleOfARamp) {
  std::string const text = readme::Text();
  std::smatch const quoted = readme::Find(
      text,
      R"(VC in ferrite \(((?:`[^`]+`(?:, )?)+)\) cooled from [^(]*\((`temperatureProfile [^`]+`)\) ends at the )"
      R"(defaults at ([0-9.]+e[0-9]+) m\^-3, against ([0-9.]+e[0-9]+) at `maxCriterionIncrease [^`]+` with )"
      R"(`increaseDT [^`]+`\. Loaded at the start with particles of [0-9]+ nm \(`initialDistrib VC vc\.txt`, the )"
      R"(file vc\.txt holding the three lines `(radii [^`]+)`, `numbers N` and `end`, N particles per m3\), it ends )"
      R"(at the defaults, and at [^,]+ with `increaseDT [^`]+`, at ([^.]*(?:\.[0-9][^.]*)*)\. Each run at the )"
      R"(defaults thus ends at ([0-9.]+) to ([0-9.]+) times the same run at )",
      "VC run of the section on nucleation while the temperature changes");
  ASSERT_FALSE(quoted.empty());
  std::string data;
  for (std::string const& line : readme::Quoted(quoted[1].str() + quoted[2].str())) data += line + "\n";
  data += "savethermodynamics resultsThermo 999999\nsavedistribution distribution 999999\nnodes 1\n";
  struct Case {
    std::string number;    // per m3 of 20 nm at the start; empty: none
    std::string defaults;  // per m3, as printed
    std::string tight;     // per m3, as printed: maxCriterionIncrease 1e-5 and increaseDT 1.001
  };
  std::vector<Case> cases = {{"", quoted[3].str(), quoted[4].str()}};
  std::string const loads = quoted[6].str();
  std::regex const load(R"(([0-9.]+e[0-9]+) and ([0-9.]+e[0-9]+) with ([0-9e]+))");
  for (std::sregex_iterator it(loads.begin(), loads.end(), load), none; it != none; ++it) {
    cases.push_back({(*it)[3].str(), (*it)[1].str(), (*it)[2].str()});
  }
  ASSERT_EQ(cases.size(), 4u) << loads;
  std::vector<double> ratios;
  for (Case const& c : cases) {
    SCOPED_TRACE("initial particles: " + (c.number.empty() ? std::string("none") : c.number));
    ScopedTempDir dir;
    std::string run = data;
    if (!c.number.empty()) {
      testsupport::writeFile("vc.txt", quoted[5].str() + "\nnumbers " + c.number + "\nend\n");
      run += "initialDistrib VC vc.txt\n";
    }
    auto const result = e2e::runData(run);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    double const density = rows.back()[rows.back().size() - 2];
    readme::ExpectPrinted(density, c.defaults, "number density at the defaults");
    double const tight = std::atof(c.tight.c_str());
    // The default settings' own error, 10 % here; the rule that judged only
    // a phase without particles ended at 0.21 times the figure at 1e-5 with
    // 1e6 or 1e10 per m3, and at 0.78 without.
    EXPECT_LE(density, 1.2 * tight);
    EXPECT_GE(density, tight / 1.2);
    ratios.push_back(density / tight);
  }
  readme::ExpectRange(ratios, quoted[7].str(), quoted[8].str(), "the defaults against 1e-5");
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
