#include "alloy/temperature.h"

#include "foundation/bracket.h"
#include "foundation/input.h"

#include <cstdlib>
#include <optional>

Temperature::Temperature() : numberOfTime(0) {}

void Temperature::DefineTemperature(std::vector<std::string> const& tokens, std::size_t line) {
  time.clear();
  temperature.clear();
  numberOfTime = 0;
  size_t const n = tokens.size();
  // The whole line is checked for increasing times before anything is
  // stored, so a line both decreasing and negative reports the order.
  for (size_t i = 1; i + 2 < n; i += 2) {
    if (TokenNumber(tokens, i, line) >= TokenNumber(tokens, i + 2, line))
      error.Fatal("Time value for temperature definition must be increasing" +
                  AtLine(line, Quoted(tokens[i]) + " then " + Quoted(tokens[i + 2])));
  }
  for (size_t i = 1; i < n; i += 2) {
    time.push_back(TokenNumber(tokens, i, line));
    if (time.back() < 0.0) error.Fatal("Invalid time for time-temperature history" + AtLine(line, Quoted(tokens[i])));
    // 0 K is refused too: the Arrhenius laws divide by the temperature. A
    // line of odd length reads its last temperature 0.
    temperature.push_back(TokenNumber(tokens, i + 1, line));
    if (temperature.back() <= 0.0) {
      std::string const written = i + 1 < n ? tokens[i + 1] : std::string();
      error.Fatal("Invalid temperature for time-temperature history" +
                  AtLine(line, Quoted(written) + " at time " + Quoted(tokens[i])));
    }
  }
  numberOfTime = time.size();
}

double Temperature::GetTemperature(double const& t) const {
  if (numberOfTime == 0 || t < time[0] || t > time[numberOfTime - 1]) error.Fatal("time out of range");
  // A record of many points is read at every step: bisection, not a scan.
  std::optional<double> const value = Interpolate(time, temperature, t);
  // Only a t that compares false with every time (NaN) has no bracket.
  if (!value) error.Fatal("Bad interpolation in GetTemperature");
  return *value;
}

double Temperature::GetTotalTime() const { return numberOfTime == 0 ? 0.0 : time[numberOfTime - 1]; }

double Temperature::GetInitialTime() const { return numberOfTime == 0 ? 0.0 : time[0]; }

double Temperature::GetAndCheckInitialTime() const {
  double timeSum = 0.0;
  double temperatureSum = 0.0;
  for (size_t i = 0; i < numberOfTime; ++i) {
    timeSum += time[i];
    temperatureSum += temperature[i];
  }
  if (timeSum == 0.0 || temperatureSum == 0.0) error.Fatal("total time or Temperature is zero.");
  return time[0];
}

size_t Temperature::GetNumberOfTime() const { return numberOfTime; }

double Temperature::GetTimeWithIndex(size_t const& i) const {
  if (i >= numberOfTime) error.Fatal("Time index out of range");
  return time[i];
}
