// Inputs that could put infinities or NaN into the result files while
// ending "successfully", or run for minutes: each ends within the contract,
// with exit status 0 and only finite results, or a fatal error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readLines;
using testsupport::ScopedTempDir;

std::string const profile = "0 623 1e4 623";

std::string AlScWith(std::string const& from, std::string const& to) {
  return e2e::replaced(e2e::alscData(profile, ""), from, to);
}

// A strength section (model 6, Al3Sc spheres) with the given young line
// and Taylor factor.
std::string Strength(std::string const& young, std::string const& taylor = "3.06") {
  return "mechanicModel 6\n"
         "cristalloConstant 1e7 " + taylor + " 2.86e-10 cfc\n" + young +
         "poisson 300 0.345\n"
         "dislocations 1e12 0.3 0.5\n"
         "grainSize 1e-4 0 10 4e4\n"
         "SSconstant Sc MPa_Wpct 20\n"
         "precipitateConstants Al3Sc 2.1e-9 triangularPath 1.64e11 0.2 0 10 1 0\n";
}

struct Refused {
  std::string name;
  std::string data;
  std::string message;  // the fatal line starts with "FATAL ERROR: " and this
};

TEST(FiniteResults, UnsoundInputsEndWithAFatalErrorAndNoNonFiniteResult) {
  std::string const precipitate = "1.7268e-29 0.12 3326 0.947 sphere homogeneous";
  std::vector<Refused> const cases = {
      {"profile time inf", e2e::alscData("0 623 inf 623", ""),
       "Incorrect value for temperatureProfile: 'inf' is not a finite number"},
      {"profile time nan", e2e::alscData("0 623 nan 623", ""),
       "Incorrect value for temperatureProfile: 'nan' is not a finite number"},
      {"profile temperature inf", e2e::alscData("0 623 1e5 inf", ""),
       "Incorrect value for temperatureProfile: 'inf' is not a finite number"},
      {"node volume nan", e2e::alscData(profile, "node 0 0 0 0 nan\n"),
       "Incorrect value for node: 'nan' is not a finite number"},
      {"surface energy nan", AlScWith(precipitate, "1.7268e-29 nan 3326 0.947 sphere homogeneous"),
       "Incorrect value for precipitate: 'nan' is not a finite number"},
      {"atomic volume nan", AlScWith(precipitate, "nan 0.12 3326 0.947 sphere homogeneous"),
       "Incorrect value for precipitate: 'nan' is not a finite number"},
      {"cylinderFunction coefficient -inf",
       AlScWith("sphere", "cylinderFunction 2 1e8 2 3e8 -inf 1e-9 5e-9"),
       "Incorrect value for precipitate: '-inf' is not a finite number"},
      {"increaseDT inf", e2e::alscData(profile, "increaseDT inf\n"),
       "Incorrect value for increaseDT: 'inf' is not a finite number"},
      // No barrier: a class would be added at every step.
      {"heterogeneous barrier factor 0", AlScWith("homogeneous", "heterogeneous 0 1e24"),
       "Invalid heterogeneous nucleation coefficient for precipitate: Al3Sc"},
      // Arithmetic overflows that no input bound can foresee reach the guard
      // of the state to be written; NaN is printed with its sign, which
      // the C library chooses.
      {"temperature 1e-308", e2e::alscData("0 1e-308 1e5 1e-308", ""),
       "Node 0 at time 0 s: critical radius of Al3Sc is not finite ("},
      {"surface energy 1e308", AlScWith(precipitate, "1.7268e-29 1e308 3326 0.947 sphere homogeneous"),
       "Node 0 at time 1e-06 s: critical radius of Al3Sc is not finite (inf)"},
      {"atomic volume 1e308", AlScWith(precipitate, "1e308 0.12 3326 0.947 sphere homogeneous"),
       "Node 0 at time 0 s: critical radius of Al3Sc is not finite ("},
      // Found by the fuzz test: runs that could never end. The smallest
      // double times increaseDT rounds back to itself, so the step never
      // grew; a rejection by a reduceDT that small left a step of 0.
      {"first step of the smallest double", e2e::alscData(profile, "initialDT 4.9e-324\n"),
       "Node 0 at time 4.94066e-324 s: time step is too small to advance the run (5e-324)"},
      {"step reduced to 0", e2e::alscData(profile, "node 0 0 0 0 1\nnode 1 1 0 0 1\nreduceDT 4.9e-324\n",
                                          "nodes 2\n"),
       "Node 0 at time 0 s: time step is too small to advance the run (0)"},
      // Found by the fuzz test: strengths of a vanishing Young modulus and
      // of a Taylor factor of -1e308 in the mechanical results file.
      {"Young modulus 1e-308", e2e::alscData(profile, Strength("young 300 6.83e10 623 1e-308\n")),
       "Node 0 at time 9.76562e-10 s: precipitate strength is not finite ("},
      {"Taylor factor -1e308",
       e2e::alscData(profile, Strength("young 300 6.83e10 623 5.65e10\n", "-1e308")),
       "Node 0 at time 0 s: dislocation strength is not finite (-inf)"},
  };
  for (Refused const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(c.data);
    EXPECT_EQ(result.exitStatus, 1) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    ASSERT_FALSE(console.empty());
    std::string const fatal = "FATAL ERROR: " + c.message;
    EXPECT_EQ(console.back().compare(0, fatal.size(), fatal), 0) << console.back();
    std::vector<std::string> const log = readLines("log.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), console.back());
    EXPECT_FALSE(fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  }
}

// Mg5Si6 in Al at 453 K with a solute that barely moves: every step
// nucleates at the same critical radius and growth does not move the
// classes apart, so neighbouring classes share their radius.
std::string SlowSoluteMgSi(std::string const& silicon) {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Mg 0.6 24.305 1.49e-5 120000\n" +
         silicon +
         "precipitate Mg5Si6 1.8e-29 0.08 12000 -3.5 sphere homogeneous Mg 5 Si 6\n"
         "classManagementType lin\n"
         "targetClassNumber 50\n"
         "temperatureProfile 0 453 1e4 453\n"
         "savethermodynamics resultsThermo 5\n"
         "savedistribution distribution 100\n"
         "nodes 1\n";
}

TEST(FiniteResults, ClassesSharingARadiusLeaveFiniteDensities) {
  for (std::string const& silicon : {std::string("element Si 0.6 28.086 1.38e-5 200000\n"),
                                     std::string("element Si 0.6 28.086 1e-15 117600\n")}) {
    SCOPED_TRACE(silicon);
    ScopedTempDir dir;
    testsupport::ProcessResult const result = e2e::runData(SlowSoluteMgSi(silicon));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    // Some classes nucleated: the last block has more than one class.
    std::vector<std::string> const lines = readLines("distributionMg5Si6_0.dat");
    ASSERT_GE(lines.size(), 6u);
    EXPECT_GT(e2e::tokens(lines.back()).size(), 2u);
    // A few hundred steps, not millions.
    std::size_t const at = result.console.find("Time steps: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stol(result.console.substr(at + 12)), 2000);
  }
}

}  // namespace
