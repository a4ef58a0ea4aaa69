/*
 * Picks between the pool and the calling thread from measured step times. Record adds each step's
 * wall time to the current block, and a full block either starts a trial block the other way or,
 * after a trial, settles on the faster way and on how long to run it before measuring again.
 * ChangeWay and StartOver reset the block, so the first step after either is kept out of the
 * block's mean.
 */
#include "run/pool_choice.h"

#include <algorithm>
#include <cmath>

double PoolChoice::Block::Mean(bool pool) const {
  // Only the opening step was run: its time over the steps, divided by at least one, stands in for
  // the mean.
  if (counted == 0) return spent / static_cast<double>(steps > 0 ? steps : 1);
  if (pool || counted == 1) return sum / static_cast<double>(counted);
  // On one thread the longest counted step is dropped: counted 4, sum 10 ms, longest 4 ms gives
  // (10 - 4) / 3 = 2 ms.
  return (sum - longest) / static_cast<double>(counted - 1);
}

void PoolChoice::ChangeWay() {
  onPool = !onPool;
  opening = true;
  block = Block();
}

void PoolChoice::StartOver() {
  *this = PoolChoice(firstTrial, fewestFree);
  // The first step on one thread follows a change of way all the same.
  opening = true;
}

std::size_t PoolChoice::SizePoolOrStartOver(double free, std::size_t most) {
  if (free < 0.0) return most;
  double const rounded = std::round(free);
  // For example free 3.6 rounds to 4 and, with most 8, puts 4 threads on the steps; any count is
  // clamped to 2 through most.
  if (rounded >= fewestFree) return std::clamp<std::size_t>(static_cast<std::size_t>(rounded), 2, most);
  StartOver();
  return 1;
}

void PoolChoice::Record(double seconds) {
  ++block.steps;
  block.spent += seconds;
  if (!trying) sinceChoice += seconds;
  if (opening) {
    opening = false;
  } else {
    ++block.counted;
    block.sum += seconds;
    block.longest = std::max(block.longest, seconds);
  }
  bool const full = block.counted >= maxSamples || (block.counted >= minSamples && block.sum >= blockTime);
  if (!trying) {
    if (!full) return;
    // Inside the settled time, a chosen way not clearly slower than the other way's last mean just
    // starts a fresh block.
    if (sinceChoice < settledFor && block.Mean(onPool) <= slowerBy * otherMean) {
      block = Block();
      return;
    }
    // This block and a trial the other way decide.
    chosen = block;
    trying = true;
    ChangeWay();
    return;
  }
  double const chosenMean = chosen.Mean(!onPool);
  bool const lost =
      block.spent > slowerBy * chosenMean * static_cast<double>(std::max(block.steps, minSamples)) ||
      (block.counted >= minSamples && block.Mean(onPool) > slowerBy * chosenMean);
  if (!full && !lost) return;
  // A trial ended early counts as at least slowerBy times the chosen mean, so it cannot win.
  double const trialMean = lost ? std::max(block.Mean(onPool), slowerBy * chosenMean) : block.Mean(onPool);
  double const poolMean = onPool ? trialMean : chosenMean;
  double const serialMean = onPool ? chosenMean : trialMean;
  bool const pool = poolMean < poolShare * serialMean;
  double const winnerMean = pool ? poolMean : serialMean;
  otherMean = pool ? serialMean : poolMean;
  // What the block run the way not chosen cost beyond the way chosen.
  Block const& other = pool == onPool ? chosen : block;
  double const otherExtra = other.spent - static_cast<double>(other.steps) * winnerMean;
  // For example, a slower block costing 2 ms extra over two blocks of 10 ms in all gives max(100
  // ms, 80 ms) = 100 ms before measuring again.
  settledFor = std::max(recheckFactor * otherExtra, recheckBlocks * (chosen.spent + block.spent));
  sinceChoice = 0.0;
  trying = false;
  if (pool == onPool) {
    block = Block();
  } else {
    ChangeWay();
  }
}
