// When a run counts as unable to advance, on made-up step sequences whose
// extrapolation is known by hand: steps that follow the data (cut onto a
// point, or bounded by the exchange, above smallestTimeStep) are not
// judged; every other step is, at its pace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "node/step_progress.h"

namespace {

// What happens around the steps of a run.
enum class Around {
  nothing,           // taken as proposed
  refusedByNode,     // an attempt refused by a node's acceptance test before every refuseEvery-th step
  refusedByExchange, // the same by the exchange, at the step's length
  cut,               // every step cut onto a point
};

// A run that takes steps one by one and may refuse attempts.
struct Steps {
  StepProgress progress;
  double time = 0.0;       // s
  double smallest = 1e-9;  // s, smallestTimeStep: a step up to it was forced through
  std::uint64_t steps = 0;

  // Takes count steps of dt (s), growing by growth after each, towards
  // endTime (s), with around them what is given (refusals every
  // refuseEvery steps); the step at which the run was found unable to
  // advance, or 0.
  std::uint64_t Take(std::uint64_t count, double& dt, double endTime, double growth = 1.0,
                     Around around = Around::nothing, unsigned int refuseEvery = 100) {
    for (std::uint64_t i = 0; i < count; ++i) {
      if (steps % refuseEvery == 0) {
        if (around == Around::refusedByNode) progress.RefusedByNode();
        if (around == Around::refusedByExchange) progress.RefusedByExchange(dt / 0.5, smallest);
      }
      time += dt;
      ++steps;
      if (!progress.Advances(time, dt, endTime, smallest, around == Around::cut)) return steps;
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

TEST(StepProgress, OnlyAStepThatFollowsTheDataIsNeverCountedAgainstTheRun) {
  // Steps as far from the end as 1e10 of them. Cut onto the points of a
  // dense record, or taken after the exchange's bound refused a longer one,
  // above smallestTimeStep, they follow the data, which may loosen any
  // time. Any other step is judged at its pace, whatever its length: held
  // down by a node, for crawlWindows windows; refused by nothing, or only
  // by the exchange at the floor, for one.
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  struct Case {
    char const* name;
    double dt;       // s
    double endTime;  // s
    Around around;
    std::uint64_t endedAt;
  };
  Case const cases[] = {
      {"cut onto points", 1e-3, 1e7, Around::cut, 0u},
      {"after the exchange's bound refused", 1e-3, 1e7, Around::refusedByExchange, 0u},
      {"held down by a node", 1e-3, 1e7, Around::refusedByNode, crawl},
      {"held down by a node just above the floor", 1.05e-9, 10.0, Around::refusedByNode, crawl},
      {"refused by nothing just above the floor", 1.0001e-9, 1e7, Around::nothing, StepProgress::window},
      {"refused by nothing", 1e-3, 1e7, Around::nothing, StepProgress::window},
      // Forced through: a cut or the exchange's bound gave no step above it.
      {"cut onto points at the floor", 1e-9, 10.0, Around::cut, StepProgress::window},
      {"at the floor after the exchange's bound refused", 1e-9, 10.0, Around::refusedByExchange,
       StepProgress::window},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Steps run;
    double dt = c.dt;
    EXPECT_EQ(run.Take(2 * crawl, dt, c.endTime, 1.0, c.around), c.endedAt);
  }
}

TEST(StepProgress, AWindowThatFollowsTheDataNeitherEndsNorExcusesASlowPace) {
  // Forced steps of 1e-10 s with one cut onto a point, of 2e-9 s, in each
  // half window, then forced steps alone: those end the run, once they
  // have lasted as long as the run before them.
  Steps mixed;
  for (unsigned int half = 0; half < 8; ++half) {
    double dt = 2e-9;
    ASSERT_EQ(mixed.Take(1, dt, 1e7, 1.0, Around::cut), 0u);
    dt = 1e-10;
    ASSERT_EQ(mixed.Take(StepProgress::window / 2 - 1, dt, 1e7), 0u);
  }
  std::uint64_t const before = mixed.steps;
  double dt = 1e-10;
  std::uint64_t const endedAt = mixed.Take(10 * before, dt, 1e7);
  EXPECT_GE(endedAt, 2 * before - StepProgress::window);
  EXPECT_LE(endedAt, 2 * before + StepProgress::window);

  // A node holds steps of 1.05e-9 s down, towards 10 s; every third half
  // window one step, of 2e-9 s, is cut onto a point. That step alone
  // follows the data: the steps that the node holds down around it are
  // judged, and the run ends as it would without the cuts, once
  // crawlWindows windows of them are counted, within the half window in
  // which the count passes. The cuts, one in 15000 steps, count neither way.
  std::uint64_t const half = StepProgress::window / 2;
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  Steps crawling;
  std::uint64_t ended = 0;
  std::uint64_t cuts = 0;
  while (ended == 0 && crawling.steps < 2 * 3 * crawl) {
    double dt = 2e-9;
    ended = crawling.Take(1, dt, 10.0, 1.0, Around::cut);
    ++cuts;
    dt = 1.05e-9;
    if (ended == 0) ended = crawling.Take(3 * half - 1, dt, 10.0, 1.0, Around::refusedByNode);
  }
  EXPECT_GE(ended, crawl);
  EXPECT_LE(ended, crawl + half);
  std::string const message = crawling.progress.Message(crawling.smallest);
  EXPECT_NE(message.find("kept such a pace for " + std::to_string(ended - cuts) + " steps"), std::string::npos)
      << message;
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
    std::uint64_t const endedAt =
        run.Take(2 * crawl, dt, 10.0, 1.0, c.byNode ? Around::refusedByNode : Around::refusedByExchange);
    EXPECT_GE(endedAt, c.least);
    EXPECT_LE(endedAt, c.most);
    EXPECT_TRUE(run.progress.HeldDown());
  }
}

TEST(StepProgress, AFinerAccuracyLetsAHeldDownStretchLastAsManyMoreSteps) {
  // The crawl of the test above at the accuracy a node asks: the same
  // stretch takes 1e-4 / maxCriterionIncrease times the steps below 1e-4,
  // and is caught after at most a hundred times its crawl below 1e-6.
  struct Case {
    double accuracy;  // maxCriterionIncrease
    double scale;     // of the crawl allowed
  };
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  Case const cases[] = {{0.01, 1.0}, {1e-4, 1.0}, {2e-5, 5.0}, {1e-8, 100.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.accuracy);
    Steps run;
    run.progress.SetAccuracy(c.accuracy);
    double dt = 1e-9;
    auto const allowed = static_cast<std::uint64_t>(c.scale * crawl);
    std::uint64_t const endedAt = run.Take(allowed + 2 * StepProgress::window, dt, 10.0, 1.0, Around::refusedByNode);
    EXPECT_GE(endedAt, allowed);
    EXPECT_LE(endedAt, allowed + StepProgress::window);
  }
}

TEST(StepProgress, ACommonStepThatTheExchangeBreaksInANodeIsHeldDownByTheNode) {
  // Common steps of 1e-3 s towards 1e7 s, an attempt of twice that refused
  // before every hundredth: as a node's acceptance test does, a node's
  // state broken after the exchange holds them down, and they crawl for
  // crawlWindows windows; the exchange's bound, above smallestTimeStep,
  // leaves them to follow the data.
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  struct Case {
    char const* name;
    bool byNodeTest, brokenAfterExchange;
    std::uint64_t endedAt;  // 0: it goes on
  };
  Case const cases[] = {{"by a node's acceptance test", true, false, crawl},
                        {"by a node's state after the exchange", false, true, crawl},
                        {"by the exchange's bound", false, false, 0u}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    StepProgress progress;
    double const dt = 1e-3;  // s
    double time = 0.0;       // s
    std::uint64_t endedAt = 0;
    for (std::uint64_t step = 0; step < 2 * crawl && endedAt == 0; ++step) {
      if (step % 100 == 0) progress.RefusedCommonStep(c.byNodeTest, c.brokenAfterExchange, 2.0 * dt, 1e-9);
      time += dt;
      if (!progress.Advances(time, dt, 1e7, 1e-9, false)) endedAt = step + 1;
    }
    EXPECT_EQ(endedAt, c.endedAt);
  }
}

TEST(StepProgress, ACutOntoAPointExcusesItselfAloneNotTheStepsANodeHoldsDownAroundIt) {
  // Steps of 1e-6 s towards 1e6 s (1e12 steps to go), a node refusing an
  // attempt before every refuseEvery-th, and every cutEvery-th cut onto a
  // point (never the retry after a refusal, which is shorter than the step
  // cut onto the point). However seldom or often the cuts come, the run
  // ends once crawlWindows windows of held steps are counted, within the
  // half window in which the count passes; steps that all follow the data
  // never end it.
  std::uint64_t const half = StepProgress::window / 2;
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  struct Case {
    char const* name;
    unsigned int refuseEvery;  // 0: no refusal
    unsigned int cutEvery;     // 0: no cut
    std::uint64_t least, most; // bounds of the step that ends the run; 0: it goes on
  };
  Case const cases[] = {
      {"no cut", 50, 0, crawl, crawl},
      {"a cut every 20000 steps", 50, 20000, crawl, crawl + half},
      {"a cut every 5000 steps", 50, 5000, crawl, crawl + half},
      {"a cut every 4000 steps", 50, 4000, crawl, crawl + half},
      // Every other step a retry, the others cut: the retries alone count.
      {"every step cut but the retries", 2, 1, 2 * crawl, 2 * crawl + half},
      // A dense record that nothing else holds down.
      {"every step cut, nothing refused", 0, 1, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    StepProgress progress;
    double const smallest = 1e-9;  // s
    double const dt = 1e-6;        // s
    double time = 0.0;             // s
    std::uint64_t endedAt = 0;
    for (std::uint64_t step = 0; step < 3 * crawl && endedAt == 0; ++step) {
      bool const retry = c.refuseEvery > 0 && step % c.refuseEvery == 0;
      if (retry) progress.RefusedByNode();
      bool const cut = !retry && c.cutEvery > 0 && (step + 1) % c.cutEvery == 0;
      time += dt;
      if (!progress.Advances(time, dt, 1e6, smallest, cut)) endedAt = step + 1;
    }
    if (c.most == 0) {
      EXPECT_EQ(endedAt, 0u);
      continue;
    }
    EXPECT_GE(endedAt, c.least);
    EXPECT_LE(endedAt, c.most);
    EXPECT_TRUE(progress.HeldDown());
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
  EXPECT_EQ(held.Take(400000, dt, 1e6, 1.0001, Around::refusedByExchange, 1000), StepProgress::window);
}

TEST(StepProgress, AStepThatANodeHoldsDownButLetsGrowIsNotCountedAgainstTheRun) {
  // From 1e-9 s towards 1e7 s, refused by a node every hundred steps and
  // 1.00001 times longer at each, as through a heating away from a solvus
  // at maxCriterionIncrease 1e-5: 1.5e6 steps gain 33 s, and at that pace
  // 1e7 s would take 1e10 steps, but growing as they grow, some 2.5e6.
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  Steps growing;
  double dt = 1e-9;
  EXPECT_EQ(growing.Take(3 * crawl / 2, dt, 1e7, 1.00001, Around::refusedByNode), 0u);
  // Growing by 1.000001 times over a half window, no more than a crawl
  // wavers, the same steps are counted.
  Steps wavering;
  dt = 1e-9;
  std::uint64_t const endedAt = wavering.Take(3 * crawl / 2, dt, 1e7, 1.0000000002, Around::refusedByNode);
  EXPECT_GE(endedAt, crawl);
  EXPECT_LE(endedAt, crawl + StepProgress::window);
}

// A pace that a node holds down is not counted against the run only where it
// grew by 0.1 % or more over each of three half windows in a row: a step that
// grows by maxCriterionIncrease of itself, 1e-6, grows by 0.5 % over a half
// window, and a crawl whose pace only wavers grows over one half and falls
// back over the next. Steps from 1e-9 s (smallestTimeStep 1e-10 s), refused
// by a node every hundred and constant within each half window, their pace
// multiplied from one half window to the next by the factor of a case,
// towards 1e7 s: kept at any of these paces, the end lies beyond a billion
// steps.
TEST(StepProgress, AHeldDownPaceCountsUnlessItGrewByATenthOfAPerCentOverThreeHalfWindowsInARow) {
  std::uint64_t const crawl = std::uint64_t{StepProgress::crawlWindows} * StepProgress::window;
  std::uint64_t const half = StepProgress::window / 2;
  struct Case {
    char const* name;
    double (*factor)(std::uint64_t half);  // of the pace of half window half over the one before
    std::uint64_t endedAt;                  // the step at which the run cannot advance, 0 if none
  } const cases[] = {
      {"grows 0.11 % every half window", [](std::uint64_t) { return 1.0011; }, 0},
      {"grows 0.5 % every half window", [](std::uint64_t) { return 1.005; }, 0},
      // Counted from its first window, a slow pace ends the run after a crawl.
      {"keeps its pace", [](std::uint64_t) { return 1.0; }, crawl},
      {"grows 0.09 % every half window", [](std::uint64_t) { return 1.0009; }, crawl},
      {"wavers by 0.5 %, up over a half window and back over the next",
       [](std::uint64_t h) { return h % 2 == 1 ? 1.005 : 1.0 / 1.005; }, crawl},
      // Only the window that ends the third half is not counted.
      {"grows 0.5 % over two half windows, then keeps its pace",
       [](std::uint64_t h) { return h == 1 || h == 2 ? 1.005 : 1.0; }, crawl + half},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    StepProgress progress;
    double time = 0.0;
    double dt = 1e-9;
    std::uint64_t endedAt = 0;
    for (std::uint64_t step = 0; step < 3 * crawl / 2 && endedAt == 0; ++step) {
      if (step > 0 && step % half == 0) dt *= c.factor(step / half);
      if (step % 100 == 0) progress.RefusedByNode();
      time += dt;
      if (!progress.Advances(time, dt, 1e7, 1e-10, false)) endedAt = step + 1;
    }
    EXPECT_EQ(endedAt, c.endedAt);
    if (c.endedAt > 0) {
      EXPECT_TRUE(progress.HeldDown());
    }
  }
}

TEST(StepProgress, AStepLostInTheRoundingOfTheTimeNeverGetsThere) {
  // Below half an ulp of 1e6 s (1.2e-10 s), forced through or above the
  // floor, even cut onto a point: the clock stands still.
  struct Case {
    char const* name;
    double smallest;  // s
    Around around;
  };
  Case const cases[] = {{"forced through", 1e-9, Around::nothing},
                        {"above the floor", 1e-13, Around::nothing},
                        {"cut onto points above the floor", 1e-13, Around::cut}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Steps run;
    run.time = 1e6;
    run.smallest = c.smallest;
    double dt = 1e-12;
    ASSERT_EQ(run.Take(100000, dt, 2e6, 1.0, c.around), StepProgress::window);
    std::string const message = run.progress.Message(c.smallest);
    EXPECT_NE(message.find("gained 0 s"), std::string::npos) << message;
    EXPECT_NE(message.find("would take forever"), std::string::npos) << message;
  }
}

}  // namespace
