// Inside a step: an interface equation without a root ends the run naming
// the node, the time and the phase, after the step was retried shorter; a
// class too small for any interface composition dissolves instead; and
// holds so cold that diffusion is frozen run to their end with nothing
// moving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

// A Mg-Si rod phase whose atomic volume (1.9e-27 m3, a hundred times the
// matrix's) puts the root of its two-element interface equation outside
// the bracket the growth solves on, started from three classes of 1, 2 and
// 3 nm.
std::string const rodData =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Mg 0.5 24.305 1.49e-5 120000\n"
    "element Si 0.5 28.086 1.38e-5 117600\n"
    "precipitate P2 1.9e-27 0.1 15000 0 rod 5 homogeneous Mg 1 Si 1\n"
    "temperatureProfile 0 453 1e5 453\n"
    "initialDistrib P2 start.dat\n"
    "savethermodynamics resultsThermo 1\n"
    "savedistribution distribution 100\n"
    "nodes 1\n";
std::string const rodClasses = "R 1e-9 2e-9 3e-9\nt 1e20 1e20 1e20\nt 0\n";

// A run that ended well: status 0, the marker file, only finite results,
// and a last row of node 0 at the end of the profile; rows are its rows.
void ExpectRunToTheEnd(testsupport::ProcessResult const& result, double end,
                       std::vector<std::vector<double>>& rows) {
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(testsupport::fileExists("computation.end"));
  EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back()[0], end);
}

TEST(StepFailures, AGrowthWithoutARootNamesTheNodeTheTimeAndThePhase) {
  std::string const hint =
      " in the growth of P2; check the atomic volumes of the matrix and precipitate lines (m3 per atom) and the "
      "units of the element and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2";
  struct Case {
    std::string algorithm;  // nonLinearAlgorithm line, empty for the default
    std::string failure;    // the root finder's own text
  };
  // The Newton solver falls back on Brent's method, which finds no sign
  // change either; the constrained one cannot bring its step inside.
  std::vector<Case> const cases = {
      {"", "Brent Sphere2elem: invalid bounds f"},
      {"nonLinearAlgorithm NR\n", "Brent Sphere2elem: invalid bounds f"},
      {"nonLinearAlgorithm CNR\n", "Huge relaxation in constrained NR->we strop algorithm"},
      {"nonLinearAlgorithm brent\n", "Brent Sphere2elem: invalid bounds f"},
      {"nonLinearAlgorithm dicho\n", "Dicho Sphere2elem: invalid bounds f"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.algorithm);
    ScopedTempDir dir;
    testsupport::writeFile("start.dat", rodClasses);
    testsupport::ProcessResult const result = e2e::runData(rodData + c.algorithm);
    e2e::ExpectFatal(result, "Node 0 at time 0 s: " + c.failure + hint);
    // Like any trial that fails, the first step was refused and retried
    // shorter until it fell below smallestTimeStep.
    EXPECT_GE(e2e::countLines(e2e::splitLines(result.console), "Time step rejected by node 0"), 2u);
    // Only the initial row was written, and it is finite.
    EXPECT_EQ(e2e::numericRows("resultsThermo_0.dat", 3).size(), 1u);
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  }
}

// Aspect-ratio laws that hold at the radii of nuclei and turn to 0, below
// it or to a pole at a radius that the classes reach: the step that would
// carry the mean radius there is retried shorter, and then the run ends
// naming the law and the phase. Taken as they come, such steps would carry
// the run to a solid solution that is no number, or to a phase that
// vanishes with its volume fraction at -0.
TEST(StepFailures, AnAspectRatioLawThatFailsAtAReachedRadiusNamesTheLawAndThePhase) {
  struct Case {
    std::string law;
    std::string profile;
    std::string word;   // the shape word named
    std::string ratio;  // the aspect ratio that the law gives there
    double radius;      // m, the least mean radius at which the law fails
  };
  // cylinderFunction: 2 below 2 nm, 2 c3 R + c4 above; RodFunction:
  // 4 / (1 - 1e9 R), whose pole lies at 1 nm.
  std::vector<Case> const cases = {
      {"cylinderFunction 2 0 2 0 0 0 2e-9", "0 573 1e5 573", "cylinderFunction", "0", 2e-9},
      {"cylinderFunction 2 0 2 0 -1 0 2e-9", "0 573 1e5 573", "cylinderFunction", "-1", 2e-9},
      {"RodFunction 1e9 4", "0 623 1e5 623", "RodFunction", "inf", 1e-9},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.law);
    ScopedTempDir dir;
    testsupport::ProcessResult const result =
        e2e::runData(e2e::replaced(e2e::alscData(c.profile, ""), "sphere", c.law));
    std::vector<std::string> const log = readLines("log.log");
    ASSERT_FALSE(log.empty()) << result.console;
    std::string const fatal = "FATAL ERROR: ";
    std::string const message = log.back().compare(0, fatal.size(), fatal) == 0 ? log.back().substr(fatal.size()) : "";
    e2e::ExpectFatal(result, message);
    std::string const named = " s: the aspect-ratio law " + c.word + " of Al3Sc gives the aspect ratio " + c.ratio +
                              " at the mean radius ";
    std::string const hint =
        " m, which its classes reach; an aspect ratio must be finite and > 0 (> 2/3 for a rod): check the "
        "coefficients of the law in "
        "the precipitate line";
    EXPECT_EQ(message.compare(0, 15, "Node 0 at time "), 0) << message;
    EXPECT_NE(message.find(named), std::string::npos) << message;
    EXPECT_TRUE(message.size() >= hint.size() &&
                message.compare(message.size() - hint.size(), hint.size(), hint) == 0)
        << message;
    EXPECT_GE(e2e::countLines(e2e::splitLines(result.console), "Time step rejected by node 0"), 2u);
    // The rows before are written, all finite.
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    EXPECT_GT(rows.size(), 1u);
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    // The radius named: where the law fails, which the steps retried
    // shorter reach by a hair, and the mean radius (column 5) of the last
    // row, written a step below smallestTimeStep before. Such a step moves
    // the mean radius by some 1e-12 of itself; 1e-6 is ample, and far below
    // the 3e-3 past the law that a step of 100 s carries it.
    std::size_t const at = message.find(named);
    ASSERT_NE(at, std::string::npos);
    double const radius = std::strtod(message.c_str() + at + named.size(), nullptr);
    EXPECT_NEAR(radius, c.radius, 1e-6 * c.radius) << message;
    ASSERT_FALSE(rows.empty());
    ASSERT_GE(rows.back().size(), 6u);
    EXPECT_NEAR(rows.back()[5], radius, 1e-6 * c.radius) << message;
  }
}

// The law of the first case above, the hold ending at 1449 s, before the
// mean radius reaches 2 nm (at some 1449.57 s). The last steps, cut onto
// the end of the profile, would carry it past 2 nm from 1331 s (to 2.006
// nm) and again from 1390 s: each is retried shorter, and the shorter
// steps keep it below, so that the run ends with every row below 2 nm, its
// law holding. Taken as they were, those steps would write a mean radius
// at which the law gives no aspect ratio; ended at once, the run would end
// where shorter steps do not fail.
TEST(StepFailures, AStepThatWouldCarryTheMeanRadiusPastTheLawIsRetriedShorter) {
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(
      e2e::replaced(e2e::alscData("0 573 1449 573", ""), "sphere", "cylinderFunction 2 0 2 0 0 0 2e-9"));
  std::vector<std::vector<double>> rows;
  ASSERT_NO_FATAL_FAILURE(ExpectRunToTheEnd(result, 1449.0, rows));
  ASSERT_GT(rows.size(), 10u);
  // Columns t dt T X_Sc X_Al rmean: the last row within a few thousandths
  // of 2 nm, none at it or past it.
  for (std::vector<double> const& row : rows) {
    ASSERT_GE(row.size(), 6u);
    EXPECT_LT(row[5], 2e-9) << "t = " << row[0];
  }
  EXPECT_GT(rows.back()[5], 1.99e-9);
}

// A state of a hold of Al-0.5Mg-0.3Si at 470 K under quad with a profile
// point every 0.01 s, restarted from: beside a class of 6.6 nm, one that a
// re-grid moved to 9.6e-13 m, so small that its Gibbs-Thomson product
// exceeds that of the contents of beta'' itself. No interface composition
// has both contents below the phase's, so that the interface equation has
// no root for it ("Brent Sphere2elem: invalid bounds f" were it solved):
// the class dissolves in the first step, under either re-grid, with short
// steps or long ones, and the run goes on.
TEST(StepFailures, AClassTooSmallForAnInterfaceCompositionDissolves) {
  std::string const classes =
      "R 9.6063970746420952e-13 6.5965797135689007e-09\n"
      "t 13368.343813988624 6684.1719069891187\nt 0\n";
  std::ostringstream everyHundredth;
  everyHundredth << "0 470";
  for (int i = 1; i <= 20; ++i) everyHundredth << ' ' << 0.01 * i << " 470";
  for (char const* management : {"quad", "lin"}) {
    for (std::string const& profile : {everyHundredth.str(), std::string("0 470 0.2 470")}) {
      SCOPED_TRACE(std::string(management) + ", " + profile);
      ScopedTempDir dir;
      testsupport::writeFile("start.dat", classes);
      testsupport::ProcessResult const result = e2e::runData(
          "matrix Al 4.05e-10 1.66e-29 26.98\n"
          "element Mg 0.5 24.305 1.49e-5 120500\n"
          "element Si 0.3 28.086 1.38e-5 117600\n"
          "precipitate BetaDP 1.814e-29 0.065 4033 3.3 rod 10 homogeneous Mg 1 Si 1\n"
          "classManagementType " + std::string(management) + "\n"
          "maxCriterionIncrease 0.001\n"
          "temperatureProfile " + profile + "\n"
          "initialDistrib BetaDP start.dat\n"
          "savethermodynamics resultsThermo 1\n"
          "savedistribution distribution 1\n"
          "nodes 1\n");
      std::vector<std::vector<double>> rows;
      ASSERT_NO_FATAL_FAILURE(ExpectRunToTheEnd(result, 0.2, rows));
      // Radii of the block after the first step (the first word is R* or,
      // with fewer than two classes, the time): the 6.6 nm class is left,
      // nothing below the dissolution radius of 1e-10 m.
      std::vector<std::string> const lines = readLines("distributionBetaDP_0.dat");
      ASSERT_GE(lines.size(), 9u);
      std::vector<std::string> const radii = e2e::tokens(lines[6]);
      ASSERT_GE(radii.size(), 2u);
      bool sixNanometres = false;
      for (std::size_t i = 1; i < radii.size(); ++i) {
        double const R = std::stod(radii[i]);
        EXPECT_GE(R, 1e-10);
        sixNanometres = sixNanometres || std::fabs(R - 6.6e-9) < 0.1e-9;
      }
      EXPECT_TRUE(sixNanometres) << lines[6];
    }
  }
}

// At these temperatures the diffusion coefficient of Sc (Q = 164 kJ/mol)
// is 1e-300 m2/s or less, down to an underflow to 0: within the hold no
// atom moves and no precipitate forms; nor at 40 K, where it is some
// 3e-218 m2/s. Below some 10.7 K the solubility product of Al3Sc is so
// small that the supersaturation overflows and the nucleation barrier is 0:
// ramps across that temperature run as the holds do, no step forced
// through at the smallest.
TEST(StepFailures, ColdHoldsFinishWithNothingMoving) {
  struct Case {
    std::string profile;
    bool hold;  // the whole profile at one temperature
  };
  std::vector<Case> const cases = {
      {"0 0.1 1e6 0.1", true}, {"0 5 1e6 5", true},   {"0 12 1e6 12", true},
      {"0 20 1e6 20", true},   {"0 30 1e6 30", true}, {"0 40 1e6 40", true},
      // From frozen to 300 K, where Sc starts to move.
      {"0 20 1e6 300", false},
      // Across some 10.7 K, up and down.
      {"0 5 1e6 300", false},  {"0 5 1e6 8", false},  {"0 8 1e6 5", false},
  };
  for (Case const& c : cases) {
    for (std::string const extra : {"", "unstationnaryNucleation\n"}) {
      SCOPED_TRACE(c.profile + " " + extra);
      ScopedTempDir dir;
      testsupport::ProcessResult const result = e2e::runData(e2e::alscData(c.profile, extra));
      // Row: t, dt, T, X_Sc, X_Al, rmean, r*, fv, N, Nclass; the hold reaches
      // its end.
      std::vector<std::vector<double>> rows;
      ASSERT_NO_FATAL_FAILURE(ExpectRunToTheEnd(result, 1e6, rows));
      EXPECT_EQ(e2e::countLines(readLines("log.log"), "WARNING: Time step < lowerLimite"), 0u);
      if (!c.hold) continue;
      for (std::vector<double> const& row : rows) {
        ASSERT_EQ(row.size(), 10u);
        // Nothing moves: the solid solution keeps the nominal content to
        // the printed digits, and no class, number or volume appears.
        EXPECT_EQ(row[3], rows.front()[3]);
        EXPECT_EQ(row[7], 0.0);
        EXPECT_EQ(row[8], 0.0);
        EXPECT_EQ(row[9], 0.0);
      }
    }
  }
}

}  // namespace
