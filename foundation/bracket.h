// Where a value falls in a table of strictly increasing abscissae (a
// profile's times, a strain loading's times, an elastic table's
// temperatures), and the linear interpolation that every reading of such a
// table makes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

// Index i of x (strictly increasing) with x[i] == v, or with
// x[i] < v < x[i + 1]: the point or the interval that holds v, the one a
// scan from the front meets first. x.size() when v lies outside
// [x.front(), x.back()], is NaN or x is empty. O(log n), no state, so that
// a table may be read from any thread and in any order.
inline std::size_t Bracket(std::vector<double> const& x, double v) {
  if (x.empty() || !(v >= x.front() && v <= x.back())) return x.size();
  return static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), v) - x.begin()) - 1;
}

// Value at v of the table y (one value per x, x strictly increasing): y[i]
// at a point x[i], the straight line between the two points around v
// elsewhere. Nothing where Bracket finds no index; each caller says what
// that means for its table.
inline std::optional<double> Interpolate(std::vector<double> const& x, std::vector<double> const& y, double v) {
  std::size_t const i = Bracket(x, v);
  if (i == x.size()) return std::nullopt;
  if (v == x[i]) return y[i];
  return y[i] + (y[i + 1] - y[i]) / (x[i + 1] - x[i]) * (v - x[i]);
}
