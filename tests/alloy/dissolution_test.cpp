#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

namespace {

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

Precipitate phaseWith(std::vector<double> const& radii, std::vector<double> const& numbers) {
  const std::vector<Element> elements = {Element({"element", "Sc", "0.2", "45", "0", "0"}, 0),
                                         Element({"element", "Al", "99.8", "27", "0", "0"}, 1)};
  Precipitate phase(elements);
  phase.DefineInitialDistribution(radii, numbers);
  return phase;
}

std::vector<double> radiiOf(Precipitate const& phase) {
  std::vector<double> radii;
  for (unsigned long i = 0; i < phase.GetNumberOfClass(); ++i) {
    radii.push_back(phase.GetRadius(i));
  }
  return radii;
}

}  // namespace

// Default limits: remove below 1e-10 m, damp linearly between 1e-10 and
// 2e-10 m, no number limit. Each class meets exactly its fate and the kept
// classes keep their order.
TEST(Dissolution, DefaultLimitsRemoveAndDampExactlyTheNamedClasses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Precipitate phase = phaseWith(
      {5e-11, 3e-9, -2e-10, 1.5e-10, 2e-10, 1e-10, 1e-9, 1.25e-10, 4e-9, 9e-11, 8e-11, 7e-11, 5e-9,
       nan},
      {1e20, 2e20, 1e20, 4e20, 5e20, 6e20, -1.0, 8e20, 9e20, 1e20, 1e20, 1e20, 3e21, 7e20});
  phase.Dissolution();

  // Removed: 5e-11 and -2e-10 (below the removal radius), 1e-9 with a
  // negative number density (below the zero limit), and the run of three
  // consecutive classes 9e-11, 8e-11, 7e-11.
  ASSERT_EQ(phase.GetNumberOfClass(), 8u);
  const std::vector<double> radii = radiiOf(phase);
  const std::vector<double> keptRadii = {3e-9, 1.5e-10, 2e-10, 1e-10, 1.25e-10, 4e-9, 5e-9};
  for (size_t i = 0; i < keptRadii.size(); ++i) {
    EXPECT_EQ(radii[i], keptRadii[i]) << i;
  }
  EXPECT_TRUE(std::isnan(radii[7]));  // a NaN radius is neither removed nor damped
  EXPECT_EQ(phase.GetNumber(7), 7e20);

  EXPECT_EQ(phase.GetNumber(0), 2e20);
  // In the band the number is scaled by (R - 1e-10) / 1e-10: one half and one
  // quarter, up to the rounding of the decimal radii (a few ulp).
  EXPECT_DOUBLE_EQ(phase.GetNumber(1), 0.5 * 4e20);
  EXPECT_EQ(phase.GetNumber(2), 5e20);  // top of the band is outside it
  EXPECT_EQ(phase.GetNumber(3), 0.0);   // removal radius itself: kept, damped to 0
  EXPECT_DOUBLE_EQ(phase.GetNumber(4), 0.25 * 8e20);
  EXPECT_EQ(phase.GetNumber(5), 9e20);
  EXPECT_EQ(phase.GetNumber(6), 3e21);

  // A second call, with no growth between, leaves the numbers: the damping
  // follows the radius, not the calls. The emptied class at the removal
  // radius stays, since 0 < 0 is false.
  phase.Dissolution();
  ASSERT_EQ(phase.GetNumberOfClass(), 8u);
  EXPECT_DOUBLE_EQ(phase.GetNumber(1), 0.5 * 4e20);
  EXPECT_EQ(phase.GetRadius(3), 1e-10);
  EXPECT_EQ(phase.GetNumber(3), 0.0);
}

// Through the band, a class holds the share (R - 1e-10) / 1e-10 of the
// number it had above it, however many steps it takes to get there: a class
// that shrinks is damped by the ratio of its shares before and after the
// step, and a fresh nucleus born in the band keeps its number while it
// grows out. Damping once per step made the number left depend on the
// steps, and halved fresh nuclei at every step.
TEST(Dissolution, TheNumberInTheDampingBandFollowsTheRadiusNotTheSteps) {
  struct Case {
    const char* what;
    const char* logKs;
    double content;  // Sc in solid solution
    double radius, dt;
  };
  const std::vector<Case> cases = {
      {"shrinking through the band", "-8", 1e-12, 2.4e-10, 1.0},
      {"born in the band, growing out", "-12", 0.002, 1.5e-10, 0.1},
  };
  const double T = 573.0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix matrix;
    matrix.DefineMatrix({"matrix", "Al", "4.05e-10", "1.66e-29", "27"});
    std::vector<Element> elements = {Element({"element", "Sc", "0.1", "45", "1e-18", "0"}, 0),
                                     Element({"element", "Al", "99.9", "27", "0", "0"}, 1)};
    elements[0].SetSolidSolContent(c.content);
    elements[1].SetSolidSolContent(1.0 - c.content);
    Precipitate phase(elements);
    std::vector<std::string> line = {"precipitate", "P",           "1.7e-29", "0.1", "0", c.logKs,
                                     "sphere",      "homogeneous", "Sc",      "1",   "Al", "3"};
    phase.DefinePrecipitate(line);
    phase.SetSurfaceEnergy(0.1);
    const double N0 = 1e20;
    phase.DefineInitialDistribution({c.radius}, {N0});
    int stepsInBand = 0;
    for (int step = 0; step < 1000; ++step) {
      phase.Growth(elements, matrix, c.dt, T);
      phase.Dissolution();
      if (phase.GetNumberOfClass() == 0) break;
      const double R = phase.GetRadius(0);
      if (R < 2e-10) ++stepsInBand;
      const double share = c.radius < 2e-10 ? 1.0 : std::min(1.0, (R - 1e-10) / 1e-10);
      EXPECT_NEAR(phase.GetNumber(0), N0 * share, 1e-12 * N0) << "R " << R;
      if (R > 2.5e-10 && c.radius < 2e-10) break;
    }
    EXPECT_GE(stepsInBand, 5);
  }
}

TEST(Dissolution, OtherLimits) {
  struct Case {
    const char* what;
    double minLimit, maxLimit, numberLimit;
    std::vector<double> radii, numbers;
    std::vector<double> keptRadii, keptNumbers;
  };
  const std::vector<Case> cases = {
      {"number limit removes a sparse class", 1e-10, 2e-10, 1e10,
       {1e-8, 1e-8, 2e-8}, {5e9, 1e10, 2e10}, {1e-8, 2e-8}, {1e10, 2e10}},
      {"minimum above maximum: no damping band", 3e-10, 2e-10, 0.0,
       {2.5e-10, 3.5e-10, 2.9e-10}, {1e20, 2e20, 3e20}, {3.5e-10}, {2e20}},
      {"equal limits: no damping band", 2e-10, 2e-10, 0.0,
       {1.9e-10, 2e-10, 2.1e-10}, {1e20, 2e20, 3e20}, {2e-10, 2.1e-10}, {2e20, 3e20}},
      {"no class", 1e-10, 2e-10, 0.0, {}, {}, {}, {}},
  };
  for (Case const& c : cases) {
    Precipitate phase = phaseWith(c.radii, c.numbers);
    phase.SetMinDissolutionLimit(c.minLimit);
    phase.SetMaxDissolutionLimit(c.maxLimit);
    phase.SetLimitOfpreciInClassForDissolution(c.numberLimit);
    phase.Dissolution();
    ASSERT_EQ(phase.GetNumberOfClass(), c.keptRadii.size()) << c.what;
    for (size_t i = 0; i < c.keptRadii.size(); ++i) {
      EXPECT_EQ(phase.GetRadius(i), c.keptRadii[i]) << c.what;
      EXPECT_EQ(phase.GetNumber(i), c.keptNumbers[i]) << c.what;
    }
  }
}

// Every shape code 1 to 6 is accepted (5 included); any other ends the run.
TEST(Dissolution, UnknownShapeIsFatal) {
  for (int shape : {1, 2, 3, 4, 5, 6}) {
    Precipitate phase = phaseWith({1e-9}, {1e20});
    phase.SetShapeIndex(shape);
    phase.Dissolution();
    EXPECT_EQ(phase.GetNumberOfClass(), 1u) << shape;
  }
  for (int shape : {0, 7}) {
    ScopedTempDir dir;
    auto result = runInChild([shape] {
      Precipitate phase = phaseWith({1e-9}, {1e20});
      phase.SetShapeIndex(shape);
      phase.Dissolution();
    });
    EXPECT_EQ(result.exitStatus, 1) << shape;
    EXPECT_EQ(result.console, "FATAL ERROR: Dissolution routine not defined for this shape\n");
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: Dissolution routine not defined for this shape\n");
  }
}
