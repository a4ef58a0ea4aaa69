// A node's trial step, its acceptance test and the commit of an accepted
// step with the proposal of the next one, on a node built from a data file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "node/kalinor.h"
#include "support/test_support.h"

struct PrecipitateTestAccess {
  static double& pendingNucleated(Precipitate& p) { return p.pendingNucleated; }
  static double& pendingRadius(Precipitate& p) { return p.pendingRadius; }
  static double& nucleatedNumber(Precipitate& p) { return p.nucleatedNumber; }
};

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

// Profile points at 0, 10, 11.5, 14 and 20 s; a row of results at every step.
std::string const kData =
    "matrix Al 4.04e-10 1.6484e-29 26.98\n"
    "element Sc 0.2 44.96 5.31e-4 164000\n"
    "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
    "classManagementType lin\n"
    "temperatureProfile 0 600 10 600 11.5 650 14 650 20 600\n"
    "savethermodynamics resultsThermo 1\n"
    "savedistribution distribution 1\n";

class Stepping : public testing::Test {
protected:
  void SetUp() override { Build(kData); }

  void Build(std::string const& data) {
    testsupport::writeFile("data", data);
    node = Kalinor();
    testing::internal::CaptureStdout();
    node.Initialize("data");
    testing::internal::GetCapturedStdout();
  }

  // Commits the node's own state as an accepted step from `from` over `dt`
  // with next profile point `index`.
  double Commit(double from, double dt, std::size_t index, bool lastRejected = false) {
    node.time = from;
    node.timeStep = dt;
    node.temperatureTimeIndex = index;
    Matrix matrix = node.matrix;
    std::vector<Element> elements = node.elements;
    std::vector<Precipitate> precipitates = node.precipitates;
    return node.PostNuclGrowthDiss(matrix, elements, precipitates, 600.0, 5, lastRejected);
  }

  // Commits, in a child process, the node's state as spoiled by `spoil`, as
  // an accepted step from 10 s over 1 s, with fresh result files and log.
  testsupport::ProcessResult CommitSpoiledInChild(
      std::function<void(std::vector<Element>&, std::vector<Precipitate>&)> const& spoil) {
    std::remove("resultsThermo_0.dat");
    std::remove("log.log");
    node.time = 10.0;
    node.timeStep = 1.0;
    node.temperatureTimeIndex = 2;
    Matrix matrix = node.matrix;
    std::vector<Element> elements = node.elements;
    std::vector<Precipitate> precipitates = node.precipitates;
    spoil(elements, precipitates);
    return testsupport::runInChild([&] {
      bool rejected = false;
      node.PostNuclGrowthDiss(matrix, elements, precipitates, 600.0, 5, rejected);
    });
  }

  // Time and time step of the last row of the results file.
  std::pair<double, double> LastRow() {
    std::vector<std::string> const lines = readLines("resultsThermo_0.dat");
    double const t = std::strtod(lines.back().c_str(), nullptr);
    double const dt = std::strtod(lines.back().substr(lines.back().find(' ')).c_str(), nullptr);
    return {t, dt};
  }

  ScopedTempDir dir;
  Kalinor node;
};

TEST_F(Stepping, ModeThreeWritesTheEndOfTheStepAndCutsTheNextStepOntoThePoint) {
  // From 10 s over 1 s, grown to 1.1 s, with the point 11.5 s ahead.
  double const next = Commit(10.0, 1.0, 2);
  EXPECT_EQ(LastRow(), std::make_pair(11.0, 1.0));
  EXPECT_EQ(node.time, 11.0);
  EXPECT_EQ(next, 0.5);
  EXPECT_EQ(node.timeStep, 0.5);
  EXPECT_TRUE(node.temperatureTimeReached);
  EXPECT_EQ(node.temperatureTimeIndex, 2u);

  // The next step ends on the point: the index moves on, and the grown step
  // 0.55 s does not reach the point at 14 s.
  double const after = Commit(node.time, node.timeStep, node.temperatureTimeIndex);
  EXPECT_EQ(node.time, 11.5);
  EXPECT_EQ(node.temperatureTimeIndex, 3u);
  EXPECT_DOUBLE_EQ(after, 0.55);
  EXPECT_FALSE(node.temperatureTimeReached);
}

TEST_F(Stepping, ModeOneWritesTheStartOfTheStepAndAdvancesByTheGrownStep) {
  node.timeStepManagement = 1;
  double const next = Commit(10.0, 1.0, 2);
  EXPECT_EQ(LastRow(), std::make_pair(10.0, 1.0));
  EXPECT_DOUBLE_EQ(node.time, 11.1);
  // The grown step of 1.1 s from 11.1 s would pass 11.5 s: cut to 0.4 s.
  EXPECT_NEAR(next, 0.4, 1e-14);  // 11.5 - 11.1 in binary
  EXPECT_TRUE(node.temperatureTimeReached);

  // The cut step, grown again, takes the node past the point: reached.
  Commit(node.time, next, node.temperatureTimeIndex);
  EXPECT_GT(node.time, 11.5);
  EXPECT_EQ(node.temperatureTimeIndex, 3u);
}

TEST_F(Stepping, AStepThatMeetsAPointWithoutACutPassesItsIndex) {
  node.increaseDT = 2.0;
  // From 11 s over 1 s: the grown step of 2 s ends exactly on 14 s, which
  // therefore does not cut it and sets no flag.
  double const next = Commit(11.0, 1.0, 3);
  EXPECT_EQ(next, 2.0);
  EXPECT_FALSE(node.temperatureTimeReached);
  // Taking that step lands on 14 s: the point is reached all the same, and
  // later steps are cut by the next point (20 s), not stuck on 14 s.
  double const after = Commit(node.time, next, node.temperatureTimeIndex);
  EXPECT_EQ(node.time, 14.0);
  EXPECT_EQ(node.temperatureTimeIndex, 4u);
  EXPECT_EQ(after, 4.0);
  double const last = Commit(node.time, after, node.temperatureTimeIndex);
  EXPECT_EQ(node.time, 18.0);
  EXPECT_EQ(last, 2.0);  // 8 s cut onto 20 s
  EXPECT_TRUE(node.temperatureTimeReached);
}

TEST_F(Stepping, AShortenedRetryEndsBeforeThePointAndIsCutAgain) {
  // The step from 11 s was cut to 0.5 s; its retry after a rejection is 0.25 s.
  double const next = Commit(11.0, 0.25, 2, true);
  EXPECT_EQ(node.time, 11.25);
  EXPECT_EQ(node.temperatureTimeIndex, 2u);
  EXPECT_EQ(next, 0.25);
  EXPECT_TRUE(node.temperatureTimeReached);
}

TEST_F(Stepping, TheLastPointStaysTheIndexAndNoLongerCutsOnceReached) {
  Commit(19.0, 1.0, 4);
  EXPECT_EQ(node.time, 20.0);
  EXPECT_EQ(node.temperatureTimeIndex, 4u);
  double const next = Commit(node.time, 1.0, node.temperatureTimeIndex);
  EXPECT_EQ(next, 1.1);
  EXPECT_FALSE(node.temperatureTimeReached);
}

TEST_F(Stepping, AStepCutOntoAPointOfManyDigitsEndsExactlyOnIt) {
  // 0.0017505358719747826 - 0.0007311595923480406, added back, misses the
  // point by one unit in the last place in binary arithmetic.
  double const point = 0.0017505358719747826;
  double const from = 0.0007311595923480406;
  ASSERT_NE(from + (point - from), point);
  Build("matrix Al 4.04e-10 1.6484e-29 26.98\n"
        "element Sc 0.2 44.96 5.31e-4 164000\n"
        "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
        "temperatureProfile 0 600 0.0017505358719747826 600 1 600\n"
        "savethermodynamics resultsThermo coupling\n"
        "savedistribution distribution 1\n"
        "outputPrecision 17\n");
  Commit(from, point - from, 1);
  EXPECT_EQ(node.time, point);
  EXPECT_EQ(node.temperatureTimeIndex, 2u);
  // The row due at the point in coupling mode is written.
  EXPECT_EQ(LastRow().first, point);
}

TEST_F(Stepping, TheCommitCopiesTheWorkCopiesIntoTheNode) {
  node.time = 1.0;
  node.timeStep = 1.0;
  Matrix matrix = node.matrix;
  std::vector<Element> elements = node.elements;
  std::vector<Precipitate> precipitates = node.precipitates;
  precipitates[0].DefineInitialDistribution({1e-9, 2e-9}, {1e20, 3e20});
  // The committed state is checked: its solid solution is the balance of
  // its classes.
  for (Element& element : elements) element.MassBalance(matrix, precipitates, elements);
  double const content = elements[0].GetSolidSolContent();
  ASSERT_LT(content, node.elements[0].GetSolidSolContent());
  bool rejected = false;
  node.PostNuclGrowthDiss(matrix, elements, precipitates, 600.0, 2, rejected);
  EXPECT_EQ(node.elements[0].GetSolidSolContent(), content);
  EXPECT_EQ(node.precipitates[0].GetNumberOfClass(), 2u);
}

// ---- Guard of the committed state ------------------------------------------

struct NonFiniteState {
  std::string label;
  std::function<void(std::vector<Element>&, std::vector<Precipitate>&)> spoil;
  std::string message;
};

TEST_F(Stepping, ANonFiniteCommittedStateEndsTheRunBeforeItIsWritten) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<NonFiniteState> const cases = {
      {"class radius",
       [&](std::vector<Element>&, std::vector<Precipitate>& p) {
         p[0].DefineInitialDistribution({1e-9, nan}, {1e20, 1e20});
       },
       "radius of class 1 of Al3Sc is not finite (nan)"},
      {"class number density",
       [&](std::vector<Element>&, std::vector<Precipitate>& p) {
         p[0].DefineInitialDistribution({1e-9, 2e-9}, {inf, 1e20});
       },
       "number density of class 0 of Al3Sc is not finite (inf)"},
      // Every class is finite, but R^3 is not.
      {"volume fraction",
       [&](std::vector<Element>&, std::vector<Precipitate>& p) {
         p[0].DefineInitialDistribution({1e200}, {1.0});
       },
       "volume fraction of Al3Sc is not finite (inf)"},
      {"solid-solution content",
       [&](std::vector<Element>& e, std::vector<Precipitate>&) { e[0].SetSolidSolContent(nan); },
       "solid-solution content of Sc is not finite (nan)"},
  };
  for (NonFiniteState const& c : cases) {
    SCOPED_TRACE(c.label);
    auto const result = CommitSpoiledInChild(c.spoil);
    // The row would be written for the end of the step, 11 s.
    std::string const line = "FATAL ERROR: Node 0 at time 11 s: " + c.message + "\n";
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console, line);
    EXPECT_EQ(testsupport::readFile("log.log"), line);
    EXPECT_FALSE(testsupport::fileExists("resultsThermo_0.dat"));
    EXPECT_FALSE(testsupport::fileExists("distributionAl3Sc_0.dat"));
  }
}

// The state that the class management leaves is checked before it is
// written: classes in range and each solute balance within 1e-9 relative.
// Without classes the balance is Xss = X0, so that a content off by a
// relative e misses it by e: 0.5e-9 passes, 2e-9 does not.
TEST_F(Stepping, AStateOutOfRangeAfterTheClassManagementIsNotWritten) {
  std::string const after = " after the class management; choose another classManagementType\n";
  struct Case {
    std::string label;
    std::function<void(std::vector<Element>&, std::vector<Precipitate>&)> spoil;
    std::string message;  // its start after "Node 0 at time 11 s: ", empty when the state holds
  };
  double const x0 = node.elements[0].GetContentAtFrac();
  std::vector<Case> const cases = {
      // lin re-grids the three classes on its grid, whose classes near the
      // middle take the negative density.
      {"negative number density",
       [](std::vector<Element>&, std::vector<Precipitate>& p) {
         p[0].DefineInitialDistribution({1e-9, 2e-9, 3e-9}, {1e20, -5e20, 1e20});
       },
       "number density of class "},
      {"balance off by 2e-9",
       [&](std::vector<Element>& e, std::vector<Precipitate>&) { e[0].SetSolidSolContent(x0 * (1.0 + 2e-9)); },
       // In full, where 1 + 2e-9 rounded to a double shows in the eighth
       // digit.
       "Sc in solid solution and precipitates differs from the node's content by a relative (1.9999999"},
      {"balance off by 0.5e-9",
       [&](std::vector<Element>& e, std::vector<Precipitate>&) { e[0].SetSolidSolContent(x0 * (1.0 + 0.5e-9)); },
       ""},
  };
  ASSERT_EQ(node.elements[0].GetSolidSolContent(), x0);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    auto const result = CommitSpoiledInChild(c.spoil);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitStatus, 0) << result.console;
      EXPECT_EQ(LastRow(), std::make_pair(11.0, 1.0));
      continue;
    }
    std::string const start = "FATAL ERROR: Node 0 at time 11 s: " + c.message;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console.rfind(start, 0), 0u) << result.console;
    ASSERT_GE(result.console.size(), after.size());
    EXPECT_EQ(result.console.substr(result.console.size() - after.size()), after) << result.console;
    EXPECT_EQ(testsupport::readFile("log.log"), result.console);
    EXPECT_FALSE(testsupport::fileExists("resultsThermo_0.dat"));
  }
}

TEST_F(Stepping, ANextStepThatCannotServeEndsTheRun) {
  // At the last point nothing cuts the grown step, which overflows; the
  // final row of the run would show it.
  node.increaseDT = 1e308;
  auto const result = testsupport::runInChild([&] { Commit(18.0, 2.0, 4); });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: Node 0 at time 20 s: time step is not finite (inf)\n");
  EXPECT_EQ(LastRow(), std::make_pair(20.0, 2.0));

  // The smallest double times 1.1 rounds back to itself, and 0 stays 0:
  // such a step would never grow, and the run never end.
  node.increaseDT = 1.1;
  for (double const dt : {std::numeric_limits<double>::denorm_min(), 0.0}) {
    SCOPED_TRACE(dt);
    auto const tiny = testsupport::runInChild([&] { Commit(10.0, dt, 2); });
    EXPECT_EQ(tiny.exitStatus, 1);
    EXPECT_EQ(tiny.console, "FATAL ERROR: Node 0 at time 10 s: time step is too small to advance the run (" +
                                std::string(dt == 0.0 ? "0" : "5e-324") + ")\n");
  }
}

TEST_F(Stepping, TheInitialOutputIsGuardedToo) {
  node.precipitates[0].DefineInitialDistribution({1e-9}, {std::numeric_limits<double>::infinity()});
  auto const result = testsupport::runInChild([&] { node.WriteInitialOutputs(); });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console,
            "FATAL ERROR: Node 0 at time 0 s: number density of class 0 of Al3Sc is not finite (inf)\n");
  EXPECT_FALSE(testsupport::fileExists("resultsThermo_0.dat"));
}

// ---- Acceptance test -------------------------------------------------------

TEST_F(Stepping, TheFirstTrialsAreRejectedUntilTheStepFallsBelowTheSmallest) {
  // The reference critical radius is 0 before the first nucleation, so any
  // nucleated class makes the relative change infinite.
  ASSERT_EQ(node.criterionValues, std::vector<double>{0.0});
  node.nodeIndex = 3;
  Matrix matrix = node.matrix;
  std::vector<Element> elements = node.elements;
  std::vector<Precipitate> precipitates = node.precipitates;
  EXPECT_FALSE(node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 1));
  EXPECT_GT(precipitates[0].GetNumberOfClass(), 0u);  // nucleated in the work copy only
  EXPECT_EQ(node.precipitates[0].GetNumberOfClass(), 0u);
  EXPECT_EQ(node.criterionValues, std::vector<double>{0.0});

  node.timeStep = 0.5e-9;
  matrix = node.matrix;
  elements = node.elements;
  precipitates = node.precipitates;
  EXPECT_TRUE(node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 1));
  ASSERT_EQ(node.criterionValues.size(), 1u);
  EXPECT_GT(node.criterionValues[0], 0.0);
  EXPECT_EQ(node.criterionValues[0], precipitates[0].GetRStar());
  std::vector<std::string> const log = readLines("log.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "WARNING: Time step < lowerLimite. Node : 3");
}

// Nuclei carried from earlier steps become a class at the step that brings
// them to the threshold, and their solute leaves the solid solution with
// them: a jump of the criterion that no shorter step makes smaller. The step
// is judged from the committed state with that class in it, under either
// criterion. Here the carried nuclei, 1 % of the phase's particles, move R*
// by some 5e-6 of itself and the Sc in solid solution by some 2e-5, beyond
// maxCriterionIncrease: judged as part of the step, a trial of 1e-9 s would
// be refused, and every shorter one down to the floor. It is accepted with
// their class, and the next trial of 1e-9 s, judged from the state it
// leaves, is accepted too.
TEST_F(Stepping, ATrialIsJudgedWithTheCarriedNucleiItMakesAClassOfInItsStart) {
  using Access = PrecipitateTestAccess;
  struct Case {
    int criterion;
    char const* name;
  } const cases[] = {{1, "criterion Rstar"}, {2, "criterion solContent"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Build(kData);
    node.criterion = c.criterion;
    node.maxCriterionIncrease = 1e-6;
    node.time = 5.0;
    node.timeStep = 1e-9;
    node.temperatureTimeIndex = 1;
    node.precipitates[0].SetSurfaceEnergy(0.12);
    node.precipitates[0].DefineInitialDistribution({2e-9}, {1e22});
    Access::nucleatedNumber(node.precipitates[0]) = 1e22;
    for (Element& element : node.elements) element.MassBalance(node.matrix, node.precipitates, node.elements);
    node.RefreshCriterionValues(600.0);
    double const rStar = node.precipitates[0].RStarAt(node.elements, 600.0);
    Access::pendingNucleated(node.precipitates[0]) = 1e20;
    Access::pendingRadius(node.precipitates[0]) = rStar + 3e-10;
    double const content = node.elements[0].GetSolidSolContent();

    auto trial = [&](Matrix& matrix, std::vector<Element>& elements, std::vector<Precipitate>& precipitates) {
      matrix = node.matrix;
      elements = node.elements;
      precipitates = node.precipitates;
      return node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 5);
    };
    Matrix matrix;
    std::vector<Element> elements;
    std::vector<Precipitate> precipitates;
    ASSERT_TRUE(trial(matrix, elements, precipitates));
    ASSERT_EQ(precipitates[0].GetNumberOfClass(), 2u);
    EXPECT_NEAR(precipitates[0].GetNumber(1), 1e20, 1e-6 * 1e20);
    EXPECT_LT(elements[0].GetSolidSolContent(), content * (1.0 - 10.0 * node.maxCriterionIncrease));
    // The reference kept for the next step is the trial's own, with the
    // class in it.
    EXPECT_EQ(node.criterionValues[0],
              c.criterion == 1 ? precipitates[0].GetRStar() : elements[0].GetSolidSolContent());
    bool rejected = false;
    node.PostNuclGrowthDiss(matrix, elements, precipitates, 600.0, 5, rejected);
    EXPECT_EQ(node.precipitates[0].GetNumberOfClass(), 2u);
    EXPECT_EQ(Access::pendingNucleated(node.precipitates[0]), 0.0);

    EXPECT_TRUE(trial(matrix, elements, precipitates));
  }
}

TEST_F(Stepping, APhaseWithoutClassesNeverRejectsButGivesItsReference) {
  node.timeStep = 1.0;
  node.criterionValues = {123.0};
  std::vector<Precipitate> precipitates = node.precipitates;
  ASSERT_EQ(precipitates[0].GetNumberOfClass(), 0u);
  EXPECT_TRUE(node.validTimeStep(node.elements, precipitates, 600.0, 2));
  EXPECT_EQ(node.criterionValues, std::vector<double>{precipitates[0].GetRStar()});
}

TEST_F(Stepping, InARampTheTrialIsJudgedAtTheEndOfTheStepAgainstTheStartOfTheStep) {
  // The trial keeps the committed contents, so only the temperature moves
  // R*. From 600 to 650 K R* grows by about 24 %, some 0.5 % per kelvin,
  // against the 1 % that maxCriterionIncrease allows.
  node.precipitates[0].SetSurfaceEnergy(0.12);
  node.precipitates[0].DefineInitialDistribution({2e-9}, {1e22});
  double const rStarAt600 = node.precipitates[0].RStarAt(node.elements, 600.0);
  ASSERT_NEAR(node.precipitates[0].RStarAt(node.elements, 650.0) / rStarAt600, 1.24, 0.01);
  struct Case {
    double time, timeStep;  // s; profile 0 600 10 600 11.5 650 14 650 20 600
    double reference;       // stored R* at 600 K, relative to its true value
    bool accepted;
    char const* why;
  } const cases[] = {
      {5.0, 1.0, 1.02, false, "at constant temperature the stored reference holds"},
      {10.0, 1.0, 1.0, false, "the step heats by 33 K"},
      {10.0, 0.01, 1.0, true, "the step heats by 0.3 K"},
      {12.0, 1.0, 1.0, true, "the reference follows the start temperature, 650 K"},
      {14.0, 1.0, 1.0, false, "the step cools by 8 K"},
      {14.0, 0.01, 1.0, true, "the step cools by 0.08 K"},
      {19.99, 0.010000000000004, 1.0, true, "a step that rounds past the end is judged at the end"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.why);
    node.time = c.time;
    node.timeStep = c.timeStep;
    node.criterionValues = {c.reference * rStarAt600};
    node.criterionTemperature = 600.0;
    double const T = node.temperature.GetTemperature(c.time);
    std::vector<Precipitate> precipitates = node.precipitates;
    EXPECT_EQ(node.validTimeStep(node.elements, precipitates, T, 2), c.accepted);
    if (c.accepted) {
      // The new reference is R* at the start temperature of the step.
      EXPECT_EQ(node.criterionTemperature, T);
      EXPECT_DOUBLE_EQ(node.criterionValues[0], node.precipitates[0].RStarAt(node.elements, T));
    }
  }
}

// In a ramp a phase left without classes must nucleate alike at both ends
// of the trial: judged on the trial's contents at both, so that only the
// temperature counts. Under the solid-solution criterion, which lets a
// change of 0.5 % through, Al3Sc holds a class and draws Sc from the
// solution; a second phase without classes lies near its solvus (ln S = 0.1
// at 600 K) with a surface energy low enough (a barrier of some 100 kT) for
// it to nucleate, so that 0.5 % less Sc lowers its ln S by 0.005 and the
// square root of kT over its barrier, which goes as ln S, by 5 %, five
// times maxCriterionIncrease. Its solubility product moves ln S by 0.021
// per kelvin.
TEST_F(Stepping, InARampAPhaseWithoutClassesIsJudgedOnTheTrialsContentsAtBothEnds) {
  double const committedSc = node.elements[0].GetSolidSolContent();
  double const A = 3326.0;
  double const B = (std::log(committedSc * std::pow(1.0 - committedSc, 3)) - 0.1) / std::log(10.0) + A / 600.0;
  std::ostringstream near;
  near.precision(17);
  near << "precipitate Near 1.7268e-29 0.02 " << A << ' ' << B << " sphere homogeneous Sc 1 Al 3\n";
  Build(kData + "criterion solContent\n" + near.str());
  ASSERT_EQ(node.criterion, 2);
  ASSERT_EQ(node.precipitates.size(), 2u);
  std::vector<Element> elements = node.elements;
  elements[0].SetSolidSolContent(committedSc * (1.0 - 0.005));
  elements[1].SetSolidSolContent(1.0 - elements[0].GetSolidSolContent());
  Precipitate const& phase = node.precipitates[1];
  double const onTrial = phase.ThermalOverBarrierAt(elements, 600.0);
  double const onCommitted = phase.ThermalOverBarrierAt(node.elements, 600.0);
  // Premises: a barrier below 200 kT, which the step follows, and the
  // contents' 0.5 % moving the square root of the measure by some 5 %.
  ASSERT_GT(onTrial, 1.0 / 200.0);
  ASSERT_NEAR(std::sqrt(onTrial / onCommitted), 0.95, 0.005);
  struct Case {
    double timeStep;  // s, from 10 s, where the profile heats from 600 K by 33.3 K/s
    bool accepted;
    char const* why;
  } const cases[] = {
      {5e-4, true, "0.017 K: ln S moves by 3.6e-4, 0.36 %"},
      {0.01, false, "0.33 K: ln S moves by 0.007, 7 %"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.why);
    node.time = 10.0;
    node.timeStep = c.timeStep;
    node.criterionValues = {committedSc, node.elements[1].GetSolidSolContent()};
    std::vector<Precipitate> precipitates = node.precipitates;
    precipitates[0].DefineInitialDistribution({2e-9}, {1e22});
    EXPECT_EQ(node.validTimeStep(elements, precipitates, 600.0, 2), c.accepted);
  }
}

// A dormant phase neither nucleates nor grows: without classes in a ramp,
// where awake it would nucleate at a pace that no step of 1 s follows, it
// holds no step back. Under the solid-solution criterion, with the contents
// unchanged, nothing else judges the step.
TEST_F(Stepping, ADormantPhaseWithoutClassesDoesNotHoldTheStepInARamp) {
  // The awake phase's interface energy puts its barrier far above 200 kT:
  // it nucleates nothing and holds no step, so that only the dormant phase
  // could.
  std::string data = kData;
  data.replace(data.find("0.12 3326"), 4, "0.50");
  Build(data + "criterion solContent\n"
               "precipitate Sleeper dormant 1.7268e-29 0.12 3326 0.5 sphere homogeneous Sc 1 Al 3\n");
  ASSERT_TRUE(node.precipitates[1].IsDormant());
  node.time = 10.0;
  node.timeStep = 1.0;
  std::vector<Precipitate> precipitates = node.precipitates;
  precipitates[0].DefineInitialDistribution({2e-9}, {1e22});
  double const endTemperature = node.temperature.GetTemperature(11.0);
  for (double const T : {600.0, endTemperature}) {
    ASSERT_LT(precipitates[0].ThermalOverBarrierAt(node.elements, T), 1.0 / 200.0);
  }
  // The premise: awake, the dormant phase would change the square root of
  // its measure by more than maxCriterionIncrease over the step, 600 to
  // 633 K.
  double const start = precipitates[1].ThermalOverBarrierAt(node.elements, 600.0);
  double const end = precipitates[1].ThermalOverBarrierAt(node.elements, endTemperature);
  ASSERT_GT(std::max(start, end), 1.0 / 200.0);
  ASSERT_GT(std::fabs(std::sqrt(end / start) - 1.0), 0.01);
  node.criterionValues = {node.elements[0].GetSolidSolContent(), node.elements[1].GetSolidSolContent()};
  EXPECT_TRUE(node.validTimeStep(node.elements, precipitates, 600.0, 2));
}

TEST_F(Stepping, ACriticalRadiusFarBeyondTheClassesIsJudgedByItsInverse) {
  // Beyond twice the largest class, and beyond 0.1 um, R* nucleates nothing
  // and every class's drive, 1/R - 1/R*, is at least half of 1/R: the trial
  // is judged by the change of 1/R* times that far radius, not by the
  // relative change of R*, which is the change of 1/R* times |R*|. The
  // contents of the trial are set for a given R* at 600 K, the reference
  // for a given change of 1/R*, in units of maxCriterionIncrease (0.01)
  // over the far radius.
  struct Case {
    std::vector<double> radii;  // m, the classes of the phase
    double value;               // m, R* of the trial
    double far;                 // m, twice the largest class, at least 1e-7 m
    double shift;               // (1/R - 1/value) far / maxCriterionIncrease
    bool accepted;
    char const* why;
  } const cases[] = {
      // Judged by its relative change, 9.9 %, as within 1000 times the
      // class, this step would be refused.
      {{2e-7}, 4e-6, 4e-7, 0.99, true, "ten times the far radius, 1/R* within the bound"},
      {{2e-7}, 4e-6, 4e-7, 1.01, false, "ten times the far radius, 1/R* beyond the bound"},
      {{2e-7}, 4e-6, 4e-7, -1.01, false, "the same, the other way"},
      {{2e-7}, -1e-3, 4e-7, 0.99, true, "across the solvus, R* from +4.2e-5 m to -1e-3 m"},
      {{2e-7}, -1e-3, 4e-7, 1.01, false, "across the solvus, 1/R* beyond the bound"},
      {{2e-7}, 2e-7, 4e-7, 1.9, true, "half the far radius: R* changes by 0.95 %"},
      {{2e-7}, 2e-7, 4e-7, 2.1, false, "half the far radius: R* changes by 1.05 %"},
      {{1e-7, 3e-7}, 4e-7, 6e-7, 1.6, false, "beyond twice a class, not the largest: R* changes by 1.07 %"},
      {{1e-11}, 1e-6, 1e-7, 0.99, true, "ten times 0.1 um, 1e5 times the class"},
      {{1e-11}, 5e-8, 1e-7, 2.1, false, "5000 times the class, half of 0.1 um: R* changes by 1.05 %"},
  };
  double const maxChange = node.maxCriterionIncrease;
  ASSERT_EQ(maxChange, 0.01);
  node.time = 5.0;
  node.timeStep = 1.0;
  node.criterionTemperature = 600.0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<Precipitate> precipitates = node.precipitates;
    precipitates[0].SetSurfaceEnergy(0.12);
    precipitates[0].DefineInitialDistribution(c.radii, std::vector<double>(c.radii.size(), 1e20));
    // R* = A / ln S, and ln S = ln X_Sc + constant: A from R* at two
    // contents, then the content for the wanted R*.
    std::vector<Element> elements = node.elements;
    double const content = elements[0].GetSolidSolContent();
    double const first = precipitates[0].RStarAt(elements, 600.0);
    elements[0].SetSolidSolContent(content * std::exp(0.01));
    double const A = 0.01 / (1.0 / precipitates[0].RStarAt(elements, 600.0) - 1.0 / first);
    elements[0].SetSolidSolContent(content * std::exp(A / c.value - A / first));
    double const value = precipitates[0].RStarAt(elements, 600.0);
    ASSERT_NEAR(value / c.value, 1.0, 1e-6);
    node.criterionValues = {1.0 / (1.0 / value + c.shift * maxChange / c.far)};
    EXPECT_EQ(node.validTimeStep(elements, precipitates, 600.0, 2), c.accepted)
        << "R* from " << node.criterionValues[0] << " m to " << value << " m";
  }
}

TEST_F(Stepping, SolidSolutionCriterionLetsSmallAbsoluteChangesThroughAtTheFirstStep) {
  node.criterion = 2;
  node.timeStep = 1.0;
  std::vector<Element> elements = node.elements;
  std::vector<Precipitate> precipitates = node.precipitates;
  double const al = elements[1].GetSolidSolContent();
  // A content of 1e-8 that changes by 50 %: the absolute change, 5e-9, is
  // below 1e-6.
  elements[0].SetSolidSolContent(1.5e-8);
  node.criterionValues = {1e-8, al};
  EXPECT_TRUE(node.validTimeStep(elements, precipitates, 600.0, 1));
  EXPECT_EQ(node.criterionValues, (std::vector<double>{1.5e-8, al}));
  node.criterionValues = {1e-8, al};
  EXPECT_FALSE(node.validTimeStep(elements, precipitates, 600.0, 2));
  EXPECT_EQ(node.criterionValues, (std::vector<double>{1e-8, al}));
  // Within maxCriterionIncrease (0.01) at any step.
  elements[0].SetSolidSolContent(1.009e-8);
  EXPECT_TRUE(node.validTimeStep(elements, precipitates, 600.0, 7));
}

TEST_F(Stepping, TheImprovedBalanceUpdatesTheSolidSolutionAtomicVolumeAfterTheBalance) {
  // Carbon is interstitial: Vat_SS = (1 - X_C) Vat_M, X_C its solid-solution
  // content. The work matrix starts from a stale value (X_C taken as 0).
  for (bool const improved : {true, false}) {
    SCOPED_TRACE(improved);
    Build(std::string(kData) + "element C 0.05 12.01 2e-6 80000\n" +
          (improved ? "improvedMassBalance\n" : ""));
    ASSERT_EQ(node.elements[1].GetName(), "C");
    Matrix matrix = node.matrix;
    std::vector<Element> elements = node.elements;
    std::vector<Precipitate> precipitates = node.precipitates;
    elements[1].SetSolidSolContent(0.0);
    matrix.SetAtomicVolumeSS(elements, false);
    double const stale = matrix.GetAtomicVolumeSS();
    ASSERT_EQ(stale, matrix.GetAtomicVolume());
    node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 1);
    double const carbon = elements[1].GetSolidSolContent();
    ASSERT_GT(carbon, 0.0);  // the balance gave carbon back to the solution
    if (improved) {
      EXPECT_EQ(matrix.GetAtomicVolumeSS(), (1.0 - carbon) * matrix.GetAtomicVolume());
    } else {
      EXPECT_EQ(matrix.GetAtomicVolumeSS(), stale);
    }
  }
}

TEST_F(Stepping, AMechanicsOnlyNodeAcceptsWithoutComputing) {
  node.onlyMechanic = true;
  std::vector<double> const references = node.criterionValues;
  Matrix matrix = node.matrix;
  std::vector<Element> elements = node.elements;
  std::vector<Precipitate> precipitates = node.precipitates;
  EXPECT_TRUE(node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 1));
  EXPECT_EQ(precipitates[0].GetNumberOfClass(), 0u);
  EXPECT_EQ(elements[0].GetSolidSolContent(), node.elements[0].GetSolidSolContent());
  EXPECT_EQ(node.criterionValues, references);
}

struct ImpossibleContent {
  double content;
  std::string fatal;       // message once the step is below the smallest, after the node and time
  bool warning;            // the NaN warning is logged
};

TEST_F(Stepping, ImpossibleContentsRejectAndAreFatalBelowTheSmallestStep) {
  std::string const outOfRange =
      "Smallest time step value reached with incorrect solid solution content values. Solid-solution content of Sc "
      "out of [0, 1] ";
  std::string const hint =
      "; check the units of the element and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2, and the "
      "factors of boostPrecipitateDiffusion and inflateDiffusionCoeff";
  // Values in full: in six digits 1.0000001 would read as 1, inside [0, 1].
  std::vector<ImpossibleContent> const cases = {
      {1.0000001, outOfRange + "(1.0000001)" + hint, false},
      {-1e-12, outOfRange + "(-1e-12)" + hint, false},
      {std::numeric_limits<double>::infinity(), outOfRange + "(inf)" + hint, false},
      {std::numeric_limits<double>::quiet_NaN(),
       "Smallest time step value reached with nan or inf solid solution. Solid-solution content of Sc is not finite "
       "(nan)" + hint,
       true},
  };
  std::ostringstream where;
  where << "Node " << node.nodeIndex << " at time " << node.time << " s: ";
  for (ImpossibleContent const& c : cases) {
    SCOPED_TRACE(c.content);
    std::vector<Element> elements = node.elements;
    std::vector<Precipitate> precipitates = node.precipitates;
    elements[0].SetSolidSolContent(c.content);
    std::remove("log.log");
    for (double dt : {1.0, 1e-10}) {
      node.timeStep = dt;
      auto const result = testsupport::runInChild([&] {
        bool const accepted = node.validTimeStep(elements, precipitates, 600.0, 2);
        std::exit(accepted ? 10 : 20);
      });
      if (dt == 1.0) {
        EXPECT_EQ(result.exitStatus, 20);  // rejected
        EXPECT_EQ(result.console, "Sc\n");
      } else {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.console, "Sc\nFATAL ERROR: " + where.str() + c.fatal + "\n");
      }
    }
    std::string const log = testsupport::readFile("log.log");
    EXPECT_EQ(log.find("WARNING: GetSolidSolContent is nan or inf in valid time step") != std::string::npos,
              c.warning);
    // Quiet nodes print no element name.
    node.notVerbose = true;
    node.timeStep = 1.0;
    auto const quiet = testsupport::runInChild([&] { node.validTimeStep(elements, precipitates, 600.0, 2); });
    EXPECT_EQ(quiet.console, "");
    node.notVerbose = false;
  }
}

TEST_F(Stepping, TooManyClassesEndTheRunAtOnceSinceNoShorterStepRemovesThem) {
  // One class more than a phase may hold, sparse enough to be physical.
  std::size_t const classes = Kalinor::maximumClasses + 1;
  node.precipitates[0].DefineInitialDistribution(std::vector<double>(classes, 1e-9),
                                                 std::vector<double>(classes, 1e10));
  node.time = 5.0;
  node.timeStep = 1.0;  // far above smallestTimeStep
  Matrix matrix = node.matrix;
  std::vector<Element> elements = node.elements;
  std::vector<Precipitate> precipitates = node.precipitates;
  auto const result = testsupport::runInChild(
      [&] { node.ValidNuclGrowthDiss(matrix, elements, precipitates, 600.0, 2); });
  EXPECT_EQ(result.exitStatus, 1);
  // The trial may have nucleated one class more.
  std::string const head = "FATAL ERROR: Node 0 at time 5 s: Al3Sc holds ";
  std::string const tail =
      " size classes, more than 1000000; lower targetClassNumber, or choose a classManagementType that "
      "re-grids the classes\n";
  ASSERT_GT(result.console.size(), head.size() + tail.size());
  EXPECT_EQ(result.console.substr(0, head.size()), head);
  EXPECT_EQ(result.console.substr(result.console.size() - tail.size()), tail);
  std::size_t const count =
      std::stoul(result.console.substr(head.size(), result.console.size() - head.size() - tail.size()));
  EXPECT_GE(count, classes);
  EXPECT_LE(count, classes + 1);
}

TEST_F(Stepping, AnUnknownCriterionIsFatal) {
  node.criterion = 5;
  node.timeStep = 1.0;
  auto const result = testsupport::runInChild(
      [&] { node.validTimeStep(node.elements, node.precipitates, 600.0, 2); });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: Incorrect kind of criterion in 'validTimeStep'\n");
}

// ---- Strain-load points under hardening coupling ---------------------------

// The profile of kData with a strength model, linear hardening and a strain
// loading whose points (0, 5, 12, 14, 20 s) cut the steps under semi coupling.
class CoupledStepping : public Stepping {
protected:
  void SetUp() override {
    testsupport::writeFile("load.txt", "time eps\n0 0\n5 0.001\n12 0.002\n14 0.003\n20 0.004\n");
    Build(kData +
          "notVerbose\n" +
          testsupport::alScStrengthLines +
          "hardeningModel 1\n"
          "parametersForHardening 5e8\n"
          "strainLoad load .txt\n"
          "couplingHardening semi\n");
    node.mechanicalComputation(true, false, 0, node.matrix, node.elements, node.precipitates, 600.0);
    node.WriteMechanicalHardeningResults(true, false);
  }

  // Times of the lines of the hardening curves after the header.
  std::vector<double> CurveTimes() {
    std::vector<double> times;
    std::vector<std::string> const lines = readLines("load_node0.dat");
    for (std::size_t i = 1; i < lines.size(); ++i) times.push_back(std::strtod(lines[i].c_str(), nullptr));
    return times;
  }
};

TEST_F(CoupledStepping, AStepEndingOnAStrainPointReachesItWithOrWithoutACut) {
  // Not cut onto 5 s, but ending there: the point gets its semi-coupled
  // increment and its line, and the index moves on.
  Commit(3.0, 2.0, 1);
  EXPECT_EQ(node.time, 5.0);
  EXPECT_EQ(node.mechanicalTimeIndex, 2u);
  EXPECT_EQ(CurveTimes(), (std::vector<double>{0.0, 5.0}));
  EXPECT_EQ(node.mechanical.GetCurrentStrain(), 0.001);
}

TEST_F(CoupledStepping, AStepEndingBeforeAStrainPointDoesNotReachIt) {
  // A retry shortened after a rejection ends at 4.5 s: no mechanics, no
  // line; the next step is cut onto 5 s.
  double const next = Commit(3.0, 1.5, 1, true);
  EXPECT_EQ(node.time, 4.5);
  EXPECT_EQ(node.mechanicalTimeIndex, 1u);
  EXPECT_EQ(CurveTimes(), std::vector<double>{0.0});
  EXPECT_EQ(next, 0.5);
  EXPECT_TRUE(node.mechanicalTimeReached);
  EXPECT_FALSE(node.temperatureTimeReached);
  EXPECT_EQ(node.mechanical.GetCurrentStrain(), 0.0);
}

TEST_F(CoupledStepping, CoincidingPointsCutTheStepOnceAndSetBothFlags) {
  // From 13.5 s the grown step 0.55 s passes 14 s, a profile and a
  // strain-load point at once.
  double const next = Commit(13.0, 0.5, 3);
  EXPECT_EQ(next, 0.5);
  EXPECT_TRUE(node.mechanicalTimeReached);
  EXPECT_TRUE(node.temperatureTimeReached);
}

TEST_F(CoupledStepping, WithoutCouplingStrainPointsNeitherCutNorAreReached) {
  node.mechanicalSemiHardeningCoupling = false;
  node.mechanical.SetMechanicalSemiHardeningCoupling(false);
  double const next = Commit(3.0, 2.0, 1);
  EXPECT_EQ(node.mechanicalTimeIndex, 1u);
  EXPECT_DOUBLE_EQ(next, 2.2);
  EXPECT_FALSE(node.mechanicalTimeReached);
  EXPECT_EQ(CurveTimes(), std::vector<double>{0.0});
}

}  // namespace
