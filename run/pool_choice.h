// Whether the steps of a run go on a pool or on the calling thread alone,
// chosen from the wall time that steps take either way. The steps run one
// way in blocks; a block is followed by a trial block the other way, and
// the faster way goes on, when the time run since the last choice is large
// against what the slower block cost, or at once when a block takes
// clearly longer than the other way did. A meeting of the threads costs as
// much as the work of a few small nodes, and on a busy machine a thread
// that the system leaves waiting holds up the others: no bound known
// beforehand tells which way is faster, and the answer changes with the
// load and with the work per step.
#pragma once

#include <cstddef>
#include <limits>

class PoolChoice {
public:
  // firstTrial (s, >= 0): see defaultFirstTrial; fewestFree (>= 0): see
  // SizePoolOrStartOver.
  explicit PoolChoice(double firstTrial = defaultFirstTrial, double fewestFree = 2.0)
      : firstTrial(firstTrial), fewestFree(fewestFree), settledFor(firstTrial) {}

  // True while the steps are to run on the pool.
  bool UsePool() const { return onPool; }
  // seconds: wall time (>= 0) of one step run as UsePool said.
  void Record(double seconds);
  // When UsePool has just turned true, sizes the pool or turns it down:
  // the threads to put on the steps, from 2 to most (>= 2), for free
  // processors free for the run (idle or its own, rounded; negative when
  // unknown: most). With fewer than fewestFree the pool cannot gain: 1,
  // and the choice starts over, the steps going on one thread as at the
  // start and the pool being tried again after firstTrial.
  std::size_t SizePoolOrStartOver(double free, std::size_t most);

  // A block ends after maxSamples steps, or after minSamples steps once it
  // has lasted blockTime (s), so that long steps are measured in few. The
  // step after a change of way is left out of the block's mean: threads
  // that slept wake up, caches fill.
  static constexpr std::size_t minSamples = 4;
  static constexpr std::size_t maxSamples = 16;
  static constexpr double blockTime = 5e-3;
  // Steps taking more than slowerBy times those of the other way are
  // clearly slower: such a block of the chosen way has both ways measured
  // again at once, and a trial ends as soon as its steps, the first
  // included, have taken that much longer than the chosen way's and at
  // least minSamples of those, so that a way clearly slower costs little
  // to try even when its first step waits milliseconds for a thread.
  static constexpr double slowerBy = 2.0;
  // The pool is chosen only when its steps take less than this share of
  // the time of the steps on one thread: the threads' processor time is
  // then well spent, and measurement noise does not tip the choice.
  static constexpr double poolShare = 0.9;
  // Time run the chosen way before measuring again, in multiples of what
  // the block of the other way cost beyond it (the measurements then cost
  // about 1 / recheckFactor of the run), and at least in multiples of the
  // two blocks' time (so that ways of equal speed are not measured without
  // end).
  static constexpr double recheckFactor = 50.0;
  static constexpr double recheckBlocks = 8.0;
  // Time (s) run on one thread before the pool is first tried. A trial
  // step may wait for a thread that the system has left without a
  // processor, milliseconds on a busy machine: a run shorter than this
  // would pay that in a noticeable share of its time, and has little time
  // to gain from the threads anyway.
  static constexpr double defaultFirstTrial = 0.1;

private:
  double firstTrial;  // s
  double fewestFree;  // processors

  // Steps run one way in a row.
  struct Block {
    std::size_t steps = 0;    // steps, the first after a change of way included
    std::size_t counted = 0;  // steps of the mean
    double spent = 0.0;       // s, of all the steps
    double sum = 0.0;         // s, of the counted steps
    double longest = 0.0;     // s, the longest counted step
    // s per step. A step on one thread that the system interrupted would
    // have been interrupted on the pool as well: the longest step of a
    // block on one thread is left out. On the pool, where any of the
    // threads may be interrupted, every step counts.
    double Mean(bool onPool) const;
  };
  void ChangeWay();
  // Back to one thread as at the start, from the pool.
  void StartOver();

  bool onPool = false;       // the run starts on the calling thread
  bool trying = false;       // the current block runs the way not chosen
  bool opening = false;      // the next step follows a change of way
  Block block;               // the current block
  Block chosen;              // the block of the chosen way before the trial
  double sinceChoice = 0.0;  // s run since the last choice
  double settledFor;         // s to run so before measuring again
  // s per step of the way not chosen at the last choice; none at first.
  double otherMean = std::numeric_limits<double>::infinity();
};
