// Elasto-plastic solution of one strain increment and the adaptive
// Dormand-Prince integration of the hardening state.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "mechanical/mechanical.h"

namespace {

// Step control of the hardening integration.
double const errorTolerance = 1e-8;
double const safetyFactor = 0.8;
double const smallestStepRatio = 0.2;
double const largestStepRatio = 10.0;
// A plastic increment of the phenomenological laws takes tens of attempts;
// this many means the integration is not getting anywhere.
long const maximumAttempts = 1000000;

std::string Text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

void Mechanical::YieldSurface(double& backStress, double& radius) const {
  int const model = hardeningModelChosen;
  if (model >= 1 && model <= 8) {
    backStress = kinematicHardening_phenomeno;
    radius = sigmaFlowMicro + isotropHardening;
  } else if (model >= 9 && model <= 15) {
    if (activedMicrostructuralModel != 1) {
      error.Fatal("If 'activedMicrostructuralModel' is not one the physical hardening 9-15 are not usable");
    }
    backStress = X_G + Xppt;
    radius = initialYield + isotropHardening;
  } else if (model == 16) {
    if (activedMicrostructuralModel != 1) {
      error.Fatal("If 'activedMicrostructuralModel' is not one the physical hardening 16 is not usable");
    }
    backStress = X_G;
    radius = initialYield + isotropHardening;
  } else {
    error.Fatal("in elastoPlasticSolving problem in hardenng model choice");
  }
}

void Mechanical::elastoPlasticSolving(double const& t, double const& dt, double const& strainEnd) {
  double const E = young;
  double backStress = 0.0;
  double radius = 0.0;
  YieldSurface(backStress, radius);

  // At the first point of a loading that starts at or beyond the yield
  // strain the stored stress is the reset 0, inside the surface, while the
  // stress of that strain, E (strain - epsP), lies on or outside it. The
  // loading reached that strain from the unloaded state: that path is an
  // increment like any other, elastic up to the surface and hardening beyond
  // it, with the microstructure held where it is. Exactly on the surface it
  // is elastic: it only puts the stress there, where the increment below
  // would otherwise start its flow from the reset 0. With the microstructure
  // held the laws are rate independent, so the path is timed from 0 over dt:
  // at the absolute time t a short dt would be resolved only to the rounding
  // of t, the more coarsely the later the loading starts.
  double const startStress = E * (currentStrain - epsP);
  if (std::fabs(currentStressMechanic - backStress) < radius && std::fabs(startStress - backStress) >= radius) {
    double const firstStrain = currentStrain;
    double const rate = strainRate;
    currentStrain = epsP + currentStressMechanic / E;
    strainRate = (firstStrain - currentStrain) / dt;
    microstructureHeld = true;
    StrainIncrement(0.0, dt, firstStrain);
    microstructureHeld = false;
    strainRate = rate;
  }
  StrainIncrement(t, dt, strainEnd);
}

void Mechanical::StrainIncrement(double const& t, double const& dt, double const& strainEnd) {
  double const E = young;
  double backStress = 0.0;
  double radius = 0.0;
  YieldSurface(backStress, radius);

  double const trialStress = E * (strainEnd - epsP);
  double const f = std::fabs(trialStress - backStress) - radius;

  if (f <= 0.0) {
    currentStressMechanic = trialStress;
    MicrostructureDrift(dt);
  } else {
    HardeningLayout const& layout = HardeningStateLayout(hardeningModelChosen);
    if (layout.size == 0) error.Fatal("This hardening model is not implemented in 'elastoPlasticSolving'");

    // The stress moves elastically, E (strain - epsP), until it meets the
    // yield surface at the fraction alpha of the increment; only the rest is
    // plastic. Integrating the whole increment from below the surface would
    // leave the stress parallel to it and below it for good. The elastic
    // path starts from the stress of the strain at the start, not from the
    // stored stress: at the first point of a loading that starts strained,
    // the stored stress is the reset 0. A start on or outside the surface
    // gives alpha 0, and the integration starts from the stored stress.
    double const elasticStart = E * (currentStrain - epsP);
    double const target = trialStress > backStress ? backStress + radius : backStress - radius;
    double alpha = (target - elasticStart) / (trialStress - elasticStart);
    if (!(alpha > 0.0)) alpha = 0.0;
    if (alpha > 1.0) alpha = 1.0;

    MicrostructureDrift(alpha * dt);
    std::vector<double> state = GetHardeningState();
    if (alpha > 0.0) state[2] = elasticStart + alpha * (trialStress - elasticStart);
    std::vector<double> const times = {t + alpha * dt, t + dt};
    std::vector<std::vector<double>> const rows = rk45adapt(times[1] - times[0], times, state);
    std::vector<double> const& last = rows.back();
    SetHardeningState(std::vector<double>(last.begin() + 1, last.end()));

    int const model = hardeningModelChosen;
    if (model == 1 || model == 4) kinematicHardening_phenomeno = 0.0;
    if (model == 2 || model == 5 || model == 6) isotropHardening = 0.0;
    if (model >= 13 && model <= 15) disloPPT = PrecipitateLoopDensity(n_ppt) * burgersVector;
  }
  currentStrain = strainEnd;
}

std::vector<std::vector<double>> Mechanical::rk45adapt(double h0, std::vector<double> const& times,
                                                        std::vector<double> const& y0) {
  if (times.size() != 2) error.Fatal("vector temps must have size 2");

  std::size_t const n = y0.size();
  double const tEnd = times[1];
  double t = times[0];
  double h = h0;
  std::vector<double> y = y0;

  std::vector<std::vector<double>> rows = {dormandPrince::Row(t, y)};

  dormandPrince::Workspace work(n);
  std::vector<double> stageState(n, 0.0);
  MicrostructureRates const microstructure = MicrostructureRatesOfLaws();
  auto rates = [&](double /*stageTime*/, std::vector<double> const& state, std::vector<double> const& delta,
                   std::vector<double>& out) {
    for (std::size_t i = 0; i < n; ++i) stageState[i] = state[i] + delta[i];
    HardeningRates(stageState, microstructure, out);
  };

  long attempts = 0;
  while (t < tEnd) {
    // An error that stays no number, or one that does not fall with the
    // step, shrinks it below the resolution of t: the time would never move
    // again.
    if (!(t + h > t)) {
      error.Fatal("In rk45adapt, the hardening integration cannot advance beyond the time " + Text(t) +
                  " s (its error estimate is not a number or does not fall with the step)");
    }
    if (++attempts > maximumAttempts) {
      error.Fatal("In rk45adapt, the hardening integration did not reach " + Text(tEnd) + " s within " +
                  std::to_string(maximumAttempts) + " attempts (stopped at " + Text(t) + " s)");
    }
    double const err = dormandPrince::Attempt(t, h, y, rates, work, errorTolerance);
    double const hNew = safetyFactor * h * std::pow(errorTolerance / err, 0.2);

    if (!HardeningStateInDomain(work.trial)) {
      // A step too long for a falling density overshoots below 0, where the
      // laws have no value: however small its error, it is cut like a
      // trial whose error is no number.
      h *= smallestStepRatio;
    } else if (!(err <= errorTolerance)) {
      h = dormandPrince::StepAfterRejection(h, hNew, smallestStepRatio);
    } else {
      t += h;
      y.swap(work.trial);
      rows.push_back(dormandPrince::Row(t, y));
      h = dormandPrince::StepAfterAcceptance(h, hNew, tEnd - t, largestStepRatio);
    }
  }
  return rows;
}
