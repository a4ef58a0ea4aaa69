// Mechanics-only runs through the binary: the saved size distributions are
// reloaded, balanced against the solid solution, kept unchanged by the run,
// give the strength that the earlier run ended with, and the files they came
// from are left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::ScopedTempDir;

// Columns of resultsThermo_<node>.dat for Sc, Al and Al3Sc.
enum Column { kTime = 0, kStep, kT, kXSc, kXAl, kRMean, kRStar, kFv, kN, kNClass };

std::size_t CountLine(std::string const& file, std::string const& line) {
  std::size_t count = 0;
  for (std::string const& text : readLines(file)) count += text == line;
  return count;
}

TEST(MechanicsOnly, RestartKeepsTheSavedDistributionAndStartsFromItsBalance) {
  ScopedTempDir dir;
  testsupport::writeFile("first", e2e::alscData("0 623 2e4 623", ""));
  ASSERT_EQ(e2e::runKalinor({"-file", "first"}).exitStatus, 0);
  std::vector<std::vector<double>> const before = e2e::numericRows("resultsThermo_0.dat", 3);
  std::string const saved = readFile("distributionAl3Sc_0.dat");
  ASSERT_FALSE(saved.empty());

  testsupport::writeFile("second", e2e::alscData("0 623 1e4 623", "onlyMechanic please\nonlyMechanic\n"));
  auto const result = e2e::runKalinor({"-file", "second"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_EQ(readFile("distributionAl3Sc_0.dat"), saved);
  EXPECT_EQ(CountLine("log.log", "WARNING: If you use 'onlyMechanic' precipitation and diffusion are not computed"), 1u);
  EXPECT_EQ(CountLine("log.log", "WARNING: With 'onlyMechanic' no distribution file is written: the distribution "
                                 "files read are kept as they are."),
            1u);
  EXPECT_EQ(result.console.find("Time step rejected"), std::string::npos);

  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_GT(rows.size(), 10u);
  // The run starts from the microstructure and the solid solution that the
  // first run ended with: the classes are read back from 15 significant
  // digits (and classes below 1e-15 per m3 are not written), hence 1e-9.
  for (int column : {kXSc, kXAl, kFv, kN, kRMean}) {
    SCOPED_TRACE(column);
    EXPECT_NEAR(rows.front()[column], before.back()[column], 1e-9 * before.back()[column]);
  }
  // No kinetics: the same microstructure and solid solution to the end.
  for (std::vector<double> const& row : rows) {
    EXPECT_EQ(row[kXSc], rows.front()[kXSc]);
    EXPECT_EQ(row[kFv], rows.front()[kFv]);
  }
  EXPECT_EQ(rows.back()[kTime], 1e4);
}

TEST(MechanicsOnly, RestartStrengthIsTheStrengthThePrecipitationRunEndedWith) {
  // Without re-gridding, the state whose strength the last step computed is
  // the state that the last distribution block saves.
  ScopedTempDir dir;
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType no\n"
      "temperatureProfile 0 573 1e5 573\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 100\n"
      "nodes 1\n"
      "mechanicModel 6\nyoung 293 7.0e10\npoisson 293 0.345\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
      "dislocations 1e12 0.3 0.5\ngrainSize 1e-4 0 10 4e4\nSSconstant Sc MPa_Wpct 0\n"
      "precipitateConstants Al3Sc 2e-9 triangularPath 1.65e11 0.2 0 10 1 0\n";
  ASSERT_EQ(e2e::runData(data).exitStatus, 0);
  std::vector<std::vector<double>> const before = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_GT(before.size(), 10u);
  ASSERT_GT(before.back()[6], 100.0);  // MPa of precipitates: the strength comes from them

  auto const result = e2e::runData(data + "onlyMechanic\n");
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const after = e2e::numericRows("resultsThermoMechanic_0.dat", 4);
  ASSERT_GT(after.size(), 10u);
  // Columns 3 to 10: dislocations, solid solution, grain size, precipitates,
  // flow stress, and the phase's total, sheared and by-passed parts. The
  // classes are read back from 15 significant digits, hence 1e-9.
  for (std::size_t column = 3; column < after.front().size(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_NEAR(after.front()[column], before.back()[column], 1e-9 * before.back()[column]);
    EXPECT_EQ(after.back()[column], after.front()[column]);
  }
}

TEST(MechanicsOnly, ConnectedNodesEachReloadTheirOwnFilesAndExchangeNothing) {
  ScopedTempDir dir;
  // Node numbers 1 and 2 name the files of nodes 0 and 1.
  testsupport::writeFile("distA_0.dat", "R*(t) R(i) R(i+1) ...\n1e-9 2e-9 4e-9\n0 1e21 2e21\n0 1 1\n");
  testsupport::writeFile("distA_1.dat", "0 3e-9\n0 1e22\n\n0 0.0\n");
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 164000\n"
      "precipitate A 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "temperatureProfile 0 623 100 623\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution dist 10\n"
      "nodes 2\nnode 1 0 0 0 1\nnode 2 1e-6 0 0 1\nconnect 1 2 1\n"
      "onlyMechanic\n";
  std::string const files[] = {readFile("distA_0.dat"), readFile("distA_1.dat")};
  auto const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;

  double const pi = 3.14159265358979323846;
  double const fv[] = {4.0 / 3.0 * pi * (1e21 * std::pow(2e-9, 3) + 2e21 * std::pow(4e-9, 3)),
                       4.0 / 3.0 * pi * 1e22 * std::pow(3e-9, 3)};
  double const sc = 0.2 / 44.96;
  double const nominal = sc / (sc + 99.8 / 26.98);
  double const r = 1.6484e-29 / 1.7268e-29;
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(readFile("distA_" + std::to_string(n) + ".dat"), files[n]);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_" + std::to_string(n) + ".dat", 3);
    ASSERT_GT(rows.size(), 2u);
    // Written with 15 significant digits: 1e-12 is printing with room.
    EXPECT_NEAR(rows.front()[kFv], fv[n], 1e-12 * fv[n]);
    // Balanced: Xss = (X0 - r f / 4) / (1 - r f), r = Vat(Al) / Vat(Al3Sc).
    double const balanced = (nominal - r * 0.25 * fv[n]) / (1.0 - r * fv[n]);
    EXPECT_NEAR(rows.front()[kXSc], balanced, 1e-12 * balanced);
    // The two solid solutions differ, yet nothing moves between the nodes.
    EXPECT_EQ(rows.back()[kXSc], rows.front()[kXSc]);
    EXPECT_EQ(rows.back()[kTime], 100.0);
  }
}

TEST(MechanicsOnly, ARestartFromABlockOffTheEndOfTheProfileWarnsOnce) {
  struct Case {
    char const* name;
    char const* times[2];  // time of the last block of each node's file
    char const* warning;   // "" for none
  };
  Case const cases[] = {
      {"both at the end", {"100", "100"}, ""},
      {"at the end to the printed digits", {"99.9999999999999", "100.0000000000001"}, ""},
      {"node 1 earlier",
       {"100", "40"},
       "WARNING: The distribution read from distA_1.dat is the one at 40 s, not at the end of the temperature "
       "profile (100 s): the strength computed is that of another microstructure."},
      {"both off, one earlier, one later",
       {"40", "250"},
       "WARNING: The distribution read from distA_0.dat is the one at 40 s, not at the end of the temperature "
       "profile (100 s): the strength computed is that of another microstructure. Other files read at "
       "another time: 1."},
  };
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 164000\n"
      "precipitate A 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "temperatureProfile 0 623 100 623\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution dist 10\n"
      "nodes 2\nnode 0 0 0 0 1\nnode 1 1e-6 0 0 1\nconnect 0 1 1\n"
      "onlyMechanic\n";
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    for (std::size_t n = 0; n < 2; ++n) {
      // An earlier block at 10 s, then the block that is read.
      std::string const t = c.times[n];
      testsupport::writeFile("distA_" + std::to_string(n) + ".dat",
                             "R*(t) R(i) R(i+1) ...\nt[s] N(i) N(i+1) ...\nt[s] D(i) D(i+1) ...\n"
                             "1e-9 2e-9 3e-9\n10 1e21 1e21\n10 1e30 1e30\n"
                             "1e-9 2e-9 4e-9\n" + t + " 1e21 2e21\n" + t + " 5e29 1e30\n");
    }
    auto const result = e2e::runData(data);
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::string const prefix = "WARNING: The distribution read from";
    std::vector<std::string> const console = e2e::splitLines(result.console);
    std::vector<std::string> const log = readLines("log.log");
    std::size_t const expected = *c.warning == '\0' ? 0u : 1u;
    EXPECT_EQ(e2e::countLines(console, prefix), expected);
    EXPECT_EQ(e2e::countLines(log, prefix), expected);
    if (expected == 1u) {
      EXPECT_EQ(CountLine("log.log", c.warning), 1u);
      EXPECT_EQ(e2e::countLines(console, c.warning), 1u);
    }
  }
}

TEST(MechanicsOnly, AMissingSavedFileStopsTheRunBeforeAnyResultFile) {
  ScopedTempDir dir;
  std::string const nodes = "nodes 2\nnode 0 0 0 0 1\nnode 1 1 0 0 1\n";
  testsupport::writeFile("distributionAl3Sc_0.dat", "0 3e-9\n0 1e22\n0 0.0\n");
  e2e::ExpectFatal(e2e::runData(e2e::alscData("0 623 100 623", "onlyMechanic\n", nodes)),
                   "File distributionAl3Sc_1.dat not found" + testsupport::lookedForInWorkingDirectory);
  EXPECT_EQ(CountLine("log.log", "WARNING: If you use 'onlyMechanic' precipitation and diffusion are not computed"), 1u);
  EXPECT_FALSE(fileExists("resultsThermo_0.dat"));
  EXPECT_EQ(readFile("distributionAl3Sc_0.dat"), "0 3e-9\n0 1e22\n0 0.0\n");
}

}  // namespace
