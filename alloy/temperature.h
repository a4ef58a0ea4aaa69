// Time-temperature history of a node: points (time s, temperature K) with
// linear interpolation between neighbours.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/error.h"

class Temperature {
public:
  // Empty profile.
  Temperature();

  // Replaces the profile with the pairs (time, temperature) of tokens[1..]
  // (tokens[0], the keyword, is not read; NumberOf with line: each a whole, finite
  // number).
  // Fatal when times do not strictly increase, a time is negative or a
  // temperature is not above 0 K, the message ended by AtLine naming the
  // values as written; line is the data-file line of tokens, 0 when none.
  void DefineTemperature(std::vector<std::string> const& tokens, std::size_t line = 0);

  // Temperature at t (s), K: exact at a point, linear in between. Fatal when
  // t is outside [first time, last time] or compares with no point (NaN).
  double GetTemperature(double const& t) const;
  // Last time of the profile, s (0 for an empty profile).
  double GetTotalTime() const;
  // First time of the profile, s (0 for an empty profile).
  double GetInitialTime() const;
  // First time of the profile, s; fatal when all times or all temperatures
  // add up to 0.
  double GetAndCheckInitialTime() const;
  size_t GetNumberOfTime() const;
  // Time of point i, s; fatal when i >= GetNumberOfTime().
  double GetTimeWithIndex(size_t const& i) const;

private:
  Error error;
  std::vector<double> time;          // s, >= 0, strictly increasing
  std::vector<double> temperature;   // K, > 0, index-aligned with time
  size_t numberOfTime;               // number of points
};
