// Data that cannot run is refused before the first result file is opened:
// the result files that an earlier run left in the folder stay as they were,
// byte for byte, whatever the refused data file would have written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

// Al-0.5Mg-0.7Si (wt%) with a frozen population of beta'' needles, strength
// model 1 and a strain loading that spans the profile; the hardening lines
// come with each case.
std::string Needles(std::string const& mechanics, std::string const& strengthModel = "1") {
  // Builds the data text in input order: the strengthModel argument fills the mechanicModel line,
  // and the mechanics text goes at the very end, so each case adds its grain size and hardening
  // lines after the strain loading. The profile holds 453 K from 0 to 100 s.
  return "matrix Al 4.05e-10 1.66e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-5 120500\n"
         "element Si 0.7 28.086 1.38e-5 117600\n"
         "precipitate BetaDP dormant 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
         "initialDistrib BetaDP rods.txt\n"
         "temperatureProfile 0 453 100 453\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "mechanicModel " +
         strengthModel +
         "\n"
         "SSconstant Mg MPa_Wpct 29\n"
         "young 300 7e10\n"
         "poisson 300 0.33\n"
         "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
         "dislocations 1e12 0.3 0.5\n"
         "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n"
         "strainLoad load .txt\n" +
         mechanics;
}

// Accepted grain size. Its third value, 20, is the one the law-11 case below sets to 0 to get the
// grain-boundary singularity refusal.
std::string const grain = "grainSize 2e-5 2 20 0.1\n";
// Hardening lines for laws 11, 14 and 16. Each line must match what the refusal under test
// expects.
std::string const law11 = "hardeningModel 11\nparametersForHardening 2e8 10 0 1e-7\n";
std::string const law14 = "hardeningModel 14\nparametersForHardening 2e8 10 30 1 1\n";
std::string const law16 = "hardeningModel 16\nparametersForHardening 2e8 10 30 0 1.9e-7 1 0 0 0\n";
// Must be the exact precipitateConstants line that Needles writes, because e2e::replaced finds it
// by its text. If one of the two changes without the other, NoLoopsAtNeedles stops changing
// anything.
std::string const needles = "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n";
// The needles with a loop saturation of 0.
std::string NoLoopsAtNeedles(std::string const& mechanics) {
  // Only the 5 after "0.3 0" becomes 0. Every other value keeps the accepted fixture, so the
  // refusal can come only from that value.
  return e2e::replaced(Needles(mechanics), needles,
                       "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 0 1 0\n");
}

// Al-0.2 wt% Sc spheres with strength model 6.
std::string const sphereSection =
    "mechanicModel 6\nSSconstant Sc MPa_Wpct 20\ngrainSize 5e-5 0 10 4e4\nyoung 300 7e10\npoisson 300 0.33\n"
    "dislocations 1e12 0.3 0.5\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
    "precipitateConstants Al3Sc 2e-9 triangular 1.7e11 0.25 0 10 1 0\n";

// Files of an earlier run, under every name the refused runs would write.
std::vector<std::string> const earlierResults = {"resultsThermo_0.dat",         "resultsThermo_1.dat",
                                                 "distributionBetaDP_0.dat",    "distributionAl3Sc_0.dat",
                                                 "distributionAl3Sc_1.dat",     "resultsThermoMechanic_0.dat",
                                                 "resultsThermoMechanic_1.dat", "load_node0.dat"};

// One refusal: name labels the failure through SCOPED_TRACE, data is the full data text, and
// message is the fatal text the run must report.
struct Case {
  std::string name;
  std::string data;
  std::string message;
};

// For each case, sets up the input files and the earlier results, expects the run to stop with the
// case's message, then checks that every earlier result is unchanged.
void ExpectRefusedBeforeAnyResult(std::vector<Case> const& cases) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh ScopedTempDir per case. It is declared before any write and lives until the checks
    // end, so no case sees another's files.
    ScopedTempDir dir;
    // The inputs the data can name. rods.txt is read by initialDistrib and load.txt by strainLoad.
    // dist.txt has a single non-empty line, which the one-line distribution case needs.
    writeFile("rods.txt", "radius 1e-9\nnumber 5e21\nend\n");
    writeFile("load.txt", "time eps\n0 0\n50 0.005\n100 0.01\n");
    writeFile("dist.txt", "x 1\n");
    // Each file's content includes its own name, so a swap between two result files would also
    // fail the comparison.
    for (std::string const& name : earlierResults) writeFile(name, "earlier run: " + name + "\n");
    e2e::ExpectFatal(e2e::runData(c.data), c.message);
    // Compares the whole file, so a truncation, an added header or an appended row all fail.
    for (std::string const& name : earlierResults)
      EXPECT_EQ(readFile(name), "earlier run: " + name + "\n") << name;
  }
}

// Control for the refusals. If the fixture itself could not run, every refusal test would pass for
// the wrong reason.
TEST(SetUpChecks, AcceptedNeedlesFixtureRunsAndWritesItsResults) {
  // The fixture of the refusals below is sound: with its grain size and
  // loop saturations it runs and replaces the earlier results.
  ScopedTempDir dir;
  writeFile("rods.txt", "radius 1e-9\nnumber 5e21\nend\n");
  writeFile("load.txt", "time eps\n0 0\n50 0.005\n100 0.01\n");
  // Written before the run so the test can show that a run that is not refused replaces it.
  writeFile("load_node0.dat", "earlier run\n");
  testsupport::ProcessResult const result = e2e::runData(Needles(grain + law14));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  // Three rows, one for each point of load.txt (0, 50 and 100 s). The earlier single line must be
  // gone.
  EXPECT_EQ(e2e::numericRows("load_node0.dat", 1).size(), 3u);
}

// Each hardening law's preconditions (grain size, nonzero loop saturations, a single phase, the
// matching strength model) are checked before any result file is opened.
TEST(SetUpChecks, HardeningLawNeedsAreRefusedBeforeTheRun) {
  ExpectRefusedBeforeAnyResult({
      {"law 11 without grain size", Needles(law11), "Grainsize must be loaded for model 11,12 and 15"},
      {"law 16 without grain size", Needles(law16), "Grainsize must be loaded for model 16"},
      {"law 11 without grain-boundary loop saturation", Needles("grainSize 2e-5 2 0 0.1\n" + law11),
       "If 'nG_star=0' or 'grainSize=0' model 11 have singularities"},
      {"law 13 without loop saturation at the needles",
       NoLoopsAtNeedles("hardeningModel 13\nparametersForHardening 2e8 10 30 1 1\n"),
       "If 'nPPT_star=0' model 13 have singularities"},
      {"law 14 strongly coupled without loop saturation at the needles",
       NoLoopsAtNeedles(law14 + "couplingHardening strong\n"), "If 'nPPT_star=0' model 14 have singularities"},
      {"law 14 uncoupled with two phases",
       e2e::replaced(Needles(law14 + "precipitate BetaP 1.9e-29 0.2 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
                                     "precipitateConstants BetaP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n"),
                     "initialDistrib BetaDP rods.txt", "initialDistrib BetaDP rods.txt BetaP rods.txt"),
       "Physical model not adapted when number of preciptiates > 1."},
      {"law 16 with distance_SS", Needles(grain + law16),
       "distance_SS for SS reversibility is not implemented"},
      {"law 12 with strength model 2",
       Needles(grain + "hardeningModel 12\nparametersForHardening 2e8 10 0 1e-7\n", "2"),
       "If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable: "
       "'hardeningModel 12' "
       "needs 'mechanicModel 1' (rods), and the data file gives 'mechanicModel 2'"},
  });
}

// Values that parse but sit at the edge of double range. The loop bound in the message is 2e-5 m /
// 2.86e-10 m = 69930.07..., printed as 69930.1.
TEST(SetUpChecks, ValuesWithoutAFiniteOrPhysicalHardeningAreRefused) {
  // A grain of 1e-308 m or 1e308 loops at its boundaries would give an
  // infinite back stress X_G in every row of the hardening curves.
  std::string const bound =
      "Incorrect value for grainSize (must be numbers of grain-boundary loops within +-69930.1, "
      "the grain size over the Burgers vector)";
  // The grain-size cases change one value of the accepted grain line at a time, keeping law 14.
  // The two parametersForHardening cases use laws 4 and 9 and report the parameter's position and
  // its bad value.
  ExpectRefusedBeforeAnyResult({
      {"grain of 1e-308 m", Needles("grainSize 1e-308 2 20 0.1\n" + law14),
       "Incorrect value for grainSize (must be grain size >= the Burgers vector of 'cristalloConstant', "
       "2.86e-10 m)"},
      {"1e308 loops at the start", Needles("grainSize 2e-5 1e308 20 0.1\n" + law14), bound},
      {"saturation of -1e308 loops", Needles("grainSize 2e-5 2 -1e308 0.1\n" + law14), bound},
      {"Hall-Petch stress beyond any double", Needles("grainSize 2e-5 2 20 1e307\n" + law14),
       "Incorrect value for grainSize (must be a Hall-Petch coefficient whose stress k / sqrt(d) is finite)"},
      {"negative Voce rate", Needles("hardeningModel 4\nparametersForHardening 6e7 -15\n"),
       "Incorrect value for parametersForHardening (must be the Voce rate bV >=0, parameter 2 of hardening "
       "model 4, "
       "is -15)"},
      {"negative storage of the dislocation law",
       Needles(grain + "hardeningModel 9\nparametersForHardening -2e8 10\n"),
       "Incorrect value for parametersForHardening (must be the storage k1 >=0, parameter 1 of hardening model "
       "9, is "
       "-2e8)"},
  });
}

// Refusals that come from the node layout, from reading an initial distribution, and from matching
// strength models to phase shapes. The data are built with e2e::alscData rather than Needles.
TEST(SetUpChecks, NodeAndDistributionRefusalsComeBeforeAnyResult) {
  // Two nodes for the case where only node 1's nodeProperty turns Al3Sc into rods. Node 0 keeps
  // spheres, so the refusal must come from checking every node's phase.
  std::string const twoNodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1 0 0 1\n";
  // The plate-model case swaps only the mechanicModel line of sphereSection, so the shape mismatch
  // is the only error in its data.
  ExpectRefusedBeforeAnyResult({
      {"nodeProperty with one node",
       e2e::alscData("0 623 100 623", sphereSection + "nodeProperty 0 0 noPrecipitation\n"),
       "With 1node you cannot have node property!"},
      {"initial distribution of one line", e2e::alscData("0 623 100 623", "initialDistrib Al3Sc dist.txt\n"),
       "File dist.txt holds no size distribution: it needs a radius line, a number line and a line after them, "
       "and "
       "has 1 non-empty line"},
      // Node 0 is sound; the strength model refuses only node 1's phase,
      // which its node property turned into rods.
      {"second node's phase refused by the strength model",
       e2e::alscData(
           "0 623 100 623",
           sphereSection +
               "nodeProperty 1 1 precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 rod 10 homogeneous Sc 1 Al 3\n",
           twoNodes),
       "Mechanical model VeskModel for spheres is just implemented for spheres: 'mechanicModel 6' takes "
       "'sphere' "
       "phases, and precipitate Al3Sc is a 'rod' (a 'rod' takes 'mechanicModel' 1, 2, 3 or 4)"},
      {"plate model on spheres",
       e2e::alscData("0 623 100 623", e2e::replaced(sphereSection, "mechanicModel 6", "mechanicModel 0")),
       "Mechanical model Vesk is just implemented for plates: 'mechanicModel 0' takes 'cylinderFunction' "
       "plates, and "
       "precipitate Al3Sc is a 'sphere' (a sphere takes 'mechanicModel 6')"},
  });
}

}  // namespace
