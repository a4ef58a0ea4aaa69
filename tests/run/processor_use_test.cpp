// The idle processors between two readings of /proc/stat, and the
// processors free for this process.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run/pool_choice.h"
#include "run/processor_use.h"

namespace {

// Fields: user nice system idle iowait irq softirq steal guest guest_nice.
std::string const before =
    "cpu  400 0 100 300 0 0 0 0 0 0\n"
    "cpu0 100 0 25 75 0 0 0 0 0 0\n"
    "cpu1 100 0 25 75 0 0 0 0 0 0\n"
    "cpu2 100 0 25 75 0 0 0 0 0 0\n"
    "cpu3 100 0 25 75 0 0 0 0 0 0\n"
    "intr 12345 0 0\n"
    "ctxt 999\n";

// Over the stretch, 100 ticks each: cpu1 half idle (30 idle, 20 waiting
// for input and output, 10 of steal among the busy part), cpu3 idle all
// along, cpu0 and cpu2 busy; cpu3's guest time, counted in its user time
// already, must not count again.
std::string const after =
    "cpu  700 0 200 550 20 0 0 10 0 0\n"
    "cpu0 200 0 25 75 0 0 0 0 0 0\n"
    "cpu1 130 0 35 105 20 0 0 10 0 0\n"
    "cpu2 200 0 25 75 0 0 0 0 0 0\n"
    "cpu3 100 0 25 175 0 0 0 0 500 0\n"
    "intr 22345 0 0\n";

TEST(ProcessorUse, IdleProcessorsAddTheIdleShareOfEachListedProcessor) {
  struct Case {
    char const* name;
    std::vector<int> processors;
    double idle;
  };
  std::vector<Case> const cases = {{"the half idle and the idle one", {1, 3}, 0.5 + 1.0},
                                   {"the busy ones", {0, 2}, 0.0},
                                   {"all four", {0, 1, 2, 3}, 1.5},
                                   {"one the readings do not show", {3, 7}, 1.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Shares of whole ticks: exact in binary to well within this.
    EXPECT_NEAR(IdleProcessors(before, after, c.processors), c.idle, 1e-12);
  }
}

TEST(ProcessorUse, AReadingMissingAddsNothing) {
  EXPECT_EQ(IdleProcessors("", before, {0, 1}), 0.0);
}

TEST(ProcessorUse, FreeProcessorsAddTheProcessOwnShareUpToThoseListed) {
  // 1.5 processors idle over all four, 1 over cpu1 and cpu3; the process
  // took own s of processor time in a stretch of wall s.
  struct Case {
    char const* name;
    std::vector<int> processors;
    double own, wall;  // s
    double free;
  };
  std::vector<Case> const cases = {{"idle ones only", {0, 1, 2, 3}, 0.0, 1.0, 1.5},
                                   {"half a processor of its own", {0, 1, 2, 3}, 0.5, 1.0, 2.0},
                                   {"the share, not the time", {0, 1, 2, 3}, 0.5, 0.25, 3.5},
                                   {"just up to those listed", {1, 3}, 1.0, 1.0, 2.0},
                                   {"beyond those listed", {1, 3}, 1.5, 1.0, 2.0},
                                   {"beyond all four", {0, 1, 2, 3}, 3.0, 1.0, 4.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Sums of halves and quarters: exact in binary to well within this.
    EXPECT_NEAR(FreeProcessors(before, after, c.processors, c.own, c.wall), c.free, 1e-12);
  }
}

TEST(ProcessorUse, FreeProcessorsAreUnknownWithoutAProcessorTwoReadingsOrTime) {
  struct Case {
    char const* name;
    std::string before, after;
    std::vector<int> processors;
    double wall;  // s
  };
  std::vector<Case> const cases = {{"no processor listed", before, after, {}, 1.0},
                                   {"no reading at the start", "", after, {0, 1}, 1.0},
                                   {"no reading at the end", before, "", {0, 1}, 1.0},
                                   {"no wall time", before, after, {0, 1}, 0.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(FreeProcessors(c.before, c.after, c.processors, 0.0, c.wall), 0.0);
  }
}

TEST(ProcessorUse, AStretchShorterThanATickOfAProcessorTellsNothing) {
  // One tick on each processor: cpu0 busy, cpu1 idle, cpu2 waiting for
  // input and output, cpu3 busy in the system; or the same but for cpu2,
  // whose time did not move. The process had a quarter of a processor
  // over the 10 ms of a tick.
  std::string const oneTick =
      "cpu0 101 0 25 75 0 0 0 0 0 0\n"
      "cpu1 100 0 25 76 0 0 0 0 0 0\n"
      "cpu2 100 0 25 75 1 0 0 0 0 0\n"
      "cpu3 100 0 26 75 0 0 0 0 0 0\n";
  std::string const cpu2Still =
      "cpu0 101 0 25 75 0 0 0 0 0 0\n"
      "cpu1 100 0 25 76 0 0 0 0 0 0\n"
      "cpu2 100 0 25 75 0 0 0 0 0 0\n"
      "cpu3 100 0 26 75 0 0 0 0 0 0\n";
  struct Case {
    char const* name;
    std::string after;
    std::vector<int> processors;
    double free;  // negative: unknown
  };
  std::vector<Case> const cases = {{"a tick on each", oneTick, {0, 1, 2, 3}, 2.25},
                                   {"no tick on one", cpu2Still, {0, 1, 2, 3}, -1.0},
                                   {"no tick on one not listed", cpu2Still, {0, 1, 3}, 1.25},
                                   {"no tick on any", before, {0, 1, 2, 3}, -1.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    double const free = FreeProcessors(before, c.after, c.processors, 0.0025, 0.01);
    if (c.free < 0.0) {
      EXPECT_LT(free, 0.0);
      EXPECT_LT(IdleProcessors(before, c.after, c.processors), 0.0);
    } else {
      // Whole ticks and a quarter: exact in binary to well within this.
      EXPECT_NEAR(free, c.free, 1e-12);
    }
  }
}

// A ProcessorUse over processors that takes the readings given, in turn.
ProcessorUse Scripted(std::vector<int> const& processors, std::vector<ProcessorUse::Reading> const& readings) {
  auto next = std::make_shared<std::size_t>(0);
  return ProcessorUse(processors, [readings, next] { return readings.at((*next)++); });
}

TEST(ProcessorUse, FreeForThisProcessAddsItsOwnShareToTheIdleProcessorsOfEachStretch) {
  // Stretches of 1 s from `before` to `after` (1.5 processors idle over
  // all four, 1 over cpu1 and cpu3), then 100 more ticks each with cpu1
  // and cpu3 idle (2 idle either way): the process's own share counts,
  // the next stretch starts where the last ended, and the sum stops at the
  // processors listed.
  std::string const later =
      "cpu0 300 0 25 75 0 0 0 0 0 0\n"
      "cpu1 130 0 35 205 20 0 0 10 0 0\n"
      "cpu2 300 0 25 75 0 0 0 0 0 0\n"
      "cpu3 100 0 25 275 0 0 0 0 500 0\n";
  struct Case {
    char const* name;
    std::vector<int> processors;
    double own;            // s of processor time over each stretch
    double first, second;  // free over each stretch
  };
  std::vector<Case> const cases = {{"idle ones only", {0, 1, 2, 3}, 0.0, 1.5, 2.0},
                                   {"half a processor of its own", {0, 1, 2, 3}, 0.5, 2.0, 2.5},
                                   {"beyond those listed", {1, 3}, 1.5, 2.0, 2.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessorUse use = Scripted(c.processors, {{before, 10.0, 100.0},
                                               {after, 10.0 + c.own, 101.0},
                                               {later, 10.0 + 2.0 * c.own, 102.0}});
    // Sums of halves: exact in binary to well within this.
    EXPECT_NEAR(use.FreeForThisProcess(), c.first, 1e-12);
    EXPECT_NEAR(use.FreeForThisProcess(), c.second, 1e-12);
  }
}

TEST(ProcessorUse, AStretchShorterThanATickLeavesThePoolAsManyThreadsAsTheRunMayUse) {
  // No processor's time moved by a tick over 2 ms in which the process had
  // a share of up to 2 processors: unknown, whatever its share, and the
  // pool sized to the most it may use.
  for (double const share : {0.25, 1.0, 1.5, 2.0}) {
    SCOPED_TRACE(share);
    ProcessorUse use = Scripted({0, 1, 2, 3}, {{before, 5.0, 50.0}, {before, 5.0 + 0.002 * share, 50.002}});
    double const free = use.FreeForThisProcess();
    EXPECT_LT(free, 0.0);
    PoolChoice choice;
    EXPECT_EQ(choice.SizePoolOrStartOver(free, 4), 4u);
  }
}

double ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

TEST(ProcessorUse, FreeForThisProcessHoldsTheShareThisThreadHad) {
  std::size_t const allowed = AllowedProcessors().size();
  if (allowed == 0 || !std::filesystem::exists("/proc/stat")) GTEST_SKIP() << "the system tells no processor use";
  // This thread keeps a processor busy for some ten ticks or more: whatever
  // else the machine runs, the reading holds at least the processor time
  // that the thread took within the reading's stretch (after the first
  // reading), over a wall time that holds the stretch.
  auto const start = std::chrono::steady_clock::now();
  ProcessorUse use;
  double const threadStart = ThreadTime();
  auto const patience = start + std::chrono::seconds(2);
  double spent = 0.0;
  while ((spent = ThreadTime() - threadStart) < 0.1 && std::chrono::steady_clock::now() < patience) {
  }
  double const free = use.FreeForThisProcess();
  double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound is exact but for the rounding of a division.
  EXPECT_GE(free, std::min(spent / wall, static_cast<double>(allowed)) - 1e-9);
  EXPECT_LE(free, static_cast<double>(allowed));
}

}  // namespace
