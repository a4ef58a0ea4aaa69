// Class management of a precipitate phase: the schemes that split, merge or
// re-grid its size classes while keeping its volume fraction.
#include "alloy/precipitate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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
  std::vector<PrecipitateClass> classes;
};

Workspace& workspace() {
  static thread_local Workspace scratch;
  return scratch;
}

// Multiplies every entry by target / current. Without a current value (every
// number density zero) the ratio has no meaning and the entries stay as they are.
void ScaleTo(std::vector<double>& values, double target, double current) {
  if (current == 0.0) return;
  const double factor = target / current;
  if (!std::isfinite(factor)) return;
  for (double& v : values) v *= factor;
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

// Whether two neighbouring classes are better taken as one class by a grid
// of step dR: together they hold pairNumber over pairWidth, and `sampled` of
// it is spread over the gap between them. A class nucleated a sliver above
// an older one (the first class of the last grid) leaves the older class's
// number over that sliver: read there, its number per unit radius
// f = sampled / gap gives a grid class many times what the pair holds, the
// mean-radius rescaling then stretches every radius, and re-grid after
// re-grid a class ends far below an atom, where the growth rate is not a
// number. The pair is one class when (f - fp) dR > pairNumber, with
// fp = pairNumber / pairWidth: the sliver would create more precipitates
// than the pair holds; and when f > 2 fp, which gaps of equal width never
// give, so that a steep but resolved change of the numbers is no sliver.
bool SliverPair(double sampled, double gap, double pairNumber, double pairWidth, double dR) {
  // Both tests multiplied by gap * pairWidth > 0; the cheaper one first.
  return sampled * pairWidth > 2.0 * pairNumber * gap &&
         sampled * dR * pairWidth > pairNumber * gap * (pairWidth + dR);
}

// Whether MergeSliverPairs would merge anything: every pair is judged as the
// list stands until a first merge, so a scan that writes nothing finds it,
// and the re-grid that has no sliver, the common one, pays only that scan.
bool HasSliverPair(std::vector<double> const& radius, std::vector<double> const& number, std::size_t m,
                   double dR) {
  for (std::size_t j = 0; j + 2 < m; ++j) {
    if (SliverPair(number[j], radius[j + 1] - radius[j], number[j] + number[j + 1], radius[j + 2] - radius[j],
                   dR)) {
      return true;
    }
  }
  if (m < 3) return false;
  std::size_t const j = m - 2;
  return SliverPair(std::max(number[j], number[j + 1]), radius[j + 1] - radius[j], number[j] + number[j + 1],
                    radius[j + 1] - radius[j - 1], dR);
}

// Merges the sliver pairs (SliverPair) among the first m sorted distinct
// classes, radius[j] and number[j], in place, and returns the new count.
// Each class j takes its upper neighbour, keeping its radius, over the width
// up to the class after; the top pair goes into the last class, over the
// width down to the class below, so that the first and the last radius stay.
// A pair formed by a merge is judged again.
std::size_t MergeSliverPairs(std::vector<double>& radius, std::vector<double>& number, std::size_t m,
                             double dR) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m; ++i) {
    while (kept >= 2) {
      std::size_t const j = kept - 2;
      double const pairNumber = number[j] + number[j + 1];
      if (!SliverPair(number[j], radius[j + 1] - radius[j], pairNumber, radius[i] - radius[j], dR)) break;
      number[j] = pairNumber;
      --kept;
    }
    radius[kept] = radius[i];
    number[kept] = number[i];
    ++kept;
  }
  while (kept >= 3) {
    std::size_t const j = kept - 2;
    double const pairNumber = number[j] + number[j + 1];
    // Both classes of the top pair are spread over the gap between them.
    if (!SliverPair(std::max(number[j], number[j + 1]), radius[j + 1] - radius[j], pairNumber,
                    radius[j + 1] - radius[j - 1], dR)) {
      break;
    }
    radius[j] = radius[j + 1];
    number[j] = pairNumber;
    --kept;
  }
  return kept;
}

// Number per unit radius (per m3 per m) of the sorted classes, each over the
// gap to its upper neighbour, the last over the gap below it, for a grid of
// T classes over the same radii. Classes of equal radius count as one class
// (their numbers summed), since a zero-width gap has no density, and so do
// the sliver pairs of MergeSliverPairs. Fills the first m entries of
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
  if (HasSliverPair(oldRadius, density, m, dR)) m = MergeSliverPairs(oldRadius, density, m, dR);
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

// Frame of the grid schemes lin and quad: sorts, turns the classes into
// densities per unit radius, lays the new grid of targetClassNumber classes
// with its two end classes, lets fillInterior set the classes between the
// ends, then restores the mean radius and the volume fraction.
template <typename FillInterior>
void Precipitate::RegridOnEvenGrid(FillInterior fillInterior) {
  const std::size_t n = numberOfClass;
  const unsigned int T = targetClassNumber;
  // Below two grid classes there is no grid step and no pair of end classes.
  if (n < 2 || T < 2) return;
  if (HasStrictDescent(radius, n)) SortDistribution();
  Workspace& scratch = workspace();
  std::vector<double>& oldR = scratch.radius;
  std::vector<double>& f = scratch.value;
  const std::size_t m = BuildDensities(radius, number, n, T, oldR, f);
  // All radii equal: no width to spread the classes over.
  if (m < 2) return;
  const double V0 = VolumeFraction();
  const double M0 = MeanRadius();

  const double dR = BuildGrid(radius, number, T, oldR[0], oldR[m - 1]);
  number[0] = f[0] * dR;
  number[T - 1] = f[m - 1] * dR;
  fillInterior(oldR, f, m, T, dR);
  numberOfClass = T;
  ScaleTo(radius, M0, MeanRadius());
  ScaleTo(number, V0, VolumeFraction());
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
  const double span = (oldR[n - 1] - oldR[0]) + 1e-12;
  const double last = static_cast<double>(T - 1u);
  for (std::size_t j = 0; j < n; ++j) {
    const double x = ((oldR[j] - oldR[0]) / span) * last;
    // x cannot exceed T - 1; the bound only keeps k + 1 a valid class
    // should rounding ever land x on T - 1 exactly.
    const std::size_t k = x < last ? static_cast<std::size_t>(x) : static_cast<std::size_t>(T - 2u);
    number[k] += (static_cast<double>(k + 1) - x) * oldN[j];
    number[k + 1] += (x - static_cast<double>(k)) * oldN[j];
  }
  numberOfClass = T;
  ScaleTo(radius, M0, MeanRadius());
  ScaleTo(number, V0, VolumeFraction());
}
