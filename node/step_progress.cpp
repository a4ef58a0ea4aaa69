#include "node/step_progress.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

unsigned int const halfWindow = StepProgress::window / 2;

// Steps that would cover left (s) after two halves of a window that gained
// first and then second (s). Without growth each further half gains second;
// with growth r = second / first each gains r times the one before, so that
// n halves gain second r (r^n - 1) / (r - 1).
double StepsToCover(double left, double first, double second, bool grows) {
  if (!(second > 0.0)) return std::numeric_limits<double>::infinity();
  double halves = left / second;
  if (grows && first > 0.0 && second > first) {
    double const rMinusOne = (second - first) / first;
    halves = std::log1p(left * rMinusOne / (second * (1.0 + rMinusOne))) / std::log1p(rMinusOne);
  }
  return halves * halfWindow;
}

}  // namespace

bool StepProgress::Advances(double time, double dt, double endTime, double smallest) {
  // The pace is taken every half window over the last two halves, so that
  // their ratio tells a step that keeps growing from one held down.
  if (steps == 0) {
    halfStart = time - dt;
    lastTime = halfStart;
  }
  ++steps;
  // A step above the floor that moved the clock was accepted by what
  // controls it, a bound such as a profile's dense points or the exchange's
  // that may loosen later: its pace says nothing about the steps after it.
  // Only a step forced through at the floor, or one lost in the rounding of
  // the time, may be stuck.
  if (dt > smallest && time > lastTime) controlledInHalf = true;
  lastTime = time;
  if (++inHalf < halfWindow) return true;
  double const halfGain = time - halfStart;
  double const firstGain = lastHalfGain;
  // Only a step that no refusal holds down keeps growing by increaseDT.
  bool const grows = !refusedInHalf && !refusedInLastHalf;
  bool const heldByNode = refusedByNodeInHalf || refusedByNodeInLastHalf;
  bool const controlled = controlledInHalf || controlledInLastHalf;
  lastHalfGain = halfGain;
  refusedInLastHalf = refusedInHalf;
  refusedInHalf = false;
  refusedByNodeInLastHalf = refusedByNodeInHalf;
  refusedByNodeInHalf = false;
  controlledInLastHalf = controlledInHalf;
  controlledInHalf = false;
  inHalf = 0;
  halfStart = time;
  if (firstGain < 0.0) return true;
  if (controlled) {
    stalled = false;
    return true;
  }

  gain = firstGain + halfGain;
  lastStep = dt;
  left = endTime - time;
  needed = StepsToCover(left, firstGain, halfGain, grows);
  heldDown = !grows;
  if (!(left > 0.0) || needed <= reachableSteps) {
    stalled = false;
    return true;
  }
  if (!stalled) {
    stalled = true;
    stallStart = steps - window;
  }
  // A node's kinetics may crawl through a passage that its acceptance test
  // finds hard, such as a solvus crossed in a ramp, on steps forced through
  // at the floor for hundreds of thousands of steps, and for more the more
  // steps its accuracy asks for anyway. A forced step that nothing refuses
  // and that does not grow, or that only the exchange refuses, keeps its
  // pace.
  std::uint64_t const slowSteps = steps - stallStart;
  std::uint64_t const allowed = heldByNode ? std::uint64_t{crawlWindows} * window : window;
  return slowSteps < allowed || slowSteps < stallStart;
}

std::string StepProgress::Message(double smallest) const {
  std::ostringstream what;
  what << "its last " << window << " steps gained " << gain << " s (last time step " << lastStep
       << " s, smallestTimeStep " << smallest << " s), a pace at which the " << left
       << " s left to the end of the profile would take ";
  if (std::isfinite(needed)) {
    what << needed << " more steps (more than " << reachableSteps << ")";
  } else {
    what << "forever";
  }
  what << ", and it has kept such a pace for " << steps - stallStart << " steps; the run cannot advance";
  return what.str();
}
