// The choice, step after step, between the pool of threads and the calling
// thread alone, on runs of steps whose times are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "run/pool_choice.h"

namespace {

// A run of steps whose wall time (s) at step k on the pool or not is
// stepTime(k, pool), with the way of each step chosen by a PoolChoice.
struct Simulated {
  double time = 0.0;          // s, all the steps
  double timeFrom = 0.0;      // s, the steps from step `from` on
  std::size_t poolSteps = 0;  // steps on the pool
};

Simulated Simulate(std::size_t steps, std::function<double(std::size_t, bool)> const& stepTime,
                   std::size_t from = 0) {
  PoolChoice choice;
  Simulated run;
  for (std::size_t k = 0; k < steps; ++k) {
    bool const pool = choice.UsePool();
    double const seconds = stepTime(k, pool);
    choice.Record(seconds);
    run.time += seconds;
    if (k >= from) run.timeFrom += seconds;
    run.poolSteps += pool;
  }
  return run;
}

// The trials of the way not chosen cost about 1 / recheckFactor of the run
// (2 %); the bound leaves half as much again for the blocks that a choice
// ends with.
double const trialShare = 1.5 / PoolChoice::recheckFactor;

TEST(PoolChoice, TheRunTakesAboutTheTimeOfItsFasterWay) {
  struct Case {
    char const* name;
    std::size_t steps;
    double serial;  // s per step on one thread
    double pool;    // s per step on the pool
  };
  // Short chains, whose steps the meetings slow down; long ones, which the
  // pool speeds up; each side of the share of the time of one thread that
  // the pool must beat (0.9); a short run on a machine so busy that a step
  // on the pool waits a hundred times as long.
  std::vector<Case> const cases = {{"pool 20 times slower", 20000, 20e-6, 400e-6},
                                   {"pool 3 times slower", 20000, 20e-6, 60e-6},
                                   {"pool a little slower", 20000, 20e-6, 21e-6},
                                   {"pool a little faster, short of the share", 20000, 20e-6, 0.95 * 20e-6},
                                   {"pool within the share", 20000, 20e-6, 0.85 * 20e-6},
                                   {"pool 4 times faster", 20000, 400e-6, 100e-6},
                                   {"short run, pool 100 times slower", 1500, 20e-6, 2e-3}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Simulated const run = Simulate(c.steps, [&](std::size_t, bool pool) { return pool ? c.pool : c.serial; });
    bool const poolWins = c.pool < PoolChoice::poolShare * c.serial;
    double const best = c.steps * (poolWins ? c.pool : c.serial);
    // The run starts on one thread for defaultFirstTrial and a block,
    // then tries the pool, for one step when the pool is clearly slower.
    double const start = poolWins ? PoolChoice::defaultFirstTrial * (1.0 - c.pool / c.serial) +
                                        (PoolChoice::maxSamples + 1) * (c.serial - c.pool)
                                  : c.pool - c.serial;
    EXPECT_LE(run.time, best * (1.0 + trialShare) + start);
    if (c.steps * c.serial < PoolChoice::defaultFirstTrial) {
      EXPECT_EQ(run.poolSteps, 0u);
    }
    if (c.pool >= 2.0 * c.serial) {
      // A way twice as slow is tried for a few steps at a time.
      EXPECT_LT(run.poolSteps, c.steps / 100);
    } else if (c.serial >= 2.0 * c.pool) {
      // Past the first tenth of a second on one thread.
      std::size_t const first = static_cast<std::size_t>(PoolChoice::defaultFirstTrial / c.serial);
      EXPECT_GT(run.poolSteps, c.steps - c.steps / 100 - first);
    } else if (!poolWins) {
      // Nor are the threads kept busy for nothing when they gain nothing.
      EXPECT_LT(run.poolSteps, c.steps / 10);
    }
  }
}

TEST(PoolChoice, TheChoiceFollowsAChangeOfTheFasterWay) {
  struct Case {
    char const* name;
    double serialBefore, poolBefore, serialAfter, poolAfter;  // s per step before and after the change
  };
  std::vector<Case> const cases = {
      // The machine gets busy: the pool, far faster before, becomes far
      // slower.
      {"the pool slows down", 4e-3, 0.5e-3, 4e-3, 10e-3},
      // The nodes' classes fill up: steps short at first, where the pool
      // loses, then long, where it wins.
      {"the steps grow", 20e-6, 40e-6, 400e-6, 100e-6}};
  std::size_t const after = 200;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Whenever the change comes between two measurements of both ways,
    // once both have been measured.
    for (std::size_t change = 10000; change < 11000; change += 50) {
      SCOPED_TRACE(change);
      Simulated const run = Simulate(
          change + after,
          [&](std::size_t k, bool pool) {
            return k < change ? (pool ? c.poolBefore : c.serialBefore) : (pool ? c.poolAfter : c.serialAfter);
          },
          change);
      double const best = after * std::min(c.serialAfter, c.poolAfter);
      // A block of clearly slower steps has both ways measured at once:
      // the change costs about a block of the slower way.
      double const noticed = (PoolChoice::maxSamples + 2) * std::fabs(c.serialAfter - c.poolAfter);
      EXPECT_LE(run.timeFrom, best * (1.0 + trialShare) + noticed);
    }
  }
}

TEST(PoolChoice, AnInterruptedStepOnOneThreadDoesNotTipTheChoice) {
  // Every 40th step the system interrupts the run for 2 ms, whichever way
  // it runs; the pool is a little slower otherwise. A block that holds an
  // interruption on one thread would make the pool look faster.
  std::size_t const steps = 20000;
  auto const stepTime = [](std::size_t k, bool pool) { return (pool ? 30e-6 : 20e-6) + (k % 40 == 39 ? 2e-3 : 0.0); };
  Simulated const run = Simulate(steps, stepTime);
  double serial = 0.0;
  for (std::size_t k = 0; k < steps; ++k) serial += stepTime(k, false);
  EXPECT_LE(run.time, serial * (1.0 + trialShare));
}

TEST(PoolChoice, ThePoolTakesTheProcessorsThatWereFree) {
  struct Case {
    double free;
    std::size_t threads;
  };
  // Rounded, from two up to the most there may be; unknown: the most.
  std::vector<Case> const cases = {{-1.0, 8}, {1.5, 2}, {2.0, 2}, {5.4, 5}, {5.6, 6}, {12.0, 8}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.free);
    PoolChoice choice;
    EXPECT_EQ(choice.SizePoolOrStartOver(c.free, 8), c.threads);
  }
}

TEST(PoolChoice, WithoutTwoFreeProcessorsThePoolWaitsForTheFirstTrialAgain) {
  double const step = 1e-3;  // s
  PoolChoice choice;
  std::size_t k = 0;
  for (; !choice.UsePool() && k < 1000; ++k) choice.Record(step);
  ASSERT_TRUE(choice.UsePool());
  // The first trial comes after defaultFirstTrial and a block.
  EXPECT_GE(k * step, PoolChoice::defaultFirstTrial);
  EXPECT_EQ(choice.SizePoolOrStartOver(1.4, 8), 1u);
  EXPECT_FALSE(choice.UsePool());
  std::size_t again = 0;
  for (; !choice.UsePool() && again < 1000; ++again) choice.Record(step);
  EXPECT_GE(again * step, PoolChoice::defaultFirstTrial);
  EXPECT_LE(again * step, PoolChoice::defaultFirstTrial + (PoolChoice::maxSamples + 2) * step);
  // With two, the trial goes on.
  EXPECT_EQ(choice.SizePoolOrStartOver(1.6, 8), 2u);
  EXPECT_TRUE(choice.UsePool());
}

}  // namespace
