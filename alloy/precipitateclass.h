// One size class of a precipitate phase as a record, so that the classes
// can be sorted by radius with the standard sort.
#pragma once

struct PrecipitateClass {
  PrecipitateClass(double radius, double number) : radius(radius), number(number) {}

  double radius;  // m
  double number;  // per m3
};

// Orders by radius only: classes of equal radius are equivalent whatever
// their number densities.
inline bool operator<(PrecipitateClass const& left, PrecipitateClass const& right) {
  return left.radius < right.radius;
}
