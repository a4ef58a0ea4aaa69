#include "node/step_progress.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

unsigned int const halfWindow = StepProgress::window / 2;

// Least growth of the pace held down by a node from one half window to the
// next that is taken to go on: a step that grows by maxCriterionIncrease
// of itself, 1e-6, grows by 0.5 % over a half window.
double const heldGrowth = 1.001;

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

void StepProgress::SetAccuracy(double maxCriterionIncrease) {
  crawlScale = crawlAccuracy / std::max(std::min(maxCriterionIncrease, crawlAccuracy), finestCrawlAccuracy);
}

bool StepProgress::Advances(double time, double dt, double endTime, double smallest, bool cutOntoPoint) {
  // The pace is taken every half window over the last two halves, so that
  // their ratio tells a step that keeps growing from one held down.
  if (steps == 0) {
    halfStart = time - dt;
    lastTime = halfStart;
  }
  ++steps;
  // A step that the points of the profile or of the strain loading, or the
  // exchange's bound, cut short says nothing about the steps after it: a
  // dense record or a bound that loosens later. A step forced through at the
  // floor, or lost in the rounding of the time, follows nothing.
  if ((cutOntoPoint || exchangeBound) && dt > smallest && time > lastTime) ++followedInHalf;
  exchangeBound = false;
  lastTime = time;
  if (++inHalf < halfWindow) return true;
  double const halfGain = time - halfStart;
  double const firstGain = lastHalfGain;
  // Only a step that no refusal holds down keeps growing by increaseDT.
  bool const grows = !refusedInHalf && !refusedInLastHalf;
  bool const heldByNode = refusedByNodeInHalf || refusedByNodeInLastHalf;
  unsigned int const followed = followedInHalf + followedInLastHalf;
  unsigned int const judgedInHalf = halfWindow - followedInHalf;
  lastHalfGain = halfGain;
  bool const grewBefore = grewInLastHalf;
  bool const grew = firstGain > 0.0 && halfGain > heldGrowth * firstGain;
  grewInLastHalf = grew;
  refusedInLastHalf = refusedInHalf;
  refusedInHalf = false;
  refusedByNodeInLastHalf = refusedByNodeInHalf;
  refusedByNodeInHalf = false;
  followedInLastHalf = followedInHalf;
  followedInHalf = 0;
  inHalf = 0;
  halfStart = time;
  // A window that follows the data is neither for nor against the run: a
  // slow pace before it and after it is one and the same. Unless a node
  // refused a step in it: one cut onto a point does not make the steps
  // that the node holds down follow the data, and they are judged.
  if (firstGain < 0.0 || (followed > 0 && !heldByNode)) return true;

  gain = firstGain + halfGain;
  lastStep = dt;
  left = endTime - time;
  needed = StepsToCover(left, firstGain, halfGain, grows);
  heldDown = !grows;
  if (!(left > 0.0) || needed <= reachableSteps) {
    stalled = false;
    return true;
  }
  // A node may hold its steps down and still let them grow, as it does
  // through a heating away from a solvus, where each step may change the
  // distance to it by a fraction of itself. Where the pace grew by
  // heldGrowth or more over three halves in a row and, growing as it grew,
  // would reach the end, the window is not counted; it does not end the
  // slow stretch either, so that a crawl whose pace only wavers, by a step
  // cut onto a point or by the rounding of the clock, is still caught.
  if (heldByNode && grewBefore && grew && StepsToCover(left, firstGain, halfGain, true) <= reachableSteps) {
    return true;
  }
  if (stalled) {
    slowSteps += judgedInHalf;
  } else {
    stalled = true;
    stallStart = steps - window;
    slowSteps = window - followed;
  }
  // A node's kinetics may pass slowly through a stretch that its acceptance
  // test finds hard, such as the nucleation of a fast diffuser, for
  // hundreds of thousands of steps, and for more the more steps its
  // accuracy asks for anyway. A step that nothing refuses and that does not
  // grow, or that only the exchange refuses, keeps its pace.
  std::uint64_t const allowed =
      heldByNode ? static_cast<std::uint64_t>(crawlScale * (double{crawlWindows} * window)) : window;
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
  what << ", and it has kept such a pace for " << slowSteps << " steps; the run cannot advance";
  return what.str();
}
