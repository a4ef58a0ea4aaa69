// Class management of a precipitate phase: the schemes that split, merge or
// re-grid its size classes while keeping its volume fraction.
#include "alloy/precipitate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/number_text.h"

namespace {

// Absolute floor on a radius gap, m (the double-precision epsilon): a gap at
// or below it is treated as no gap, because it divides a number density.
constexpr double kGapFloor = 2.220446049250313e-16;

// Start values of the search for the smallest and the largest radius, m.
constexpr double kRadiusSearchMin = 1e300;
constexpr double kRadiusSearchMax = 1e-300;

// Scratch lists of one call, kept between calls so that a re-grid on every
// accepted step allocates nothing once they have reached the working size.
// They live outside Precipitate so that the trial-step copies of a phase do
// not copy them; their contents mean nothing between calls.
struct Workspace {
  std::vector<double> radius;
  std::vector<double> value;
  std::vector<double> keptRadius;
  std::vector<double> keptNumber;
  std::vector<PrecipitateClass> classes;
  std::vector<std::uint8_t> labels;
  std::vector<std::size_t> order;
  std::vector<std::uint8_t> outLabels;
  std::vector<std::size_t> groupEnds;
  std::vector<double> allRadius;
  std::vector<double> allNumber;
  std::vector<double> outRadius;
  std::vector<double> outNumber;
};

Workspace& workspace() {
  static thread_local Workspace scratch;
  return scratch;
}

// Multiplies every entry by target / current, and returns that factor. Without
// a current value (every number density zero) the ratio has no meaning and the
// entries stay as they are: the factor returned is then 1.
double ScaleTo(std::vector<double>& values, double target, double current) {
  if (current == 0.0) return 1.0;
  const double factor = target / current;
  if (!std::isfinite(factor)) return 1.0;
  for (double& v : values) v *= factor;
  return factor;
}

bool AnyAbove(std::vector<double> const& values, double bound) {
  return std::any_of(values.begin(), values.end(), [bound](double v) { return v > bound; });
}

std::string ThreeDigits(double value) {
  std::string text;
  AppendNumber(text, value, 3);
  return text;
}

// Populations of lin and quad. Each class keeps the population it was laid
// on a grid with, so that where a phase's particles part is decided once,
// as they nucleate, and not again from the shape of the classes at every
// re-grid. The nuclei since the last re-grid are taken in groups: those up
// to kCoreReach times the radius below which kCoreShare of their number
// lies, then the nuclei beyond, parted the same way. Those beyond are the
// few that grew in the heat of a cooling, which would spread a grid thin
// over the many nucleated in the cold; the nuclei below, however small,
// stretch the grid by less than its lowest radius. A group joins the
// population that holds the largest share of its number within kNear of the
// group's radii, when that share reaches kNearShare, and otherwise starts
// one of its own. Two populations become one once the mean radius of each
// lies within the other's radii; beyond kMostPopulations, the two of nearest
// mean radius do.
constexpr double kCoreShare = 0.9;
constexpr double kCoreReach = 2.0;
constexpr double kNear = 2.0;
constexpr double kNearShare = 0.01;
constexpr std::size_t kMostPopulations = 4;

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

void RadiusRange(std::vector<double> const& radius, std::size_t n, double& rMin, double& rMax) {
  rMin = kRadiusSearchMin;
  rMax = kRadiusSearchMax;
  for (std::size_t i = 0; i < n; ++i) {
    if (radius[i] < rMin) rMin = radius[i];
    if (radius[i] > rMax) rMax = radius[i];
  }
}

bool HasStrictDescent(std::vector<double> const& radius, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (radius[i - 1] > radius[i]) return true;
  return false;
}

// Whether neighbouring classes are better taken as one class by a grid of
// step dR: together they hold groupNumber over groupWidth, and `sampled` of
// it is spread over a gap between two of them. A class nucleated a sliver
// above an older one (the first class of the last grid) leaves the older
// class's number over that sliver: read there, its number per unit radius
// f = sampled / gap gives a grid class many times what the classes hold, the
// mean-radius rescaling then stretches every radius, and re-grid after
// re-grid a class ends far below an atom, where the growth rate is not a
// number. The classes are one when (f - fp) dR > groupNumber, with
// fp = groupNumber / groupWidth: the sliver would create more precipitates
// than they hold; and when f > 2 fp, which gaps of equal width never give,
// so that a steep but resolved change of the numbers is no sliver.
bool OneClass(double sampled, double gap, double groupNumber, double groupWidth, double dR) {
  // Both tests multiplied by gap * groupWidth > 0; the cheaper one first.
  return sampled * groupWidth > 2.0 * groupNumber * gap &&
         sampled * dR * groupWidth > groupNumber * gap * (groupWidth + dR);
}

// Whether the classes kept - 3 to kept - 1 span less than a grid step dR,
// the least that a cluster of slivers below the next class needs.
inline bool Crowded(std::vector<double> const& radius, std::size_t kept, double dR) {
  return kept >= 3 && radius[kept - 1] - radius[kept - 3] < dR;
}

// Keeps in (sampled, gap) the denser of the two: number per unit radius
// sampled / gap against number / width.
void KeepDensest(double number, double width, double& sampled, double& gap) {
  if (number * gap > sampled * width) {
    sampled = number;
    gap = width;
  }
}

// Sum of number[first] to number[last - 1], last - first >= 2, taken from the
// top pair down, as the judgements below take it.
double GroupNumber(std::vector<double> const& number, std::size_t first, std::size_t last) {
  double sum = number[last - 2] + number[last - 1];
  for (std::size_t j = last - 2; j > first;) sum += number[--j];
  return sum;
}

// A cluster of slivers: three classes or more, crowded into less than a grid
// step and less than the gap that parts them from the next class. Every pair
// of it can fail OneClass: measured against a class of the same cluster, its
// density is no higher than the pair's own, and measured against the next
// class, a class at the cluster's edge may hold so much that the pair's
// density looks ordinary, while a sliver inside still reads as many times
// what the cluster holds. So a cluster is judged whole, over its densest gap.
// This is the judgement of the clusters that end with class kept - 1 below
// the class at `next`, the classes j to kept - 1 from j = kept - 3 down, each
// as one class with j over the width up to `next`: the first j that is one,
// kept when none is.
std::size_t SliverClusterBelow(std::vector<double> const& radius, std::vector<double> const& number,
                               std::size_t kept, double next, double dR) {
  double const top = radius[kept - 1];
  // The span grows as j goes down while both of its bounds stay: the first
  // class that a cluster cannot take ends them all.
  double const bound = std::min(dR, next - top);
  std::size_t j = kept - 2;
  double groupNumber = number[j] + number[j + 1];
  double sampled = number[j];
  double gap = top - radius[j];
  while (j > 0 && top - radius[j - 1] < bound) {
    --j;
    groupNumber += number[j];
    KeepDensest(number[j], radius[j + 1] - radius[j], sampled, gap);
    if (OneClass(sampled, gap, groupNumber, next - radius[j], dR)) return j;
  }
  return kept;
}

// The judgement of MergeSlivers as the class at radius `next` comes above the
// first kept >= 2 sorted distinct classes: a class j such that the classes j
// to kept - 1 are one class with j, spread up to `next`; kept when there is
// none. First the top pair, over its lower gap; then, where the top three
// classes are crowded (crowded = Crowded(radius, kept, dR)), the clusters.
inline std::size_t SliverBelow(std::vector<double> const& radius, std::vector<double> const& number,
                               std::size_t kept, double next, double dR, bool crowded) {
  std::size_t const j = kept - 2;
  if (OneClass(number[j], radius[j + 1] - radius[j], number[j] + number[j + 1], next - radius[j], dR)) return j;
  return crowded ? SliverClusterBelow(radius, number, kept, next, dR) : kept;
}

// The judgement at the top of the first kept sorted distinct classes, once
// every class has come: a class a such that the classes a to kept - 1 are one
// class with the last, spread down to the class below a; kept when there is
// none. First the top pair, both classes spread over the gap between them;
// then the clusters of slivers (SliverClusterBelow) that end with the last
// class, each against the gap below it.
std::size_t SliverAtTop(std::vector<double> const& radius, std::vector<double> const& number, std::size_t kept,
                        double dR) {
  if (kept < 3) return kept;
  std::size_t a = kept - 2;
  double const last = radius[kept - 1];
  double groupNumber = number[a] + number[a + 1];
  double sampled = std::max(number[a], number[a + 1]);
  double gap = last - radius[a];
  if (OneClass(sampled, gap, groupNumber, last - radius[a - 1], dR)) return a;
  // The gap below a cluster changes with its lowest class: only the grid step
  // bounds the walk.
  while (a > 1 && last - radius[a - 1] < dR) {
    --a;
    groupNumber += number[a];
    KeepDensest(number[a], radius[a + 1] - radius[a], sampled, gap);
    if (last - radius[a] < radius[a] - radius[a - 1] &&
        OneClass(sampled, gap, groupNumber, last - radius[a - 1], dR)) {
      return a;
    }
  }
  return kept;
}

// Merges the slivers (SliverBelow, SliverAtTop) among the first m sorted
// distinct classes, radius[j] and number[j], in place, and returns the new
// count. A group below a class takes the radius of its lowest class and the
// width up to that class; a group at the top goes into the last class, over
// the width down to the class below it, so that the first and the last
// radius stay. A class formed by a merge is judged again.
std::size_t MergeSlivers(std::vector<double>& radius, std::vector<double>& number, std::size_t m, double dR) {
  // Until a first merge the classes kept are the list as it stands, so a
  // scan that writes nothing finds it, and the re-grid without a sliver, the
  // common one, pays only that scan. Its Crowded is the width of the pair
  // just judged, already at hand.
  std::size_t i = 2;
  for (bool crowded = false; i < m; ++i) {
    if (SliverBelow(radius, number, i, radius[i], dR, crowded) < i) break;
    crowded = Crowded(radius, i + 1, dR);
  }
  if (i == m && SliverAtTop(radius, number, m, dR) == m) return m;
  std::size_t kept = i;
  for (; i < m; ++i) {
    while (kept >= 2) {
      std::size_t const j = SliverBelow(radius, number, kept, radius[i], dR, Crowded(radius, kept, dR));
      if (j == kept) break;
      number[j] = GroupNumber(number, j, kept);
      kept = j + 1;
    }
    radius[kept] = radius[i];
    number[kept] = number[i];
    ++kept;
  }
  for (std::size_t a = SliverAtTop(radius, number, kept, dR); a < kept; a = SliverAtTop(radius, number, kept, dR)) {
    number[a] = GroupNumber(number, a, kept);
    radius[a] = radius[kept - 1];
    kept = a + 1;
  }
  return kept;
}

// Number per unit radius (per m3 per m) of the sorted classes, each over the
// gap to its upper neighbour, the last over the gap below it, for a grid of
// T classes over the same radii. Classes of equal radius count as one class
// (their numbers summed), since a zero-width gap has no density, and so do
// the slivers of MergeSlivers. Fills the first m entries of
// oldRadius and density with the radii kept and their densities, and returns
// m; entries past m mean nothing.
std::size_t BuildDensities(std::vector<double> const& radius, std::vector<double> const& number,
                           std::size_t n, unsigned int T, std::vector<double>& oldRadius,
                           std::vector<double>& density) {
  if (oldRadius.size() < n) oldRadius.resize(n);
  if (density.size() < n) density.resize(n);
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (m > 0 && radius[i] == oldRadius[m - 1]) {
      density[m - 1] += number[i];
    } else {
      oldRadius[m] = radius[i];
      density[m] = number[i];
      ++m;
    }
  }
  if (m < 2) return m;
  // The step of the grid that BuildGrid lays over these radii.
  double const dR = (oldRadius[m - 1] - oldRadius[0]) / static_cast<double>(T - 1u);
  m = MergeSlivers(oldRadius, density, m, dR);
  for (std::size_t j = 0; j + 1 < m; ++j) density[j] = density[j] / std::fabs(oldRadius[j + 1] - oldRadius[j]);
  density[m - 1] = density[m - 1] / std::fabs(oldRadius[m - 1] - oldRadius[m - 2]);
  return m;
}

// Replaces the classes by T zero-number classes equally spaced from rFirst to
// rLast; returns the grid step, m.
double BuildGrid(std::vector<double>& radius, std::vector<double>& number, unsigned int T,
                 double rFirst, double rLast) {
  const double dR = (rLast - rFirst) / static_cast<double>(T - 1u);
  radius.resize(T);
  number.assign(T, 0.0);
  for (unsigned int k = 0; k < T; ++k) radius[k] = rFirst + static_cast<double>(k) * dR;
  return dR;
}

// Adds the n sorted classes oldRadius[j], oldNumber[j] to the T >= 2 classes
// of gridNumber, laid evenly from rFirst (m) over span (m, > 0, at least the
// reach of the old radii beyond rFirst), each old class shared between the
// two grid classes that bracket it in proportion to its distance from each.
// Over the exact span this keeps the number and the first moment, and raises
// the third moment (r^3 is convex), so that rescaling to the volume fraction
// can only lower the numbers.
void ShareBetweenBrackets(std::vector<double> const& oldRadius, std::vector<double> const& oldNumber,
                          std::size_t n, double rFirst, double span, unsigned int T,
                          std::vector<double>& gridNumber) {
  const double last = static_cast<double>(T - 1u);
  for (std::size_t j = 0; j < n; ++j) {
    const double x = ((oldRadius[j] - rFirst) / span) * last;
    // x cannot exceed T - 1; the bound only keeps k + 1 a valid class
    // should rounding ever land x on T - 1 exactly.
    const std::size_t k = x < last ? static_cast<std::size_t>(x) : static_cast<std::size_t>(T - 2u);
    gridNumber[k] += (static_cast<double>(k + 1) - x) * oldNumber[j];
    gridNumber[k + 1] += (x - static_cast<double>(k)) * oldNumber[j];
  }
}

}  // namespace

void Precipitate::ClassManagement() {
  if (!classManagementAllowed) return;
  if (classManagementType == 1.0) return;
  if (classManagementType == 2.0) {
    OldClassManagement();
  } else if (classManagementType == 3.0) {
    LinClassManagement();
  } else if (classManagementType == 4.0) {
    DistribClassManagement();
  } else if (classManagementType == 5.0) {
    QuadClassManagement();
  } else if (classManagementType == 6.0) {
    OldClassManagementWithLessClass();
  } else {
    error.Fatal("Uncorrect choice of class management method.");
  }
}

void Precipitate::SortDistribution() {
  std::vector<PrecipitateClass>& classes = workspace().classes;
  classes.clear();
  for (std::size_t i = 0; i < numberOfClass; ++i) classes.emplace_back(radius[i], number[i]);
  std::sort(classes.begin(), classes.end());
  radius.clear();
  number.clear();
  for (PrecipitateClass const& c : classes) {
    radius.push_back(c.radius);
    number.push_back(c.number);
  }
}

// Splits every examined gap wider than W = 2 (Rmax - Rmin) / targetClassNumber
// by a class at its midpoint, taking the list in its stored order.
void Precipitate::OldClassManagement() {
  const double V0 = VolumeFraction();
  const std::size_t n = numberOfClass;
  double rMin = 0.0;
  double rMax = 0.0;
  RadiusRange(radius, n, rMin, rMax);
  if (n <= 2) return;
  const double W = 2.0 * (rMax - rMin) / static_cast<double>(targetClassNumber);

  // Positions 1 .. lastExamined are examined, each against the original
  // neighbours: an inserted class is never examined, so the pass amounts to
  // one test per original position below n - 2 (position 1 always).
  const std::size_t lastExamined = std::max<std::size_t>(1, n - 3);
  auto splits = [&](std::size_t i, double nextRadius) {
    return std::fabs(radius[i - 1] - radius[i]) > W && std::fabs(radius[i] - nextRadius) > kGapFloor;
  };
  std::size_t added = 0;
  for (std::size_t i = 1; i <= lastExamined; ++i)
    if (splits(i, radius[i + 1])) ++added;
  // Without a split the rescaling factor would be exactly 1.
  if (added == 0) return;

  // Expand in place from the top down: every write lands at or above the
  // position being read, so only the upper neighbour's radius, which may
  // already be overwritten, is carried over from the previous step.
  radius.resize(n + added);
  number.resize(n + added);
  std::size_t write = n + added;
  double upperRadius = 0.0;
  bool halve = false;  // the class being written precedes a split gap
  for (std::size_t i = n; i-- > 0;) {
    const double r = radius[i];
    const double N = number[i];
    const bool split = i >= 1 && i <= lastExamined && splits(i, upperRadius);
    --write;
    radius[write] = r;
    number[write] = halve ? 0.5 * N : N;
    if (split) {
      // Magnitudes of the gaps, so that an unsorted list gives no negative number.
      --write;
      radius[write] = 0.5 * (r + radius[i - 1]);
      number[write] = 0.25 * (N * std::fabs(r - radius[i - 1]) / std::fabs(upperRadius - r) + number[i - 1]);
    }
    halve = split;
    upperRadius = r;
  }
  numberOfClass = radius.size();
  ScaleTo(number, V0, VolumeFraction());
}

// The old scheme, then a merge of every gap narrower than
// w = 0.5 (Rmax - Rmin) / targetClassNumber, again in stored order.
void Precipitate::OldClassManagementWithLessClass() {
  const double V0 = VolumeFraction();
  if (numberOfClass <= 2) return;
  OldClassManagement();
  numberOfClass = radius.size();
  double rMin = 0.0;
  double rMax = 0.0;
  RadiusRange(radius, numberOfClass, rMin, rMax);
  const double w = (rMax - rMin) * 0.5 / static_cast<double>(targetClassNumber);

  // Compaction in place: class j is radius[kept], its next neighbours are
  // radius[next] and radius[next + 1]; a merge drops radius[next] and examines
  // class j again. A merge needs class j + 2, so the last gap is never merged.
  const std::size_t count = numberOfClass;
  std::size_t kept = 0;
  std::size_t next = 1;
  while (next + 1 < count) {
    const double gap = std::fabs(radius[next] - radius[kept]);
    if (w > gap && gap > kGapFloor) {
      number[kept] = (std::fabs(radius[next + 1] - radius[kept]) / gap) * number[kept];
    } else {
      ++kept;
      radius[kept] = radius[next];
      number[kept] = number[next];
    }
    ++next;
  }
  for (; next < count; ++next) {
    ++kept;
    radius[kept] = radius[next];
    number[kept] = number[next];
  }
  radius.resize(kept + 1);
  number.resize(kept + 1);
  numberOfClass = kept + 1;
  ScaleTo(number, V0, VolumeFraction());
}

std::size_t Precipitate::AssignPopulations(std::vector<std::uint8_t>& labels) {
  std::size_t const n = numberOfClass;
  std::size_t const labelled = std::min(population.size(), n);
  labels.resize(n);
  // The common case: every class laid on one grid, no nucleus since.
  if (labelled == n) {
    bool one = true;
    for (std::size_t i = 1; i < n && one; ++i) one = population[i] == population[0];
    if (one) {
      std::fill(labels.begin(), labels.end(), std::uint8_t{0});
      return 1;
    }
  }
  // One slot more than the budget: a population beyond it is merged at once.
  std::array<Population, kMostPopulations + 1> pops{};
  for (std::size_t i = 0; i < labelled; ++i) {
    std::size_t const p = std::min<std::size_t>(population[i], kMostPopulations - 1);
    labels[i] = static_cast<std::uint8_t>(p);
    pops[p].Add(radius[i], number[i]);
  }
  // Population b becomes part of a.
  auto merge = [&](std::size_t a, std::size_t b) {
    pops[a].Absorb(pops[b]);
    for (std::uint8_t& l : labels)
      if (l == b) l = static_cast<std::uint8_t>(a);
  };
  // Populations that meet become one; beyond the budget, the two of nearest
  // mean radius.
  auto settle = [&] {
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t a = 0; a < pops.size() && !merged; ++a)
        for (std::size_t b = a + 1; b < pops.size() && !merged; ++b)
          if (pops[a].alive && pops[b].alive && Meet(pops[a], pops[b])) {
            merge(a, b);
            merged = true;
          }
    }
    std::size_t alive = 0;
    for (Population const& q : pops) alive += q.alive ? 1 : 0;
    if (alive <= kMostPopulations) return;
    std::size_t ba = 0;
    std::size_t bb = 0;
    double nearest = -1.0;
    for (std::size_t a = 0; a < pops.size(); ++a)
      for (std::size_t b = a + 1; b < pops.size(); ++b) {
        if (!pops[a].alive || !pops[b].alive) continue;
        double const d = std::fabs(std::log(pops[a].Mean() / pops[b].Mean()));
        if (nearest < 0.0 || d < nearest) {
          nearest = d;
          ba = a;
          bb = b;
        }
      }
    merge(ba, bb);
  };
  settle();
  // The nuclei since the last re-grid, in increasing radius, in groups.
  std::vector<std::size_t>& fresh = workspace().order;
  std::vector<std::size_t>& groupEnds = workspace().groupEnds;
  fresh.clear();
  for (std::size_t i = labelled; i < n; ++i) fresh.push_back(i);
  std::sort(fresh.begin(), fresh.end(), [&](std::size_t a, std::size_t b) { return radius[a] < radius[b]; });
  groupEnds.clear();
  PartBatch(radius, number, fresh, 0, fresh.size(), groupEnds);
  for (std::size_t g = 0, c = 0; g < fresh.size(); ++c) {
    std::size_t const e = groupEnds[c];
    Population group;
    for (std::size_t k = g; k < e; ++k) group.Add(radius[fresh[k]], number[fresh[k]]);
    double const from = group.lo / kNear;
    double const to = group.hi * kNear;
    std::array<double, pops.size()> near{};
    for (std::size_t i = 0; i < labelled; ++i)
      if (radius[i] >= from && radius[i] <= to) near[labels[i]] += number[i];
    std::size_t best = pops.size();
    double bestShare = kNearShare;
    for (std::size_t p = 0; p < pops.size(); ++p) {
      if (!pops[p].alive || !(pops[p].number > 0.0)) continue;
      double const share = near[p] / pops[p].number;
      if (share >= bestShare) {
        bestShare = share;
        best = p;
      }
    }
    if (best == pops.size()) {
      best = 0;
      while (pops[best].alive) ++best;
    }
    for (std::size_t k = g; k < e; ++k) labels[fresh[k]] = static_cast<std::uint8_t>(best);
    pops[best].Absorb(group);
    settle();
    g = e;
  }

  // Labels 0, 1, ... in increasing mean radius.
  std::array<std::size_t, pops.size()> byMean{};
  std::size_t count = 0;
  for (std::size_t p = 0; p < pops.size(); ++p) {
    if (!pops[p].alive) continue;
    std::size_t k = count++;
    for (; k > 0 && pops[byMean[k - 1]].Mean() > pops[p].Mean(); --k) byMean[k] = byMean[k - 1];
    byMean[k] = p;
  }
  std::array<std::uint8_t, pops.size()> rank{};
  for (std::size_t k = 0; k < count; ++k) rank[byMean[k]] = static_cast<std::uint8_t>(k);
  for (std::uint8_t& l : labels) l = rank[l];
  if (count > 1 && labelled < n) LogPopulationsApart(count, radius[fresh.front()]);
  return count;
}

// Frame of the grid schemes lin and quad: sorts, then lays each population
// (AssignPopulations) on an even grid of its own; a phase of one population
// is laid on one grid.
template <typename FillInterior>
void Precipitate::RegridOnEvenGrid(FillInterior fillInterior) {
  const std::size_t n = numberOfClass;
  const unsigned int T = targetClassNumber;
  // Below two grid classes there is no grid step and no pair of end classes.
  if (n < 2 || T < 2) return;
  Workspace& scratch = workspace();
  std::vector<std::uint8_t>& labels = scratch.labels;
  std::size_t const count = AssignPopulations(labels);
  if (count == 1) {
    if (HasStrictDescent(radius, n)) SortDistribution();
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

// Turns the classes into densities per unit radius, lays the new grid of T
// classes with its two end classes, lets fillInterior set the classes
// between the ends, then restores the mean radius and the volume fraction.
// Densities read at the grid radii hold only where the grid resolves the old
// classes: a class dominant over a narrow gap, or many classes onto few, can
// put more than the phase into one grid class. A re-grid that ends so is
// laid again as distrib lays one, each old class shared between the two
// grid classes that bracket it, which cannot.
template <typename FillInterior>
void Precipitate::LayEvenGrid(FillInterior fillInterior, unsigned int T) {
  const std::size_t n = numberOfClass;
  if (n < 2 || T < 2) return;
  Workspace& scratch = workspace();
  std::vector<double>& oldR = scratch.radius;
  std::vector<double>& f = scratch.value;
  const std::size_t m = BuildDensities(radius, number, n, T, oldR, f);
  // All radii equal: no width to spread the classes over.
  if (m < 2) return;
  const double V0 = VolumeFraction();
  double N0 = 0.0;
  const double M0 = MeanRadius(N0);
  // The old classes as they stand, for the sharing; swapped, not copied, as
  // the common re-grid never reads them.
  radius.swap(scratch.keptRadius);
  number.swap(scratch.keptNumber);

  const double dR = BuildGrid(radius, number, T, oldR[0], oldR[m - 1]);
  number[0] = f[0] * dR;
  number[T - 1] = f[m - 1] * dR;
  fillInterior(oldR, f, m, T, dR);
  numberOfClass = T;
  double read = 0.0;
  double radiusFactor = ScaleTo(radius, M0, MeanRadius(read));
  read *= ScaleTo(number, V0, VolumeFraction());
  // The numbers are >= 0, so none exceeds their sum, rounded as it is: the
  // common re-grid, which holds no more than the phase in all, needs no scan.
  if (read > N0) ShareOldClassesIfAbove(N0, M0, V0, radiusFactor, read, T);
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

// Out of line, so that the common re-grid, which never comes here, keeps its
// registers for the reading.
void Precipitate::ShareOldClassesIfAbove(double N0, double M0, double V0, double& radiusFactor, double& shared,
                                         unsigned int T) {
  if (!AnyAbove(number, N0)) return;
  // The old list rather than the one with its slivers merged: sharing reads
  // no density, and the list as it stands keeps the number and the mean
  // radius exactly, so that the grid keeps its end radii and no class rises.
  // Its ends are those of the grid, which the merge keeps.
  Workspace& scratch = workspace();
  std::vector<double> const& oldR = scratch.keptRadius;
  const double rFirst = oldR.front();
  const double rLast = oldR.back();
  BuildGrid(radius, number, T, rFirst, rLast);
  ShareBetweenBrackets(oldR, scratch.keptNumber, oldR.size(), rFirst, rLast - rFirst, T, number);
  radiusFactor = ScaleTo(radius, M0, MeanRadius(shared));
  shared *= ScaleTo(number, V0, VolumeFraction());
}

// Re-grid on targetClassNumber equally spaced classes; each new class takes
// the old number per unit radius, linearly interpolated at its radius, times
// the grid step.
void Precipitate::LinClassManagement() {
  RegridOnEvenGrid([this](std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
                          unsigned int T, double dR) {
    // Interior class s lies in the old interval (oldR[w-1], oldR[w]]; both the
    // grid and the old radii increase, so one sweep finds every interval.
    std::size_t w = 1;
    for (unsigned int s = 1; s + 1 < T; ++s) {
      const double x = radius[s];
      while (w < m && oldR[w] < x) ++w;
      if (w == m) break;
      if (oldR[w - 1] < x)
        number[s] = mathematic.LinearInterpolation(x, oldR[w - 1], oldR[w], f[w - 1], f[w]) * dR;
    }
  });
}

// As lin, but the density at a new radius comes from the parabola through the
// nearest old class and its two neighbours, falling back to a straight line
// at the ends of the old list and where the parabola leaves the range of the
// three densities it passes through.
void Precipitate::QuadClassManagement() {
  RegridOnEvenGrid([this](std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
                          unsigned int T, double dR) {
    const double span = oldR[m - 1] - oldR[0];
    // The nearest old class (lowest index on a tie, index 0 unless one is
    // strictly closer than the span) is oldR[w-1] or oldR[w], w being the first
    // old radius not below x; computed distances can tie further left only
    // through rounding, hence the walk down over equal distances.
    std::size_t w = 0;
    for (unsigned int s = 1; s + 1 < T; ++s) {
      const double x = radius[s];
      while (w < m && oldR[w] < x) ++w;
      std::size_t c = 0;
      if (w == m) {
        c = m - 1;
      } else if (w > 0) {
        c = std::fabs(x - oldR[w]) < std::fabs(x - oldR[w - 1]) ? w : w - 1;
      }
      const double dMin = std::fabs(x - oldR[c]);
      while (c > 0 && std::fabs(x - oldR[c - 1]) == dMin) --c;
      const std::size_t nearest = dMin < span ? c : 0;

      double density = 0.0;
      if (nearest == 0) {
        density = mathematic.LinearInterpolation(x, oldR[0], oldR[1], f[0], f[1]);
      } else if (nearest == m - 1) {
        density = mathematic.LinearInterpolation(x, oldR[m - 2], oldR[m - 1], f[m - 2], f[m - 1]);
      } else {
        density = mathematic.LagrangeInterpolation(x, oldR[nearest - 1], oldR[nearest], oldR[nearest + 1],
                                                   f[nearest - 1], f[nearest], f[nearest + 1]);
        // Beside a pair of classes far closer than the grid step, the parabola
        // overshoots its data many times over, and the excess number then
        // pulls the mean-radius rescaling far off. So the line is used wherever
        // the parabola dips below zero or leaves the range of its three
        // densities.
        const double lowest = std::min(f[nearest - 1], std::min(f[nearest], f[nearest + 1]));
        const double highest = std::max(f[nearest - 1], std::max(f[nearest], f[nearest + 1]));
        if (density < 0.0 || density < lowest || density > highest)
          density = mathematic.LinearInterpolation(x, oldR[nearest - 1], oldR[nearest + 1], f[nearest - 1],
                                                   f[nearest + 1]);
      }
      number[s] = density * dR;
    }
  });
}

// Re-grid on targetClassNumber equally spaced classes; each old class shares
// its number between the two grid classes that bracket it, in proportion to
// its distance from each. Runs only while the phase holds at most 0.9 times
// the target, so that a fresh grid is not re-gridded again at once.
void Precipitate::DistribClassManagement() {
  numberOfClass = radius.size();
  const std::size_t n = numberOfClass;
  const unsigned int T = targetClassNumber;
  if (n < 2 || static_cast<double>(n) > 0.9 * static_cast<double>(T)) return;
  if (HasStrictDescent(radius, n)) SortDistribution();
  const double V0 = VolumeFraction();
  const double M0 = MeanRadius();

  Workspace& scratch = workspace();
  std::vector<double>& oldR = scratch.radius;
  std::vector<double>& oldN = scratch.value;
  oldR.assign(radius.begin(), radius.begin() + static_cast<std::ptrdiff_t>(n));
  oldN.assign(number.begin(), number.begin() + static_cast<std::ptrdiff_t>(n));

  BuildGrid(radius, number, T, oldR[0], oldR[n - 1]);
  // The 1e-12 m added to the span keeps every position below T - 1 and the
  // quotient defined when all radii are equal.
  ShareBetweenBrackets(oldR, oldN, n, oldR[0], (oldR[n - 1] - oldR[0]) + 1e-12, T, number);
  numberOfClass = T;
  ScaleTo(radius, M0, MeanRadius());
  ScaleTo(number, V0, VolumeFraction());
}
