// StepProgress: whether a run still gets anywhere, judged on its accepted
// steps. A node running alone keeps one; connected nodes share one for their
// common step.
#pragma once

#include <cstdint>
#include <string>

class StepProgress {
public:
  // Accepted steps over which the pace of a run is measured.
  static constexpr unsigned int window = 10000;
  // Steps that a run may still need to reach the end of its profile; beyond,
  // no machine takes them.
  static constexpr double reachableSteps = 1e9;
  // Windows for which a pace that a node's acceptance test holds down may
  // stay too slow, at an accuracy of crawlAccuracy or looser.
  static constexpr unsigned int crawlWindows = 100;
  // maxCriterionIncrease below which a held-down stretch may last longer, in
  // proportion, down to finestCrawlAccuracy: the same stretch takes as many
  // more steps as the accuracy asks. Finer still, a crawl is caught as at
  // finestCrawlAccuracy rather than after days.
  static constexpr double crawlAccuracy = 1e-4;
  static constexpr double finestCrawlAccuracy = 1e-6;

  // The accuracy that the node or nodes ask, their smallest
  // maxCriterionIncrease; crawlAccuracy until set.
  void SetAccuracy(double maxCriterionIncrease);

  // An attempt refused by a node's acceptance test, which holds down the
  // retry and the steps that grow back after it.
  void RefusedByNode() {
    refusedInHalf = true;
    refusedByNodeInHalf = true;
    exchangeBound = false;
  }
  // An attempt of dt (s) refused by the exchange between connected nodes,
  // with smallestTimeStep smallest (s): above it the exchange's bound holds
  // the step as the data ask; at or below, only the range of the contents.
  void RefusedByExchange(double dt, double smallest) {
    refusedInHalf = true;
    exchangeBound = dt > smallest;
  }
  // An attempt of dt (s) at the common step of connected nodes refused, with
  // smallestTimeStep smallest (s): by a node's acceptance test (byNodeTest)
  // or by a node whose state after the exchange broke an invariant
  // (brokenAfterExchange), as RefusedByNode; else by the exchange's bound.
  // A node that the exchange keeps breaking holds the step down itself: as
  // the bound's, its refusals would leave every step after them unjudged.
  void RefusedCommonStep(bool byNodeTest, bool brokenAfterExchange, double dt, double smallest) {
    if (byNodeTest || brokenAfterExchange) {
      RefusedByNode();
    } else {
      RefusedByExchange(dt, smallest);
    }
  }

  // An accepted step of dt (s) that brought the run to time (s), in a
  // profile that ends at endTime (s), with smallestTimeStep smallest (s);
  // cutOntoPoint when the step was cut to end on a point of the profile or
  // of the strain loading. A step longer than smallest that moved the clock
  // and was cut onto a point, or taken after the exchange's bound refused a
  // longer one, follows the data and counts neither for nor against the
  // run. Every other step is judged, whatever its length: forced through
  // below smallest, held down by a node's acceptance test, growing by
  // increaseDT, or lost in the rounding of the time. A window that holds a
  // step that follows the data is judged only when a node's acceptance test
  // refused an attempt in it, on its other steps: the steps that the node
  // holds down. False once the run cannot advance: at the pace of the last
  // window steps, judged (growing as it grew, when none of them was
  // refused), it would need more than reachableSteps steps to reach
  // endTime; and it has kept to such windows, counting the judged steps
  // from the first of them, for as many steps as it had taken before and
  // for at least window steps, or crawlWindows windows (scaled by
  // SetAccuracy) when a node's acceptance test refused a step in the last
  // window. No allocation.
  bool Advances(double time, double dt, double endTime, double smallest, bool cutOntoPoint);

  // Whether an attempt was refused within the window of a false Advances.
  bool HeldDown() const { return heldDown; }

  // Why the run stops, after a false Advances, for smallestTimeStep smallest
  // (s): the time gained over the last window steps, the last step, the time
  // left and the steps it would take, and how long the run kept that pace.
  std::string Message(double smallest) const;

private:
  std::uint64_t steps = 0;        // accepted steps of the run
  unsigned int inHalf = 0;        // accepted steps in the current half window
  double halfStart = 0.0;         // s, time at the start of the current half
  double lastHalfGain = -1.0;     // s, time gained over the half before; < 0 before one ended
  bool refusedInHalf = false;     // an attempt was refused in the current half
  bool refusedInLastHalf = false; // one was in the half before
  bool refusedByNodeInHalf = false;      // a node refused an attempt in the current half
  bool refusedByNodeInLastHalf = false;  // one did in the half before
  bool exchangeBound = false;     // the exchange's bound refused the last attempt
  double lastTime = 0.0;          // s, time after the step before
  unsigned int followedInHalf = 0;      // steps of the current half that followed the data
  unsigned int followedInLastHalf = 0;  // those of the half before
  bool grewInLastHalf = false;  // the half before gained more than the one before it
  bool stalled = false;           // the last judged window kept too slow a pace
  std::uint64_t stallStart = 0;   // accepted steps before the slow pace began
  std::uint64_t slowSteps = 0;    // judged steps since then
  // Of the last judged window, for the message.
  double gain = 0.0;              // s, time gained
  double lastStep = 0.0;          // s, its last step
  double left = 0.0;              // s, time left to the end of the profile
  double needed = 0.0;            // steps that the time left would take
  bool heldDown = false;          // an attempt was refused in it
  double crawlScale = 1.0;        // of the crawl allowed, from SetAccuracy
};
