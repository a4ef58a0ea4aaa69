#include <algorithm>
#include <cmath>

#include "foundation/mathematic.h"

namespace {

// Dormand-Prince 5(4) tableau: nodes c, coefficients a (lower triangle),
// fifth-order weights b (also the seventh stage's row) and the differences
// e between the fifth- and fourth-order weights.
const int stageCount = 7;
const double c[stageCount] = {0.0, 1.0 / 5.0, 3.0 / 10.0, 4.0 / 5.0, 8.0 / 9.0, 1.0, 1.0};
const double a[stageCount][stageCount] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1.0 / 5.0, 0, 0, 0, 0, 0, 0},
    {3.0 / 40.0, 9.0 / 40.0, 0, 0, 0, 0, 0},
    {44.0 / 45.0, -56.0 / 15.0, 32.0 / 9.0, 0, 0, 0, 0},
    {19372.0 / 6561.0, -25360.0 / 2187.0, 64448.0 / 6561.0, -212.0 / 729.0, 0, 0, 0},
    {9017.0 / 3168.0, -355.0 / 33.0, 46732.0 / 5247.0, 49.0 / 176.0, -5103.0 / 18656.0, 0, 0},
    {35.0 / 384.0, 0.0, 500.0 / 1113.0, 125.0 / 192.0, -2187.0 / 6784.0, 11.0 / 84.0, 0}};
const double b[stageCount] = {35.0 / 384.0,     0.0,         500.0 / 1113.0, 125.0 / 192.0,
                              -2187.0 / 6784.0, 11.0 / 84.0, 0.0};
const double e[stageCount] = {71.0 / 57600.0,     0.0,           -71.0 / 16695.0, 71.0 / 1920.0,
                              -17253.0 / 339200.0, 22.0 / 525.0, -1.0 / 40.0};

const double errorTolerance = 1e-6;
const double absoluteScale = 1e-15;
const double relativeScale = 1e-10;
const double safetyFactor = 0.8;
const double smallestStepRatio = 0.2;
const double largestStepRatio = 10.0;

}  // namespace

std::vector<std::vector<double>> Mathematic::rk45adaptive(double h0,
                                                          std::vector<double> const& temps,
                                                          std::vector<double> const& y0,
                                                          int const& indexFonctionAresoudre,
                                                          std::vector<double> const& p) const {
  if (temps.size() != 2) error.Fatal("vector temps must have size 2");
  if (y0.empty()) error.Fatal("In rk45adaptive, the initial state must hold at least one value");

  const std::size_t n = y0.size();
  const double tEnd = temps[1];
  double t = temps[0];
  double h = h0;
  std::vector<double> y = y0;

  std::vector<std::vector<double>> rows;
  auto record = [&]() {
    std::vector<double> row;
    row.reserve(n + 1);
    row.push_back(t);
    row.insert(row.end(), y.begin(), y.end());
    rows.push_back(row);
  };
  record();

  std::vector<std::vector<double>> K(stageCount, std::vector<double>(n));
  std::vector<double> delta(n);
  std::vector<double> yNew(n);
  const std::string stopMessage =
      "In rk45adaptive, the time step became too small to advance the time (error estimate "
      "not finite or not falling with the step)";

  while (t < tEnd) {
    if (!(h >= 0.0) || !std::isfinite(h)) error.Fatal(stopMessage);

    for (int j = 0; j < stageCount; ++j) {
      for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int l = 0; l < j; ++l) sum += a[j][l] * K[l][i];
        delta[i] = sum;
      }
      const double stageTime = t + c[j] * h;
      const std::vector<double> k = functionRk45(indexFonctionAresoudre, p, stageTime, y, delta);
      for (std::size_t i = 0; i < n; ++i) K[j][i] = h * k[i];
    }

    double sumSquares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double increment = 0.0;
      double err = 0.0;
      for (int j = 0; j < stageCount; ++j) {
        increment += b[j] * K[j][i];
        err += e[j] * K[j][i];
      }
      yNew[i] = y[i] + increment;
      const double scale =
          absoluteScale + relativeScale * std::max(std::fabs(y[i]), std::fabs(yNew[i]));
      sumSquares += (err / scale) * (err / scale);
    }
    const double E = std::sqrt(sumSquares / static_cast<double>(n));
    const double hNew = safetyFactor * h * std::pow(errorTolerance / E, 0.2);

    if (E <= errorTolerance) {
      t += h;
      y = yNew;
      record();
      if (hNew < tEnd - t) {
        h = (hNew / h > largestStepRatio) ? largestStepRatio * h : hNew;
      } else {
        h = tEnd - t;
      }
    } else {
      h = (hNew / h < smallestStepRatio) ? smallestStepRatio * h : hNew;
      // An error that is no number (a relaxation time of 0, a state that is
      // not finite) or that does not fall with the step would otherwise
      // shrink the step for ever without moving t.
      if (!(t + h > t)) error.Fatal(stopMessage);
    }
  }
  return rows;
}

std::vector<double> Mathematic::functionRk45(int const& indexFonctionAresoudre,
                                             std::vector<double> const& p, double const& /*t*/,
                                             std::vector<double> const& y,
                                             std::vector<double> const& delta) const {
  if (indexFonctionAresoudre != 1) {
    error.Fatal(
        "In functionRk45adapt, 'indexFonctionAresoudre' must be 1 or other functions have to be "
        "implemented");
  }
  std::vector<double> derivatives(y.size(), 0.0);
  if (derivatives.empty()) return derivatives;
  // Linear relaxation of component 0 toward p[0] with the time constant p[1].
  derivatives[0] = (p[0] - (y[0] + delta[0])) / p[1];
  return derivatives;
}
