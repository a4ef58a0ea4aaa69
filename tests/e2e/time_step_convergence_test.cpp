// The adaptive time step through temperature ramps: the microstructure at the
// end of a heating-hold-cooling treatment must not depend on the accuracy
// setting of the step, and the step must never collapse to the smallest one.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
