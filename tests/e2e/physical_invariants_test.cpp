// Inputs that would give volume fractions far above 1, solid solutions
// richer than the alloy, or runs that crawl or fill the memory: each trial
// step and the initial state keep their physical invariants, or the run
// ends with a fatal error that names the node, the time, the quantity and
// what usually causes it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

std::string const kUnitsHint =
    "check the units of the element and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2";

// A fatal end whose message starts with "Node 0 at time " and names every
// part; the message is taken from log.log, whose last line it must be.
void ExpectFatalNaming(testsupport::ProcessResult const& result, std::vector<std::string> const& parts) {
  std::vector<std::string> const log = readLines("log.log");
  ASSERT_FALSE(log.empty()) << result.console;
  std::string const prefix = "FATAL ERROR: ";
  ASSERT_EQ(log.back().compare(0, prefix.size(), prefix), 0) << log.back();
  std::string const message = log.back().substr(prefix.size());
  EXPECT_EQ(message.compare(0, 15, "Node 0 at time "), 0) << message;
  for (std::string const& part : parts) EXPECT_NE(message.find(part), std::string::npos) << message;
  e2e::ExpectFatal(result, message);
}

// The largest value of every "fv_" column of every thermodynamic results
// file of the working folder; 0 without any.
double LargestVolumeFraction() {
  double largest = 0.0;
  for (auto const& entry : std::filesystem::directory_iterator(".")) {
    std::string const name = entry.path().filename().string();
    if (name.compare(0, 13, "resultsThermo") != 0) continue;
    std::vector<std::size_t> columns;
    for (std::string const& line : readLines(name)) {
      std::vector<std::string> const words = e2e::tokens(line);
      if (!words.empty() && words[0] == "t[s]") {
        for (std::size_t c = 0; c < words.size(); ++c)
          if (words[c].compare(0, 3, "fv_") == 0) columns.push_back(c);
        continue;
      }
      double value = 0.0;
      if (words.empty() || !e2e::wholeNumber(words[0], value)) continue;
      for (std::size_t c : columns) {
        EXPECT_LT(c, words.size()) << name << ": " << line;
        if (c < words.size()) largest = std::max(largest, std::strtod(words[c].c_str(), nullptr));
      }
    }
  }
  return largest;
}

std::uintmax_t BytesInFolder() {
  std::uintmax_t bytes = 0;
  for (auto const& entry : std::filesystem::directory_iterator(".")) bytes += entry.file_size();
  return bytes;
}

struct UnitCase {
  std::string name;
  std::string from, to;  // the change to the Al-Sc data file
  std::string quantity;  // what leaves its range first
};

TEST(PhysicalInvariants, UnitMistakesAndHugeBoostsEndWithTheirCause) {
  // Each made the precipitated volume many times that of the node, or the
  // solid solution poorer than nothing, from the first steps on.
  std::string const element = "element Sc 0.2 44.96 5.31e-4 164000";
  auto activation = [&](std::string const& Q) {
    return UnitCase{"Q = " + Q + " J/mol", element, "element Sc 0.2 44.96 5.31e-4 " + Q,
                    "volume fraction of Al3Sc out of [0, 1] ("};
  };
  std::vector<UnitCase> cases = {activation("0"), activation("173"), activation("1000"),
                                 activation("10000"), activation("20000")};
  cases.push_back({"Q = 30000 J/mol", element, "element Sc 0.2 44.96 5.31e-4 30000",
                   "solid-solution content of Sc out of [0, 1] (-"});
  cases.push_back({"boost 1e30", "nodes 1\n", "nodes 1\nboostPrecipitateDiffusion Al3Sc 1e30\n",
                   "volume fraction of Al3Sc out of [0, 1] ("});
  for (UnitCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    auto const result = e2e::runData(e2e::replaced(e2e::alscData("0 623 1e4 623", ""), c.from, c.to));
    ExpectFatalNaming(result, {c.quantity, kUnitsHint});
    EXPECT_LE(LargestVolumeFraction(), 1.0);
    // The initial row and the log: nothing like the rows of a whole run.
    EXPECT_LT(BytesInFolder(), 1000000u);
  }
}

// A phase of nearly pure Al (Sc 0.01 Al 3) takes all the Sc: the balance
// then leaves the Al content at 1.0000000000000002 and the Sc content a few
// 1e-18 below 0 by rounding alone, which would end this valid run. Such
// contents are the bounds themselves, written in full; a real excursion is
// still refused (the unit mistakes above). Both mass balances compute the
// contents, each its own way, and each settles them.
TEST(PhysicalInvariants, AContentPastItsBoundByRoundingIsTheBound) {
  struct Case {
    char const* balance;
    char const* line;
  };
  Case const cases[] = {{"simplified", ""}, {"improved", "improvedMassBalance\n"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.balance);
    ScopedTempDir dir;
    std::string const data = e2e::replaced(
        e2e::alscData("0 573 20 573", "outputPrecision 17\n" + std::string(c.line)), "Sc 1 Al 3", "Sc 0.01 Al 3");
    auto const result = e2e::runData(data);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], 20.0);
    // Columns t dt T X_Sc X_Al: every content within [0, 1], and the bounds
    // reached exactly once the phase holds the Sc.
    bool atBounds = false;
    for (std::vector<double> const& row : rows) {
      ASSERT_GE(row.size(), 5u);
      for (std::size_t col : {3u, 4u}) {
        EXPECT_GE(row[col], 0.0);
        EXPECT_LE(row[col], 1.0);
      }
      atBounds = atBounds || (row[3] == 0.0 && row[4] == 1.0);
    }
    EXPECT_TRUE(atBounds);
    EXPECT_EQ(rows.back()[3], 0.0);
    EXPECT_EQ(rows.back()[4], 1.0);
  }
}

TEST(PhysicalInvariants, AnImpossibleInitialStateIsRefusedBeforeAnyResultIsWritten) {
  ScopedTempDir dir;
  writeFile("dist.txt",
            "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n"
            "0 1e-9 2e-9 3e-9\n0 1e21 1e308 1e21\n0 0 0 0\n");
  // Files of an earlier run stay as they were.
  writeFile("resultsThermo_0.dat", "earlier\n");
  auto const result = e2e::runData(e2e::alscData("0 623 1e4 623", "initialDistrib Al3Sc dist.txt\n"));
  // 4/3 pi (2e-9 m)^3 1e308 per m3; the other classes add nothing visible.
  e2e::ExpectFatal(result,
                   "Node 0 at time 0 s: volume fraction of Al3Sc out of [0, 1] (3.351032163829113e+282); check the "
                   "initial distribution files of initialDistrib: radii in m, number densities per m3");
  EXPECT_EQ(readFile("resultsThermo_0.dat"), "earlier\n");
  EXPECT_FALSE(fileExists("distributionAl3Sc_0.dat"));
}

TEST(PhysicalInvariants, ANodeThatCannotAdvanceEndsTheRun) {
  // A step that never grows, below smallestTimeStep (1e-9 s) or just above
  // it: nothing refuses it and no profile point cuts it, and the profile
  // would take ten billion of them.
  struct Case {
    char const* initialDT;
    char const* endTime;
    char const* message;
  };
  Case const cases[] = {
      {"1e-10", "1",
       "Node 0 at time 1e-06 s: its last 10000 steps gained 1e-06 s (last time step 1e-10 s, smallestTimeStep "
       "1e-09 s), a pace at which the 0.999999 s left to the end of the profile would take 9.99999e+09 more "
       "steps (more than 1e+09), and it has kept such a pace for 10000 steps; the run cannot advance"},
      {"1.0001e-9", "10",
       "Node 0 at time 1.0001e-05 s: its last 10000 steps gained 1.0001e-05 s (last time step 1.0001e-09 s, "
       "smallestTimeStep 1e-09 s), a pace at which the 9.99999 s left to the end of the profile would take "
       "9.99899e+09 more steps (more than 1e+09), and it has kept such a pace for 10000 steps; the run cannot "
       "advance"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.initialDT);
    ScopedTempDir dir;
    testsupport::writeFile("data",
                           "matrix Al 4.04e-10 1.6484e-29 26.98\n"
                           "element Sc 0.2 44.96 5.31e-4 173000\n"
                           "noPrecipitation\n"
                           "temperatureProfile 0 623 " + std::string(c.endTime) + " 623\n"
                           "initialDT " + c.initialDT + "\n"
                           "increaseDT 1\n"
                           "savethermodynamics resultsThermo 1000\n"
                           "savedistribution distribution 1000\n"
                           "notVerbose\n"
                           "nodes 1\n");
    // Under a time limit: a run that is never ended fails the test instead
    // of holding up the suite.
    e2e::ExpectFatal(testsupport::runProgram("/usr/bin/timeout", {"60", KALINOR_BINARY}), c.message);
  }
}

// Runs that take well over 10000 steps in a row below smallestTimeStep
// (1e-9 s) and still get somewhere: they reach the end of their profiles.
TEST(PhysicalInvariants, RunsThatAdvanceSlowlyReachTheEndOfTheirProfile) {
  // From 1e-11 s, each step 1.0001 times the one before: the first 10000
  // steps gain 1.7e-7 s, and the profile's second takes some 160000 steps.
  std::string const growing =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "noPrecipitation\n"
      "temperatureProfile 0 623 1 623\n"
      "initialDT 1e-11\n"
      "increaseDT 1.0001\n"
      "savethermodynamics resultsThermo 1000\n"
      "savedistribution distribution 1000\n"
      "notVerbose\n";
  struct Case {
    char const* name;
    std::string data;
    double endTime;            // s
    std::size_t stepsPerRow;   // savethermodynamics
  };
  Case const cases[] = {
      {"a growing step", growing + "nodes 1\n", 1.0, 1000},
      {"a growing common step",
       growing + "nodes 2\nnode 0 0 0 0 1e-9\nnode 1 0.001 0 0 1e-9\nconnect 0 1 1e-6\n", 1.0, 1000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    auto const result = e2e::runData(c.data);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 2);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[0], c.endTime);
    // Rows in a row whose step (column 2) is below smallestTimeStep: the
    // run did crawl.
    std::size_t longest = 0;
    std::size_t current = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      current = rows[r][1] < 1e-9 ? current + 1 : 0;
      longest = std::max(longest, current);
    }
    EXPECT_GT(longest * c.stepsPerRow, 10000u);
  }
}

// Three phases in a matrix whose lattice parameter is given in the wrong
// unit; a^4 divides the attachment rate, so the incubation time of the
// non-stationary nucleation falls to a tiny fraction of the step.
std::string TinyLattice(std::string const& latticeParameter) {
  return "matrix Al " + latticeParameter + " 1.6484e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-4 120500\n"
         "element Si 0.5 28.086 1.38e-4 117600\n"
         "element Sc 0.1 44.96 5.31e-4 173000\n"
         "precipitate Mg5Si6 1.9e-29 0.1 15000 0 rod 8 heterogeneous 0.8 1e23 Mg 5 Si 6\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 cylinder 4 homogeneous Sc 1 Al 3\n"
         "precipitate Beta dormant 2e-29 0.1 20000 0 sphere homogeneous Mg 2 Si 1\n"
         "nonLinearAlgorithm brent\n"
         "classManagementType oldWithLess\n"
         "targetClassNumber 80\n"
         "unstationnaryNucleation\n"
         "boostPrecipitateDiffusion Mg5Si6 2\n"
         "boostPrecipitateDiffusion Al3Sc 1\n"
         "boostPrecipitateDiffusion Beta 1\n"
         "inflateDiffusionCoeff Sc 2\n"
         "temperatureProfile 0 453 3000 453\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 100\n"
         "notVerbose\n"
         "nodes 1\n";
}

TEST(PhysicalInvariants, AStiffIncubationStaysWithinMemoryOrEndsWithItsCause) {
  {
    // 100 times too small: steps short enough for the incubation to be
    // followed keep the run to a few MB and about a second.
    ScopedTempDir dir;
    auto const start = std::chrono::steady_clock::now();
    auto const result = e2e::runData(TinyLattice("4.04e-12"));
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    // Generous against a slow machine: the run itself takes about a second.
    EXPECT_LT(seconds, 60.0);
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 300L * 1024L) << "peak resident size in kB";
    // Mg5Si6 precipitates (about 0.8 %), and no row shows more than the node.
    double const largest = LargestVolumeFraction();
    EXPECT_GT(largest, 0.0);
    EXPECT_LE(largest, 1.0);
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  }
  {
    // 10^4 times too small: even the smallest step is a billion incubation
    // times.
    ScopedTempDir dir;
    auto const result = e2e::runData(TinyLattice("4.04e-14"));
    ExpectFatalNaming(result, {"the non-stationary nucleation of Mg5Si6 cannot be integrated over a time step of",
                               "check the lattice parameter of the matrix line (m)",
                               "or leave out unstationnaryNucleation"});
    EXPECT_LE(LargestVolumeFraction(), 1.0);
  }
}

// A phase that cannot nucleate (0.02 wt% Sc lies below its solvus at 700 K)
// re-gridded on five classes at every step, from classes at 1 to 5 nm with
// two slivers below the last: the grid keeps the radii 1 to 5 nm, and no
// class holds more than the phase's 1.052e21 per m3 (a grid squeezed to
// 0.435 to 2.174 nm would put twice that into its last class).
TEST(PhysicalInvariants, ACrowdOfSliversReGriddedKeepsThePhaseAndItsRadii) {
  enum { kNumber = 8 };
  for (std::string const scheme : {"lin", "quad"}) {
    SCOPED_TRACE(scheme);
    ScopedTempDir dir;
    writeFile("start.dat",
              "R*(t) R(i)\nt[s] N(i)\nt[s] D(i)\n"
              "0 1e-9 2e-9 3e-9 4e-9 4.998e-9 4.999e-9 5e-9\n"
              "0 4e20 3e20 2e20 1e20 1e18 1e18 5e19\n"
              "0 0 0 0 0 0 0 0\n");
    auto const result = e2e::runData(
        "matrix Al 4.04e-10 1.6484e-29 26.98\n"
        "element Sc 0.02 44.96 5.31e-4 173000\n"
        "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
        "classManagementType " + scheme + "\n"
        "targetClassNumber 5\n"
        "temperatureProfile 0 700 1e-3 700\n"
        "initialDistrib Al3Sc start.dat\n"
        "savethermodynamics resultsThermo 1\n"
        "savedistribution distribution 1\n"
        "notVerbose\n"
        "nodes 1\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    // The block of the first step: the critical radius, then the radii; the
    // time, then the numbers. The slivers, taken to 5 nm, move the mean
    // radius by 1.3e-6 and the numbers, through the volume, by 7e-6.
    std::vector<std::vector<double>> const blocks = e2e::numericRows("distributionAl3Sc_0.dat", 3);
    ASSERT_GE(blocks.size(), 5u);
    ASSERT_EQ(blocks[3].size(), 6u);
    ASSERT_EQ(blocks[4].size(), 6u);
    double const numbers[] = {4e20, 3e20, 2e20, 1e20, 5.2e19};
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_NEAR(blocks[3][k + 1], (k + 1) * 1e-9, 1e-5 * (k + 1) * 1e-9) << "class " << k;
      EXPECT_NEAR(blocks[4][k + 1], numbers[k], 1e-5 * numbers[k]) << "class " << k;
    }
    // Re-gridding the grid that dissolution leaves uneven adds some 2e-7 of
    // the number a step, 3e-5 over the run.
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
    ASSERT_GT(rows.size(), 100u);
    for (std::vector<double> const& row : rows) EXPECT_LE(row[kNumber], 1.0001 * 1.052e21) << "t = " << row[0];
  }
}

// Cu-1.5Co cooled from 1200 K at 0.02 K/s under quad at
// maxCriterionIncrease 1e-5, to 1100 K: near its solvus the phase keeps
// nucleating a few particles, and every re-grid finds hundreds of fresh
// nuclei crowded at the foot of its population. Restoring the mean radius
// of that reading stretched the grid beyond its largest particle, further
// at every re-grid, up to 1e15 m, until one re-grid rescaled a class to
// 8e-31 m, whose growth rate is no number (at 4977 s). The classes stay
// below 1 µm (the largest reaches 0.09 µm).
TEST(PhysicalInvariants, ACoolingThatKeepsNucleatingKeepsItsGridWithinItsParticles) {
  ScopedTempDir dir;
  auto const result = e2e::runData(
      "matrix Cu 3.615e-10 1.18e-29 63.546\n"
      "element Co 1.5 58.93 4.3e-5 214000\n"
      "precipitate Co 1.1e-29 0.2 3300 1.1 sphere heterogeneous 0.6 1e22 Co 1\n"
      "classManagementType quad\n"
      "targetClassNumber 60\n"
      "temperatureProfile 0 1200 5000 1100\n"
      "maxCriterionIncrease 1e-5\n"
      "increaseDT 1.001\n"
      "savethermodynamics resultsThermo 1000\n"
      "savedistribution distribution 1000\n"
      "notVerbose\n"
      "nodes 1\n");
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  // Blocks of three rows: the critical radius and the radii, the time and
  // the numbers, the time and the diffusion terms.
  std::vector<std::vector<double>> const rows = e2e::numericRows("distributionCo_0.dat", 3);
  ASSERT_GT(rows.size(), 300u);
  for (std::size_t b = 0; b + 2 < rows.size(); b += 3) {
    for (std::size_t k = 1; k < rows[b].size(); ++k) EXPECT_LT(rows[b][k], 1e-6) << "t = " << rows[b + 1][0];
  }
}

}  // namespace
