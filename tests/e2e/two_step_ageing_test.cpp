// Two-step heat treatments through the binary: a hold at a high temperature
// leaves coarse Al3Sc precipitates, then ageing at a lower one nucleates a
// fine second population. The even grid of lin and quad then reaches from
// the fresh nuclei (about 1 nm) to the coarse classes (about 1 um), and the
// whole fresh population lies within its first step, where no reading of the
// density can hold it. Such a re-grid keeps the classes as they stand, so
// that lin and quad follow old; ordinary runs re-grid as before.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

std::string TwoStepData(std::string const& scheme, int target, std::string const& profile) {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 0.2 44.96 5.31e-4 173000\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
         "classManagementType " + scheme + "\n"
         "targetClassNumber " + std::to_string(target) + "\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 100\n"
         "savedistribution distribution 100000\n"
         "notVerbose\nnodes 1\n";
}

struct Outcome {
  int status = -1;
  double number = 0.0;  // m^-3, last row
  std::size_t offGridLines = 0;
  std::string nonFinite;
  std::string outOfRange;
};

Outcome RunTwoStep(std::string const& scheme, int target, std::string const& profile) {
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(TwoStepData(scheme, target, profile));
  Outcome outcome;
  outcome.status = result.exitStatus;
  if (result.exitStatus != 0) return outcome;
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  // t dt T X_Sc X_Al rmean r* fv N Nclass
  if (!rows.empty() && rows.back().size() >= 9) outcome.number = rows.back()[8];
  outcome.offGridLines =
      e2e::countLines(e2e::splitLines(testsupport::readFile("log.log")), "WARNING: Class management");
  outcome.nonFinite = e2e::firstNonFiniteInFolder(".");
  outcome.outOfRange = e2e::firstFractionOutOfRangeInFolder(".");
  return outcome;
}

// Coarse precipitates from 723 to 750 K, a fresh population at 548 to 623 K:
// read on the even grid, every radius shrank some 100 to 200 times in one
// re-grid, which lost up to 97 % of the particles or ended in a NaN solid
// solution. Kept off the grid, lin and quad land within 15 % of old here
// (the 50-class grids); 30 % allows for the scheme's own spread. A second
// step from 773 K, where the first hold dissolves every coarse
// precipitate, and from 700 K, which nucleates too few to matter, are the
// ordinary side: they re-grid throughout, and no line is logged.
TEST(TwoStepAgeing, LinAndQuadFollowOldBesideCoarsePrecipitates) {
  struct Case {
    char const* profile;
    int target;
    bool coarseFirst;
  };
  std::vector<Case> const cases = {
      {"0 723 3e5 723 3.001e5 573 1e6 573", 100, true},
      {"0 723 3e5 723 3.0009e5 623 1e6 623", 100, true},
      {"0 750 3e5 750 3.0009e5 548 1e6 548", 50, true},
      {"0 773 3e5 773 3.0009e5 573 1e6 573", 100, false},
      {"0 700 3e5 700 3.0009e5 573 1e6 573", 100, false},
  };
  for (Case const& c : cases) {
    Outcome const old = RunTwoStep("old", c.target, c.profile);
    ASSERT_EQ(old.status, 0) << c.profile;
    for (char const* scheme : {"lin", "quad"}) {
      SCOPED_TRACE(std::string(scheme) + ", " + c.profile + ", " + std::to_string(c.target) + " classes");
      Outcome const o = RunTwoStep(scheme, c.target, c.profile);
      ASSERT_EQ(o.status, 0);
      EXPECT_EQ(o.nonFinite, "");
      EXPECT_EQ(o.outOfRange, "");
      EXPECT_NEAR(o.number / old.number, 1.0, 0.3);
      // Said once per phase, and only where a re-grid was kept off its grid.
      EXPECT_EQ(o.offGridLines, c.coarseFirst ? 1u : 0u);
    }
  }
}

// The line says which scheme, which phase, the grid, and how far its
// reading would have moved the classes.
TEST(TwoStepAgeing, TheLogSaysWhyTheClassesStayOffTheGrid) {
  ScopedTempDir dir;
  testsupport::ProcessResult const result =
      e2e::runData(TwoStepData("lin", 100, "0 723 3e5 723 3.001e5 573 1e6 573"));
  ASSERT_EQ(result.exitStatus, 0);
  std::string const log = testsupport::readFile("log.log");
  std::size_t const at = log.find("WARNING: Class management lin of Al3Sc: an even grid of 100 classes from ");
  ASSERT_NE(at, std::string::npos) << log;
  std::string const line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("cannot hold its classes (laid on it, their radii would be scaled by 0.00"), std::string::npos)
      << line;
  EXPECT_NE(line.find("); they are kept as they stand, and laid on the grid again once it can hold them."),
            std::string::npos)
      << line;
  // A warning of the log, not of the console.
  EXPECT_EQ(result.console.find("Class management"), std::string::npos);
}

}  // namespace
