// Whole runs of small data files compared with their recorded results.
// Regenerate an expected file (run kalinor on the data file and copy
// resultsThermo_0.dat) only when a change of the results is intended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::dataPath;
using testsupport::readLines;
using testsupport::ScopedTempDir;

// The files hold 12 to 15 significant digits. A run is a chain of thousands
// of accept/reject decisions and iterative solutions, so a change in the
// last digits of a libm function may show after many steps; 1e-6 tolerates
// that and still catches any change of the model or of the stepping.
double const relativeTolerance = 1e-6;
// Values that should be 0 (no precipitate yet) are compared absolutely.
double const absoluteFloor = 1e-300;

void ExpectSameResults(std::string const& dataFile, std::size_t headerLines) {
  ScopedTempDir dir;
  auto const result = e2e::runKalinor({"-path", dataPath(""), "-file", dataFile + ".txt"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::string const expectedFile = dataPath(dataFile + "_expected.dat");
  std::vector<std::string> const expected = readLines(expectedFile);
  std::vector<std::string> const actual = readLines("resultsThermo_0.dat");
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < headerLines; ++i) EXPECT_EQ(actual[i], expected[i]);
  std::vector<std::vector<double>> const want = e2e::numericRows(expectedFile, headerLines);
  std::vector<std::vector<double>> const got = e2e::numericRows("resultsThermo_0.dat", headerLines);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t row = 0; row < want.size(); ++row) {
    ASSERT_EQ(got[row].size(), want[row].size()) << "row " << row;
    for (std::size_t column = 0; column < want[row].size(); ++column) {
      double const w = want[row][column];
      EXPECT_NEAR(got[row][column], w, std::max(absoluteFloor, relativeTolerance * std::fabs(w)))
          << "row " << row << ", column " << column;
    }
  }
}

// Time-step mode 1 (the output carries the start of each step, the time
// advances by the grown step), a heating ramp, distrib class management.
TEST(Regression, ModeOneRampWithDistribClassManagement) {
  ExpectSameResults("e2e_regression_mode1", 3);
}

// Criterion on the solid-solution content, improved mass balance,
// heterogeneous nucleation, wt% columns and 12 digits.
TEST(Regression, SolidSolutionCriterionWithImprovedMassBalance) {
  ExpectSameResults("e2e_regression_solcontent", 3);
}

}  // namespace
