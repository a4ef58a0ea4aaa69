// Class management of a precipitate phase: the schemes that split, merge or
// re-grid its size classes while keeping its volume fraction. The
// populations that lin and quad lay on grids of their own are in
// precipitate_populations.cpp.
#include "alloy/precipitate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "alloy/class_workspace.h"

namespace {

using classworkspace::Workspace;
using classworkspace::workspace;

// Absolute floor on a radius gap, m (the double-precision epsilon): a gap at
// or below it is treated as no gap, because it divides a number density.
constexpr double kGapFloor = 2.220446049250313e-16;

// Start values of the search for the smallest and the largest radius, m.
constexpr double kRadiusSearchMin = 1e300;
constexpr double kRadiusSearchMax = 1e-300;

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

// Whether the rescaling of the radii by radiusFactor, which restores the
// mean radius that a reading missed, lifts the last class of the grid laid
// over the m sorted classes oldRadius above the largest of them by more than
// the grid step dR and than the widest gap between them: the reading has not
// resolved them. Fresh nuclei crowded at the foot of a population read many
// times what they hold there; the grid then reaches beyond its largest
// particle, further at every re-grid, its step coarser and the next reading
// worse, until radii overflow and a class ends far below an atom, where
// growth is not a number. A rescaling below 1 keeps the grid within the
// largest particle and shrinks its step: it feeds no such run.
bool AboveTheLargestClass(std::vector<double> const& oldRadius, std::size_t m, double dR, double radiusFactor) {
  const double above = (radiusFactor - 1.0) * oldRadius[m - 1];
  if (!(above > dR)) return false;
  for (std::size_t j = 0; j + 1 < m; ++j)
    if (oldRadius[j + 1] - oldRadius[j] >= above) return false;
  return true;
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
      // The number per unit radius of class i is read over the gap above
      // it; a class crowded against the next one (a late nucleus beside
      // the one before it, at the end of the stored list) reads it many
      // times too high, and the rescaling to the volume fraction would take
      // that from every class. A class split into a gap holds no more than
      // the larger of the two it lies between.
      const double interpolated =
          0.25 * (N * std::fabs(r - radius[i - 1]) / std::fabs(upperRadius - r) + number[i - 1]);
      number[write] = std::min(interpolated, std::max(N, number[i - 1]));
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

// Turns the classes into densities per unit radius, lays the new grid of T
// classes with its two end classes, lets fillInterior set the classes
// between the ends, then restores the mean radius and the volume fraction.
// Densities read at the grid radii hold only where the grid resolves the old
// classes: a class dominant over a narrow gap, or many classes onto few, can
// put more than the phase into one grid class, and a spike of density can
// miss the mean radius so far that restoring it lifts the grid above the
// largest class (AboveTheLargestClass). A re-grid that ends so is laid again
// as distrib lays one, each old class shared between the two grid classes
// that bracket it, which cannot.
void Precipitate::LayEvenGrid(FillInterior fillInterior, unsigned int T) {
  const std::size_t n = numberOfClass;
  if (n < 2 || T < 2) return;
  if (HasStrictDescent(radius, n)) SortDistribution();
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
  (this->*fillInterior)(oldR, f, m, T, dR);
  numberOfClass = T;
  double read = 0.0;
  double radiusFactor = ScaleTo(radius, M0, MeanRadius(read));
  read *= ScaleTo(number, V0, VolumeFraction());
  // The numbers are >= 0, so none exceeds their sum, rounded as it is: the
  // common re-grid, which holds no more than the phase in all, needs no scan.
  if ((read > N0 && AnyAbove(number, N0)) || AboveTheLargestClass(oldR, m, dR, radiusFactor))
    ShareOldClasses(M0, V0, radiusFactor, read, T);
}

// Out of line, so that the common re-grid, which never comes here, keeps its
// registers for the reading.
void Precipitate::ShareOldClasses(double M0, double V0, double& radiusFactor, double& shared, unsigned int T) {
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
void Precipitate::LinClassManagement() { RegridOnEvenGrid(&Precipitate::FillLinInterior); }

void Precipitate::FillLinInterior(std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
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
}

// As lin, but the density at a new radius comes from the parabola through the
// nearest old class and its two neighbours, falling back to a straight line
// at the ends of the old list and where the parabola leaves the range of the
// three densities it passes through.
void Precipitate::QuadClassManagement() { RegridOnEvenGrid(&Precipitate::FillQuadInterior); }

void Precipitate::FillQuadInterior(std::vector<double> const& oldR, std::vector<double> const& f, std::size_t m,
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
