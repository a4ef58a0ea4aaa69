// When a run counts as unable to advance, on made-up step sequences whose
// extrapolation is known by hand: only steps forced through at the floor
// (at most smallestTimeStep) are judged, at their pace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "node/step_progress.h"

namespace {

// A run that takes steps one by one and may refuse attempts.
struct Steps {
  StepProgress progress;
  double time = 0.0;       // s
  double smallest = 1e-9;  // s, smallestTimeStep: a step up to it was forced through
  std::uint64_t steps = 0;

  // Takes count steps of dt (s), growing by growth after each, towards
  // endTime (s), with refusals (by a node or by the exchange) every
  // refuseEvery steps when it is not 0; the step at which the run was found
  // unable to advance, or 0.
  std::uint64_t Take(std::uint64_t count, double& dt, double endTime, double growth = 1.0,
                     unsigned int refuseEvery = 0, bool byNode = true) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if (refuseEvery != 0 && steps % refuseEvery == 0) progress.Refused(byNode);
      time += dt;
      ++steps;
      if (!progress.Advances(time, dt, endTime, smallest)) return steps;
      dt *= growth;
    }
    return 0;
  }
};

TEST(StepProgress, ARunAtTheFloorEndsWhenItsPaceWouldNeedMoreThanABillionStepsToReachTheEnd) {
  // Forced steps of 1 s (smallestTimeStep 1 s): after the first window
  // (10000 s) the end lies just beyond, or just within, 1e9 further steps.
  struct Case {
    double endTime;  // s
    std::uint64_t endedAt;
  };
  Case const cases[] = {{1e4 + 1e9 + 1e3, 10000u}, {1e4 + 1e9 - 1e3, 0u}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.endTime);
    Steps run;
    run.smallest = 1.0;
    double dt = 1.0;
    EXPECT_EQ(run.Take(100000, dt, c.endTime), c.endedAt);
    EXPECT_FALSE(run.progress.HeldDown());
  }
  Steps run;
  run.smallest = 1.0;
  double dt = 1.0;
  ASSERT_EQ(run.Take(100000, dt, 1e4 + 2e9), 10000u);
  // 1e4 s gained, 2e9 s left: 2e9 steps of 1 s.
  EXPECT_EQ(run.progress.Message(run.smallest),
            "its last 10000 steps gained 10000 s (last time step 1 s, smallestTimeStep 1 s), a pace "
            "at which the 2e+09 s left to the end of the profile would take 2e+09 more steps (more than "
            "1e+09), and it has kept such a pace for 10000 steps; the run cannot advance");
}

TEST(StepProgress, AStepThatWhatControlsItAcceptedNeverEndsTheRunHoweverSlow) {
  // Steps of 1 ms towards 1e7 s: at their pace 1e10 steps to go. Accepted
  // above smallestTimeStep they follow the points of a dense record or the
  // exchange's bound, which may loosen any time.
  struct Case {
    char const* name;
    double dt;             // s
    double endTime;        // s
    unsigned int refuseEvery;
    bool byNode;
    std::uint64_t endedAt;
  };
  Case const cases[] = {
      {"unrefused", 1e-3, 1e7, 0, true, 0u},
      {"refused by a node", 1e-3, 1e7, 100, true, 0u},
      {"refused by the exchange", 1e-3, 1e7, 100, false, 0u},
      // As far from the end on steps of 1e-9 s, forced through.
      {"forced through", 1e-9, 10.0, 100, false, StepProgress::window},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Steps run;
    double dt = c.dt;
    EXPECT_EQ(run.Take(200 * StepProgress::window, dt, c.endTime, 1.0, c.refuseEvery, c.byNode), c.endedAt);
  }
  // Forced steps of 1e-10 s with one of 2e-9 s in each half window, then
  // forced steps alone: those end the run, once they have lasted as long as
  // the run before them.
  Steps mixed;
  for (unsigned int half = 0; half < 8; ++half) {
    double dt = 2e-9;
    ASSERT_EQ(mixed.Take(1, dt, 1e7), 0u);
    dt = 1e-10;
    ASSERT_EQ(mixed.Take(StepProgress::window / 2 - 1, dt, 1e7), 0u);
  }
  std::uint64_t const before = mixed.steps;
  double dt = 1e-10;
  std::uint64_t const endedAt = mixed.Take(10 * before, dt, 1e7);
  EXPECT_GE(endedAt, 2 * before - StepProgress::window);
  EXPECT_LE(endedAt, 2 * before + StepProgress::window);
}

TEST(StepProgress, ASlowStretchMayLastAsLongAsTheRunBeforeIt) {
  // 40000 steps of 1 s towards 1e8 s, then steps of 1e-3 s forced through
  // (smallestTimeStep 1e-3 s): 1e14 steps to go.
  std::uint64_t const before = 40000;
  Steps run;
  run.smallest = 1e-3;
  double dt = 1.0;
  ASSERT_EQ(run.Take(before, dt, 1e8), 0u);
  dt = 1e-3;
  std::uint64_t const endedAt = run.Take(10 * before, dt, 1e8);
  // Counted from the window in which it slowed down.
  EXPECT_GE(endedAt, 2 * before - StepProgress::window);
  EXPECT_LE(endedAt, 2 * before + StepProgress::window);
}

TEST(StepProgress, AStepThatANodeRefusesMayCrawlForAHundredWindows) {
  // Steps of 1e-9 s at the floor in a profile of 10 s, refused every
  // hundred steps.
  struct Case {
    char const* name;
    bool byNode;
    std::uint64_t least, most;  // bounds of the step that ends the run
  };
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  Case const cases[] = {{"by a node", true, crawl, crawl + StepProgress::window},
                        {"by the exchange", false, StepProgress::window, StepProgress::window}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Steps run;
    double dt = 1e-9;
    std::uint64_t const endedAt = run.Take(2 * crawl, dt, 10.0, 1.0, 100, c.byNode);
    EXPECT_GE(endedAt, c.least);
    EXPECT_LE(endedAt, c.most);
    EXPECT_TRUE(run.progress.HeldDown());
  }
}

TEST(StepProgress, AStepThatGrowsUnrefusedReachesAFarEnd) {
  // From 1e-11 s, 1.0001 times longer at each step: 1e6 s are covered in
  // about ln(1e6 * 1e-4 / 1e-11) / 1e-4 = 3.0e5 steps, although the first
  // window gains only 1.7e-7 s; the steps pass smallestTimeStep (1e-9 s)
  // only after ln(100) / 1e-4 = 46000 steps.
  Steps grows;
  double dt = 1e-11;
  EXPECT_EQ(grows.Take(400000, dt, 1e6, 1.0001), 0u);
  EXPECT_GE(grows.time, 1e6);
  // Held down by refusals, the same steps cannot be counted on to grow.
  Steps held;
  dt = 1e-11;
  EXPECT_EQ(held.Take(400000, dt, 1e6, 1.0001, 1000, false), StepProgress::window);
}

TEST(StepProgress, AStepLostInTheRoundingOfTheTimeNeverGetsThere) {
  // Below half an ulp of 1e6 s (1.2e-10 s), forced through or above the
  // floor: the clock stands still.
  struct Case {
    char const* name;
    double smallest;  // s
  };
  Case const cases[] = {{"forced through", 1e-9}, {"above the floor", 1e-13}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Steps run;
    run.time = 1e6;
    run.smallest = c.smallest;
    double dt = 1e-12;
    ASSERT_EQ(run.Take(100000, dt, 2e6), StepProgress::window);
    std::string const message = run.progress.Message(c.smallest);
    EXPECT_NE(message.find("gained 0 s"), std::string::npos) << message;
    EXPECT_NE(message.find("would take forever"), std::string::npos) << message;
  }
}

}  // namespace
