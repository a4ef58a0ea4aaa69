#include <algorithm>
#include <cmath>

#include "foundation/mathematic.h"

namespace {

const double errorTolerance = 1e-6;
const double safetyFactor = 0.8;
const double smallestStepRatio = 0.2;
const double largestStepRatio = 10.0;

}  // namespace

std::vector<std::vector<double>> Mathematic::rk45adaptive(double h0,
                                                          std::vector<double> const& temps,
                                                          std::vector<double> const& y0,
                                                          int const& indexFonctionAresoudre,
                                                          std::vector<double> const& p,
                                                          std::size_t maximumSteps) const {
  if (temps.size() != 2) error.Fatal("vector temps must have size 2");
  if (y0.empty()) error.Fatal("In rk45adaptive, the initial state must hold at least one value");

  const std::size_t n = y0.size();
  const double tEnd = temps[1];
  double t = temps[0];
  double h = h0;
  std::vector<double> y = y0;

  std::vector<std::vector<double>> rows = {dormandPrince::Row(t, y)};

  dormandPrince::Workspace work(n);
  auto rates = [&](double stageTime, std::vector<double> const& state, std::vector<double> const& delta,
                   std::vector<double>& out) {
    out = functionRk45(indexFonctionAresoudre, p, stageTime, state, delta);
  };
  const std::string stopMessage =
      "In rk45adaptive, the time step became too small to advance the time (error estimate "
      "not finite or not falling with the step)";

  while (t < tEnd) {
    // A stiff relaxation would otherwise fill the memory with rows.
    if (maximumSteps > 0 && rows.size() > maximumSteps) break;
    if (!(h >= 0.0) || !std::isfinite(h)) error.Fatal(stopMessage);
    const double E = dormandPrince::Attempt(t, h, y, rates, work);
    const double hNew = safetyFactor * h * std::pow(errorTolerance / E, 0.2);

    if (E <= errorTolerance) {
      t += h;
      y = work.trial;
      rows.push_back(dormandPrince::Row(t, y));
      h = dormandPrince::StepAfterAcceptance(h, hNew, tEnd - t, largestStepRatio);
    } else {
      h = dormandPrince::StepAfterRejection(h, hNew, smallestStepRatio);
      // A bounded caller learns from the short path that a relaxation time
      // below the resolution of t cannot be followed.
      if (maximumSteps > 0 && h > 0.0 && std::isfinite(h) && !(t + h > t)) break;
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
