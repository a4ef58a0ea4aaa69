// Tables and queries for the tests of the lookups in increasing tables (a
// profile's times, a strain loading's times, an elastic table's
// temperatures): a lookup must place every value as a scan from the front
// of the table does, whatever the order in which it is asked.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace testsupport {

// n strictly increasing values from start: gaps spread over nine decades,
// with runs of neighbouring doubles, as a record sampled unevenly.
inline std::vector<double> IrregularRecord(std::size_t n, double start, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> decade(-3.0, 6.0);
  std::vector<double> x{start};
  while (x.size() < n) {
    double const last = x.back();
    double const next = random() % 16 == 0 ? std::nextafter(last, std::numeric_limits<double>::infinity())
                                           : last + std::pow(10.0, decade(random));
    x.push_back(next);
  }
  return x;
}

// Every value of x, the doubles on either side of it, the middle of every
// interval, and the ends of the span moved outward by a tenth of it plus
// one; in increasing order. inside: only those within [x.front(), x.back()].
inline std::vector<double> QueriesAround(std::vector<double> const& x, bool inside) {
  double const infinity = std::numeric_limits<double>::infinity();
  std::vector<double> queries;
  for (std::size_t i = 0; i < x.size(); ++i) {
    queries.push_back(std::nextafter(x[i], -infinity));
    queries.push_back(x[i]);
    queries.push_back(std::nextafter(x[i], infinity));
    if (i + 1 < x.size()) queries.push_back(x[i] + (x[i + 1] - x[i]) / 2.0);
  }
  double const margin = (x.back() - x.front()) / 10.0 + 1.0;
  queries.push_back(x.front() - margin);
  queries.push_back(x.back() + margin);
  if (inside) {
    queries.erase(std::remove_if(queries.begin(), queries.end(),
                                 [&](double v) { return v < x.front() || v > x.back(); }),
                  queries.end());
  }
  std::sort(queries.begin(), queries.end());
  return queries;
}

// The orders in which a run asks: forward as its clock goes, backward, and
// jumping about (a shuffle with a fixed seed).
enum class QueryOrder { Forward, Backward, Jumps };

inline std::vector<double> InOrder(std::vector<double> queries, QueryOrder order) {
  if (order == QueryOrder::Backward) std::reverse(queries.begin(), queries.end());
  if (order == QueryOrder::Jumps) std::shuffle(queries.begin(), queries.end(), std::mt19937(7));
  return queries;
}

}  // namespace testsupport
