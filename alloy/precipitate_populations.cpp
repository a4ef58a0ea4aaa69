// Populations of lin and quad: the particles of a phase that lie apart in
// radius, such as the coarse ones of a first hold and those nucleated by a
// second, colder one, each laid on an even grid of its own. One grid over
// both would read the fine population at one or two of its radii.
#include "alloy/precipitate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alloy/class_workspace.h"
#include "foundation/number_text.h"

namespace {

using classworkspace::Workspace;
using classworkspace::workspace;

// The rule that parts a phase into populations. Each class keeps the population it was laid on a grid with, so
// that where a phase's particles part is decided once, as they nucleate,
// and not again from the shape of the classes at every re-grid. The nuclei
// since the last re-grid are taken in groups: those up to kCoreReach times
// the radius below which kCoreShare of their number lies, then the nuclei
// beyond, parted the same way. Those beyond are the few that grew in the
// heat of a cooling, which would spread a grid thin over the many nucleated
// in the cold; the nuclei below, however small, stretch the grid by less
// than its lowest radius. A group joins the population that holds the
// largest share of its number within kNear of the group's radii, when that
// share reaches kNearShare, or a population at whose foot it lies and of
// which it holds less than kNearShare, and otherwise starts one of its own.
// Two populations become one once the mean radius of each lies within the
// other's radii; beyond kMostPopulations, the two of nearest mean radius do.
constexpr double kCoreShare = 0.9;
constexpr double kCoreReach = 2.0;
constexpr double kNear = 2.0;
constexpr double kNearShare = 0.01;
constexpr std::size_t kMostPopulations = 4;

std::string ThreeDigits(double value) {
  std::string text;
  AppendNumber(text, value, 3);
  return text;
}

// The classes of one population, or of a group of nuclei, summed up.
struct Population {
  double lo = 0.0;      // m, smallest radius
  double hi = 0.0;      // m, largest radius
  double number = 0.0;  // per m3
  double moment = 0.0;  // sum of N R, m per m3
  bool alive = false;
  double Mean() const { return number > 0.0 ? moment / number : 0.5 * (lo + hi); }
  void Add(double r, double n) {
    if (!alive) {
      lo = hi = r;
      alive = true;
    }
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    number += n;
    moment += n * r;
  }
  void Absorb(Population& other) {
    if (!alive) {
      *this = other;
      other.alive = false;
      return;
    }
    lo = std::min(lo, other.lo);
    hi = std::max(hi, other.hi);
    number += other.number;
    moment += other.moment;
    other.alive = false;
  }
};

bool Meet(Population const& a, Population const& b) {
  double const ma = a.Mean();
  double const mb = b.Mean();
  return ma >= b.lo && ma <= b.hi && mb >= a.lo && mb <= a.hi;
}

// Parts nuclei sorted by radius, order[first] to order[last - 1], into
// groups: those up to kCoreReach times the radius below which kCoreShare of
// their number lies, then, parted the same way, those beyond. Appends to
// ends the index past each group.
void PartBatch(std::vector<double> const& radius, std::vector<double> const& number,
               std::vector<std::size_t> const& order, std::size_t first, std::size_t last,
               std::vector<std::size_t>& ends) {
  while (first < last) {
    double total = 0.0;
    for (std::size_t k = first; k < last; ++k) total += number[order[k]];
    double core = radius[order[last - 1]];
    double held = 0.0;
    for (std::size_t k = first; k < last && total > 0.0; ++k) {
      held += number[order[k]];
      if (held >= kCoreShare * total) {
        core = radius[order[k]];
        break;
      }
    }
    std::size_t end = first;
    while (end < last && radius[order[end]] <= core * kCoreReach) ++end;
    ends.push_back(end);
    first = end;
  }
}

// The populations of a phase while they are assigned, in slots; a class's
// label is the slot of its population. One slot more than the budget, so
// that a group may start a population of its own before Settle brings them
// back to kMostPopulations.
constexpr std::size_t kSlots = kMostPopulations + 1;
using Slots = std::array<Population, kSlots>;

// Population `from`, and every class labelled with it, become part of `into`.
void MergeInto(Slots& pops, std::vector<std::uint8_t>& labels, std::size_t into, std::size_t from) {
  pops[into].Absorb(pops[from]);
  for (std::uint8_t& label : labels)
    if (label == from) label = static_cast<std::uint8_t>(into);
}

// Merges the first two populations, in slot order, that meet; false when no
// two do.
bool MergeFirstThatMeet(Slots& pops, std::vector<std::uint8_t>& labels) {
  for (std::size_t a = 0; a < kSlots; ++a)
    for (std::size_t b = a + 1; b < kSlots; ++b)
      if (pops[a].alive && pops[b].alive && Meet(pops[a], pops[b])) {
        MergeInto(pops, labels, a, b);
        return true;
      }
  return false;
}

// Merges the two populations of nearest mean radius, as a ratio; the first
// such pair in slot order.
void MergeNearestTwo(Slots& pops, std::vector<std::uint8_t>& labels) {
  std::size_t into = 0;
  std::size_t from = 0;
  double nearest = -1.0;
  for (std::size_t a = 0; a < kSlots; ++a)
    for (std::size_t b = a + 1; b < kSlots; ++b) {
      if (!pops[a].alive || !pops[b].alive) continue;
      double const distance = std::fabs(std::log(pops[a].Mean() / pops[b].Mean()));
      if (nearest < 0.0 || distance < nearest) {
        nearest = distance;
        into = a;
        from = b;
      }
    }
  MergeInto(pops, labels, into, from);
}

// Populations that meet become one; then, beyond the budget, the two of
// nearest mean radius do. Only one population can be beyond it: the one a
// group has just started.
void Settle(Slots& pops, std::vector<std::uint8_t>& labels) {
  while (MergeFirstThatMeet(pops, labels)) {
  }
  std::size_t const alive = static_cast<std::size_t>(
      std::count_if(pops.begin(), pops.end(), [](Population const& p) { return p.alive; }));
  if (alive > kMostPopulations) MergeNearestTwo(pops, labels);
}

// The slot that a group of nuclei joins: the population that holds the
// largest share of its number within kNear of the group's radii (the later
// slot on a tie), when that share reaches kNearShare; otherwise a free slot,
// where the group starts a population of its own. What a population holds
// near the group is read on the laid classes alone, 0 to laid - 1; the
// nuclei of the groups before count only in its whole number.
std::size_t SlotJoined(Population const& group, Slots const& pops, std::vector<double> const& radius,
                       std::vector<double> const& number, std::vector<std::uint8_t> const& labels,
                       std::size_t laid) {
  double const from = group.lo / kNear;
  double const to = group.hi * kNear;
  std::array<double, kSlots> near{};
  for (std::size_t i = 0; i < laid; ++i)
    if (radius[i] >= from && radius[i] <= to) near[labels[i]] += number[i];
  std::size_t joined = kSlots;
  double largestShare = kNearShare;
  for (std::size_t p = 0; p < kSlots; ++p) {
    if (!pops[p].alive || !(pops[p].number > 0.0)) continue;
    double const share = near[p] / pops[p].number;
    if (share >= largestShare) {
      largestShare = share;
      joined = p;
    }
  }
  if (joined < kSlots) return joined;
  // Nuclei fewer than kNearShare of a population, no further than kNear
  // below its smallest class or within its radii, are the last of its own
  // nucleation, which would not last as a population: its grid reaches them
  // by less than its lowest radius, and they are too few to spoil it.
  for (std::size_t p = 0; p < kSlots; ++p) {
    if (!pops[p].alive) continue;
    if (group.lo >= pops[p].lo / kNear && group.hi <= pops[p].hi &&
        group.number < kNearShare * pops[p].number &&
        (joined == kSlots || pops[p].number > pops[joined].number))
      joined = p;
  }
  if (joined < kSlots) return joined;
  // Settled, the populations leave a slot free.
  std::size_t free = 0;
  while (pops[free].alive) ++free;
  return free;
}

// Labels the classes 0, 1, ... in increasing mean radius of their
// populations (slot order on a tie); returns how many populations there are.
std::size_t RankByMeanRadius(Slots const& pops, std::vector<std::uint8_t>& labels) {
  std::array<std::size_t, kSlots> byMean{};
  std::size_t count = 0;
  for (std::size_t p = 0; p < kSlots; ++p) {
    if (!pops[p].alive) continue;
    std::size_t k = count++;
    for (; k > 0 && pops[byMean[k - 1]].Mean() > pops[p].Mean(); --k) byMean[k] = byMean[k - 1];
    byMean[k] = p;
  }
  std::array<std::uint8_t, kSlots> rank{};
  for (std::size_t k = 0; k < count; ++k) rank[byMean[k]] = static_cast<std::uint8_t>(k);
  for (std::uint8_t& label : labels) label = rank[label];
  return count;
}

}  // namespace

std::size_t Precipitate::AssignPopulations(std::vector<std::uint8_t>& labels) {
  std::size_t const n = numberOfClass;
  // Classes 0 to laid - 1 were laid on a grid, each with its population; the
  // classes past them are the nuclei since.
  std::size_t const laid = std::min(population.size(), n);
  labels.resize(n);
  auto const laidEnd = population.begin() + static_cast<std::ptrdiff_t>(laid);
  if (laid == n && std::adjacent_find(population.begin(), laidEnd, std::not_equal_to<>()) == laidEnd) {
    // The common re-grid: every class laid on one grid, no nucleus since.
    std::fill(labels.begin(), labels.end(), std::uint8_t{0});
    return 1;
  }

  Slots pops{};
  for (std::size_t i = 0; i < laid; ++i) {
    // A re-grid labels no class past the budget; the bound keeps any other
    // label within the slots.
    std::size_t const slot = std::min<std::size_t>(population[i], kMostPopulations - 1);
    labels[i] = static_cast<std::uint8_t>(slot);
    pops[slot].Add(radius[i], number[i]);
  }
  Settle(pops, labels);

  // The nuclei since the last re-grid, in increasing radius, in groups.
  Workspace& scratch = workspace();
  std::vector<std::size_t>& nuclei = scratch.order;
  nuclei.clear();
  for (std::size_t i = laid; i < n; ++i) nuclei.push_back(i);
  std::sort(nuclei.begin(), nuclei.end(), [&](std::size_t a, std::size_t b) { return radius[a] < radius[b]; });
  std::vector<std::size_t>& groupEnds = scratch.groupEnds;
  groupEnds.clear();
  PartBatch(radius, number, nuclei, 0, nuclei.size(), groupEnds);
  // Group after group, from the smallest nuclei up, so that a group joins
  // the populations as the groups before it left them.
  std::size_t first = 0;
  for (std::size_t const end : groupEnds) {
    Population group;
    for (std::size_t k = first; k < end; ++k) group.Add(radius[nuclei[k]], number[nuclei[k]]);
    std::size_t const slot = SlotJoined(group, pops, radius, number, labels, laid);
    for (std::size_t k = first; k < end; ++k) labels[nuclei[k]] = static_cast<std::uint8_t>(slot);
    pops[slot].Absorb(group);
    Settle(pops, labels);
    first = end;
  }

  std::size_t const count = RankByMeanRadius(pops, labels);
  if (count > 1 && laid < n) LogPopulationsApart(count, radius[nuclei.front()]);
  return count;
}

// Frame of the grid schemes lin and quad: lays each population
// (AssignPopulations) on an even grid of its own; a phase of one population
// is laid on one grid.
void Precipitate::RegridOnEvenGrid(FillInterior fillInterior) {
  const std::size_t n = numberOfClass;
  const unsigned int T = targetClassNumber;
  // Below two grid classes there is no grid step and no pair of end classes.
  if (n < 2 || T < 2) return;
  Workspace& scratch = workspace();
  std::vector<std::uint8_t>& labels = scratch.labels;
  std::size_t const count = AssignPopulations(labels);
  if (count == 1) {
    LayEvenGrid(fillInterior, T);
    population.assign(numberOfClass, 0);
    return;
  }
  // Each population in turn, its classes in increasing radius, takes the
  // place of the phase's classes, is laid on a grid of its own and is
  // appended to the new list.
  std::vector<std::size_t>& order = scratch.order;
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return labels[a] != labels[b] ? labels[a] < labels[b] : radius[a] < radius[b];
  });
  std::vector<double>& allR = scratch.allRadius;
  std::vector<double>& allN = scratch.allNumber;
  allR.resize(n);
  allN.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    allR[i] = radius[order[i]];
    allN[i] = number[order[i]];
  }
  std::vector<std::uint8_t>& sortedLabels = scratch.outLabels;
  sortedLabels.resize(n);
  for (std::size_t i = 0; i < n; ++i) sortedLabels[i] = labels[order[i]];
  std::vector<double>& outR = scratch.outRadius;
  std::vector<double>& outN = scratch.outNumber;
  outR.clear();
  outN.clear();
  population.clear();
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first + 1;
    while (last < n && sortedLabels[last] == sortedLabels[first]) ++last;
    radius.assign(allR.begin() + static_cast<std::ptrdiff_t>(first), allR.begin() + static_cast<std::ptrdiff_t>(last));
    number.assign(allN.begin() + static_cast<std::ptrdiff_t>(first), allN.begin() + static_cast<std::ptrdiff_t>(last));
    numberOfClass = last - first;
    // A population of no measurable number or volume has no mean radius or
    // volume fraction to restore: it stays as it stands.
    if (MeanRadius() > 0.0 && VolumeFraction() > 0.0) LayEvenGrid(fillInterior, T);
    outR.insert(outR.end(), radius.begin(), radius.end());
    outN.insert(outN.end(), number.begin(), number.end());
    population.insert(population.end(), radius.size(), sortedLabels[first]);
    first = last;
  }
  // Populations may overlap (the shrinking classes of a coarse one pass
  // through a fresh one): the list is ordered by radius as a whole.
  std::size_t const total = outR.size();
  order.resize(total);
  for (std::size_t i = 0; i < total; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return outR[a] < outR[b]; });
  radius.resize(total);
  number.resize(total);
  sortedLabels.assign(population.begin(), population.end());
  for (std::size_t i = 0; i < total; ++i) {
    radius[i] = outR[order[i]];
    number[i] = outN[order[i]];
    population[i] = sortedLabels[order[i]];
  }
  numberOfClass = total;
}

void Precipitate::LogPopulationsApart(std::size_t count, double nucleus) {
  if (populationsLogged) return;
  populationsLogged = true;
  const char* scheme = classManagementType == 5.0 ? "quad" : "lin";
  error.Warning(std::string("Class management ") + scheme + " of " + name + ": its particles fall into " +
                std::to_string(count) + " populations apart in radius (nuclei from " + ThreeDigits(nucleus) +
                " m); each population of two classes or more is laid on an even grid of " +
                std::to_string(targetClassNumber) + " classes of its own, up to " +
                std::to_string(kMostPopulations) + " populations.");
}
