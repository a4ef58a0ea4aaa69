// Numerical toolbox of a precipitate phase: interpolation, scalar root
// finders for the growth equations, an adaptive Dormand-Prince 5(4)
// integrator and closed-form polynomial root solvers. Each phase owns one
// and its solver settings travel with it when the phase is copied.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "foundation/error.h"

// Dormand-Prince 5(4) tableau shared by the adaptive integrators: nodes c,
// coupling coefficients a (lower triangle), fifth-order weights b (also the
// seventh stage's row) and the differences e between the fifth- and
// fourth-order weights.
namespace dormandPrince {
inline constexpr int stageCount = 7;
inline constexpr double c[stageCount] = {0.0, 1.0 / 5.0, 3.0 / 10.0, 4.0 / 5.0, 8.0 / 9.0, 1.0, 1.0};
inline constexpr double a[stageCount][stageCount] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1.0 / 5.0, 0, 0, 0, 0, 0, 0},
    {3.0 / 40.0, 9.0 / 40.0, 0, 0, 0, 0, 0},
    {44.0 / 45.0, -56.0 / 15.0, 32.0 / 9.0, 0, 0, 0, 0},
    {19372.0 / 6561.0, -25360.0 / 2187.0, 64448.0 / 6561.0, -212.0 / 729.0, 0, 0, 0},
    {9017.0 / 3168.0, -355.0 / 33.0, 46732.0 / 5247.0, 49.0 / 176.0, -5103.0 / 18656.0, 0, 0},
    {35.0 / 384.0, 0.0, 500.0 / 1113.0, 125.0 / 192.0, -2187.0 / 6784.0, 11.0 / 84.0, 0}};
inline constexpr double b[stageCount] = {35.0 / 384.0,     0.0,         500.0 / 1113.0, 125.0 / 192.0,
                                         -2187.0 / 6784.0, 11.0 / 84.0, 0.0};
inline constexpr double e[stageCount] = {71.0 / 57600.0,      0.0,          -71.0 / 16695.0,
                                         71.0 / 1920.0,       -17253.0 / 339200.0, 22.0 / 525.0,
                                         -1.0 / 40.0};
// Error scale of a component: absoluteScale + relativeScale max(|y|, |trial|).
inline constexpr double absoluteScale = 1e-15;
inline constexpr double relativeScale = 1e-10;

// A result row of an integration: the time, then the state.
inline std::vector<double> Row(double t, std::vector<double> const& y) {
  std::vector<double> row;
  row.reserve(y.size() + 1);
  row.push_back(t);
  row.insert(row.end(), y.begin(), y.end());
  return row;
}

// Storage of the attempts of an integration of n components.
struct Workspace {
  explicit Workspace(std::size_t n)
      : K(stageCount, std::vector<double>(n, 0.0)), delta(n, 0.0), rates(n, 0.0), trial(n, 0.0) {}
  std::vector<std::vector<double>> K;  // the stages, h times the rates
  std::vector<double> delta;           // increment of the current stage
  std::vector<double> rates;           // rates of the current stage
  std::vector<double> trial;           // fifth-order state at the end of the attempt
};

// One attempted step of length h from the state y at t: the stages
// k_j = h f(t + c_j h, y + sum_l a_jl k_l) into w.K, the fifth-order trial
// state into w.trial, and the returned error norm, the root mean square of
// (sum_j e_j k_j) / scale over the components (NaN when a rate is not a
// number). rates(stageTime, y, delta, out) writes the rates at y + delta.
// With a tolerance `timeRoundingTolerance` > 0, the scale of a component is
// at least its change over one rounding of the time, eps max(|t|, |t + h|)
// times its largest stage rate, divided by that tolerance: the state at a
// time is not defined more finely than that, and a jump in a rate would
// otherwise ask for a step shorter than the rounding of the time.
template <class Rates>
double Attempt(double t, double h, std::vector<double> const& y, Rates&& rates, Workspace& w,
               double timeRoundingTolerance = 0.0) {
  std::size_t const n = y.size();
  for (int j = 0; j < stageCount; ++j) {
    for (std::size_t i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int l = 0; l < j; ++l) sum += a[j][l] * w.K[l][i];
      w.delta[i] = sum;
    }
    rates(t + c[j] * h, y, w.delta, w.rates);
    for (std::size_t i = 0; i < n; ++i) w.K[j][i] = h * w.rates[i];
  }
  double sumSquares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double increment = 0.0;
    double estimate = 0.0;
    for (int j = 0; j < stageCount; ++j) {
      increment += b[j] * w.K[j][i];
      estimate += e[j] * w.K[j][i];
    }
    w.trial[i] = y[i] + increment;
    double scale = absoluteScale + relativeScale * std::max(std::fabs(y[i]), std::fabs(w.trial[i]));
    if (timeRoundingTolerance > 0.0 && h > 0.0) {
      double largestStage = 0.0;
      for (int j = 0; j < stageCount; ++j) largestStage = std::max(largestStage, std::fabs(w.K[j][i]));
      // The rounding of the time as a fraction of the step, a few at most
      // while t + h > t: K / h would overflow for a step near underflow.
      double const roundingsPerStep =
          std::numeric_limits<double>::epsilon() * std::max(std::fabs(t), std::fabs(t + h)) / h;
      scale = std::max(scale, roundingsPerStep * largestStage / timeRoundingTolerance);
    }
    sumSquares += (estimate / scale) * (estimate / scale);
  }
  return std::sqrt(sumSquares / static_cast<double>(n));
}

// The step after a rejected attempt: the proposal hNew, but no less than
// smallestRatio h. A proposal that is no number (from an error norm that is
// none) takes smallestRatio h too: kept, it would never let the time move.
inline double StepAfterRejection(double h, double hNew, double smallestRatio) {
  return hNew / h >= smallestRatio ? hNew : smallestRatio * h;
}

// The step after an accepted attempt that left `remaining` to the end of
// the interval: the proposal hNew, at most largestRatio h, and the whole
// remaining interval when the proposal reaches its end or is no number (a
// step of 0 with an error of 0).
inline double StepAfterAcceptance(double h, double hNew, double remaining, double largestRatio) {
  if (hNew < remaining) return hNew / h > largestRatio ? largestRatio * h : hNew;
  return remaining;
}
}  // namespace dormandPrince

// x^exponent as std::pow gives it, without its cost for the whole exponents
// 0, 1 and 2, which stoichiometric coefficients and their ratios mostly are:
// x^0 is 1 and x^1 is x exactly, and x*x is rounded once, as the correctly
// rounded pow is. Longer products (x*x*x) are rounded more than once and
// could differ from pow in the last bit, which can tip a time-step decision
// and change a whole run, so they are left to std::pow.
inline double PowerOf(double x, double exponent) {
  if (exponent == 1.0) return x;
  if (exponent == 0.0) return 1.0;
  if (exponent == 2.0) return x * x;
  return std::pow(x, exponent);
}

// A complex number as the polynomial solvers write it.
struct complexe {
  double re;  // real part
  double im;  // imaginary part
};

// Why a root finder found no root: null when it found one, else the
// finder's own text of the failure ("Brent Sphere2elem: invalid bounds f").
// The caller, which knows what it was solving, reports it.
using RootFailure = char const*;

class Mathematic {
public:
  // Sets the defaults: toleranceBrentDicho 1e-9, toleranceNewtonRaphson
  // 1000, NRmaximumCount 100.
  Mathematic();

  // Setters; no value is validated.
  void SetTolerance_Brent_Dicho(double const& value);
  void SetTolerance_NewtonRaphson(double const& value);
  void SetNRmaximumCount(double const& value);

  // Does nothing.
  void Initialize();

  // Value at x of the line through (x0, y0) and (x1, y1); x0 != x1.
  // Both are defined here so that the re-gridding loops inline them.
  double LinearInterpolation(double const& x, double const& x0, double const& x1,
                             double const& y0, double const& y1) const {
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
  }
  // Value at x of the parabola through (x0, y0), (x1, y1), (x2, y2);
  // abscissae distinct.
  double LagrangeInterpolation(double const& x, double const& x0, double const& x1,
                               double const& x2, double const& y0, double const& y1,
                               double const& y2) const {
    const double l0 = (x - x1) / (x0 - x1) * (x - x2) / (x0 - x2);
    const double l1 = (x - x0) / (x1 - x0) * (x - x2) / (x1 - x2);
    const double l2 = (x - x1) / (x2 - x1) * (x - x0) / (x2 - x0);
    return y0 * l0 + y1 * l1 + y2 * l2;
  }

  // "2elementSphere": f(x) = c0 x^((c4+c5)/c5) + c1 x^(c4/c5) + c2 x + c3 with
  // coefficients = {c0, ..., c5}.
  double Sphere2elem(double x, std::vector<double> const& coefficients) const;
  // "generalSphere": product over elements i of
  // (A T3[i] - T1[i] (T2[i] - A T3[i]) / (B x - T1[i]))^T0[i] - T4[0], with
  // A = T5[0], B = T6[0]; the table holds the seven rows T0..T6, the
  // coefficient vector is ignored.
  double SphereNelem(double x, std::vector<double> const& coefficients,
                     std::vector<std::vector<double>> const& table) const;

  // Root finders for the growth equation named by equation ("2elementSphere"
  // or "generalSphere"). [a, b] is the start bracket (a lower, b upper);
  // boundFactor widens b once when the bracket holds no sign change. A
  // bracket without a sign change, or a constrained Newton step that cannot
  // be brought inside the bracket, returns NaN and sets *failure (when
  // given); an unknown equation name, and a "generalSphere" bracket
  // without a sign change, are fatal. The Newton solvers fall back
  // to BrentAlgorithm (with a warning in the log) when they do not converge.
  double Dichotomy(double a, double b, std::string equation, double const& boundFactor,
                   std::vector<double> const& coefficients,
                   std::vector<std::vector<double>> const& table,
                   RootFailure* failure = nullptr) const;
  double BrentAlgorithm(double a, double b, std::string equation, double const& boundFactor,
                        std::vector<double> const& coefficients,
                        std::vector<std::vector<double>> const& table,
                        RootFailure* failure = nullptr) const;
  double newtonRaphson(double a, double b, std::string equation, double const& boundFactor,
                       std::vector<double> const& coefficients,
                       std::vector<std::vector<double>> const& table,
                       RootFailure* failure = nullptr) const;
  // Newton-Raphson whose iterates stay inside [a, b] by step halving.
  double constrainedNewtonRaphson(double a, double b, std::string equation,
                                  double const& boundFactor,
                                  std::vector<double> const& coefficients,
                                  std::vector<std::vector<double>> const& table,
                                  RootFailure* failure = nullptr) const;

  // Integrates dy/dt = functionRk45(index, p, t, y) from temps[0] to temps[1]
  // (exactly two values) with the adaptive Dormand-Prince 5(4) pair, starting
  // with the trial step h0 (s). Returns one row [t, y0, ..., yn-1] per
  // accepted point, the start point first. Fatal when the step can no longer
  // advance the time. With maximumSteps > 0, stops after that many accepted
  // steps, or when a finite step no longer moves the time: a path whose last
  // time is below temps[1] did not get there.
  std::vector<std::vector<double>> rk45adaptive(double h0, std::vector<double> const& temps,
                                                std::vector<double> const& y0,
                                                int const& indexFonctionAresoudre,
                                                std::vector<double> const& p,
                                                std::size_t maximumSteps = 0) const;
  // Derivatives at the state y + delta. Index 1: component 0 relaxes toward
  // p[0] with time constant p[1], the others are constant. Other indices are
  // fatal.
  std::vector<double> functionRk45(int const& indexFonctionAresoudre,
                                   std::vector<double> const& p, double const& t,
                                   std::vector<double> const& y,
                                   std::vector<double> const& delta) const;

  // Real cube root (negative for negative x).
  double radcubic(double x) const;
  // Roots of a x + b into roots[0]; returns 1.
  int PolynomFirstDegree(double a, double b, complexe* roots) const;
  // Roots of a x^2 + b x + c into roots[0..1]; returns 2, or 1 when a == 0.
  int polynomSecondDegree(double a, double b, double c, complexe* roots) const;
  // Roots of a x^3 + ... + d into roots[0..2]; returns 3, or the lower-degree
  // count when a == 0.
  int polynomThirdDegree(double a, double b, double c, double d, complexe* roots) const;
  // Roots of a x^4 + ... + e into roots[0..3]; returns 4, or the lower-degree
  // count when a == 0.
  int polynomFourthDegree(double a, double b, double c, double d, double e,
                          complexe* roots) const;

private:
  // Failure texts of one bracketing solver.
  struct BracketMessages {
    const char* notImplemented;            // equation name unknown (fatal)
    const char* generalWithoutSignChange;  // general equation, no sign change in [a, b] (fatal)
    const char* invalidBounds;             // still no sign change after widening
  };
  // Value of the named growth equation at x.
  double Evaluate(bool general, double x, std::vector<double> const& coefficients,
                  std::vector<std::vector<double>> const& table) const;
  // Checks the equation name and the start bracket; a two-element bracket
  // without a sign change is widened once to [a, boundFactor b]. Sets general
  // for the general equation; returns the failure text of a bracket that
  // holds no sign change, null otherwise.
  RootFailure StartBracket(std::string const& equation, BracketMessages const& messages, double a,
                           double& b, double boundFactor, std::vector<double> const& coefficients,
                           std::vector<std::vector<double>> const& table, bool& general) const;
  // Sphere2elem, also giving x^(c4/c5), which its derivative at the same x
  // takes again: a Newton step then costs three powers, not four.
  double Sphere2elem(double x, std::vector<double> const& coefficients, double& xPower) const;
  // Derivative of Sphere2elem with respect to x, xPower being x^(c4/c5).
  double Sphere2elemDerivative(double x, std::vector<double> const& coefficients, double xPower) const;
  // Residual tolerance of the Newton solvers for the bracket [a, b].
  double NewtonTolerance(double fa, double fb) const;

  Error error;
  double toleranceBrentDicho;     // bracket width / residual tolerance, > 0 in practice
  double toleranceNewtonRaphson;  // divisor of the residual tolerance, dimensionless
  double NRmaximumCount;          // iteration limit of the Newton solvers
};
