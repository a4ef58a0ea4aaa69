// Solid-solution and nominal contents (atomic fractions) against their
// range [0, 1]. A content computed as a quotient of sums can land a few ulps
// past 0 or 1 by rounding alone (a matrix entry that holds nearly every
// atom of the solid solution: 1.0000000000000002); such a content is the
// bound. Contents are settled where they are computed, and every check of a
// content reads it through ContentInRange, so that all agree.
#pragma once

#include <limits>

// How far past 0 or 1 rounding alone carries a content: a few ulps of 1.
inline constexpr double kContentRounding = 4.0 * std::numeric_limits<double>::epsilon();

// The bound 0 or 1 for a content past it by no more than kContentRounding;
// the content itself otherwise, a real excursion and a value that is no
// number included.
inline double SettledContent(double content) {
  if (content < 0.0 && content >= -kContentRounding) return 0.0;
  if (content > 1.0 && content <= 1.0 + kContentRounding) return 1.0;
  return content;
}

// Whether a (settled) content lies in [0, 1]; false for one that is no
// number.
inline bool ContentInRange(double content) { return content >= 0.0 && content <= 1.0; }
