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
  // stay too slow.
  static constexpr unsigned int crawlWindows = 100;

  // A refused attempt: by a node's acceptance test (byNode) or by the
  // exchange between connected nodes.
  void Refused(bool byNode) {
    refusedInHalf = true;
    refusedByNodeInHalf = refusedByNodeInHalf || byNode;
  }

  // An accepted step of dt (s) that brought the run to time (s), in a
  // profile that ends at endTime (s), with smallestTimeStep smallest (s).
  // A step longer than smallest that moved the clock was accepted by what
  // controls the step (a node's acceptance test, the points of the profile or
  // of the strain loading, the exchange's bound): a window that holds one
  // advances as the data ask, however slowly. False once the run cannot
  // advance: every one of its last window steps was at most smallest, forced
  // through, or lost in the rounding of the time; at their pace (growing as
  // it grew, when none of them was refused) it would need more than
  // reachableSteps steps to reach endTime; and it has kept to such windows,
  // counted from the first of them, for as many steps as it had taken
  // before and for at least window steps, or crawlWindows windows when a
  // node's acceptance test refused a step in the last window. No allocation.
  bool Advances(double time, double dt, double endTime, double smallest);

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
  double lastTime = 0.0;          // s, time after the step before
  bool controlledInHalf = false;      // a step above the floor moved the clock in the current half
  bool controlledInLastHalf = false;  // one did in the half before
  bool stalled = false;           // the last judged window kept too slow a pace
  std::uint64_t stallStart = 0;   // accepted steps before the slow pace began
  // Of the last judged window, for the message.
  double gain = 0.0;              // s, time gained
  double lastStep = 0.0;          // s, its last step
  double left = 0.0;              // s, time left to the end of the profile
  double needed = 0.0;            // steps that the time left would take
  bool heldDown = false;          // an attempt was refused in it
};
