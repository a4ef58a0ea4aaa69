// The idle processors between two readings of /proc/stat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(ProcessorUse, IdleProcessorsAddTheIdleShareOfEachListedProcessor) {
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

TEST(ProcessorUse, AProcessorWhoseTimeDidNotMoveAddsNothing) {
  EXPECT_EQ(IdleProcessors(before, before, {0, 1, 2, 3}), 0.0);
  // Nor does a reading that could not be had.
  EXPECT_EQ(IdleProcessors("", before, {0, 1}), 0.0);
}

}  // namespace
