// Where a value falls in a table of strictly increasing abscissae (a
// profile's times, a strain loading's times, an elastic table's
// temperatures): the lookup of every interpolation in them.
#pragma once

#include <algorithm>
#include <cstddef>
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
