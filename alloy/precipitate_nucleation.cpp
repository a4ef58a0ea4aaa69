// Nucleation of a precipitate phase: classical steady-state rate times an
// incubation factor; one new size class per step when enough precipitates
// have formed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"

namespace {
const double kBoltzmann = 1.38e-23;  // J/K
const double kPi = 3.14159265358979323846;
// Smallest increment of the nucleated number density, relative to (1 + what
// has nucleated so far), that is worth a class of its own.
const double kNewClassThreshold = 1e-5;
}  // namespace

double Precipitate::BarrierOf(double dGv, double gamma) const {
  const double f = heteroNucleation;
  const double AR = aspectRatio;
  if (shapeIndex == 1) return 16.0 / 3.0 * kPi * f * gamma * gamma * gamma / (dGv * dGv);
  if (shapeIndex == 2 || shapeIndex == 6) {
    const double shapeTerm = 3.0 * AR - 2.0;
    return 32.0 / 3.0 * kPi * f * gamma * gamma * gamma * AR * AR * AR / (dGv * dGv * shapeTerm * shapeTerm);
  }
  return 16.0 / 3.0 * kPi * f * gamma * gamma * gamma / (dGv * dGv) * (2.0 + AR) * (2.0 + AR) * (2.0 + AR) /
         (18.0 * AR);
}

double Precipitate::ThermalOverBarrierAt(std::vector<Element> const& list, double T) const {
  const double logS = std::log(SolubilityRatio(list, T));
  // Written as a negation so that a NaN supersaturation nucleates nothing.
  if (!(logS > 0)) return 0.0;
  // The surface energy that Nucleation takes, whether or not it has run.
  const double ratio = kBoltzmann * T / BarrierOf(DrivingForceOf(logS, T, AtomsPerFormulaUnit()), meanSurfaceEnergy);
  return ratio > 0.0 ? ratio : 0.0;
}

void Precipitate::Nucleation(std::vector<Element> const& elements, Matrix const& matrix,
                             double const& time, double const& dt, double const& T,
                             double const& initialTime, int const& timeStepManagement) {
  surfaceEnergy = meanSurfaceEnergy;
  unresolvedIncubationTime = 0;
  carriedIntoClass = 0;
  // The threshold of a new class is relative to the particles of this life
  // of the phase: those of a population that has dissolved are gone.
  if (radius.empty()) nucleatedNumber = 0;
  SuperSaturationCalculation(elements, T);
  DrivingForceCalculation(T);
  RStarCalculation(T);

  // Written as a negation so that a NaN supersaturation nucleates nothing.
  if (!(logSuperSaturation > 0)) {
    // No cluster grows toward a nucleus while none is critical: the
    // incubation starts again when the phase can nucleate, whether or not
    // particles of an earlier population are still dissolving, and nuclei
    // not yet made into a class are gone.
    incubationStart = time + dt;
    transientNucleationState = 0;
    pendingNucleated = 0;
    classManagementAllowed = true;
    numberOfClass = radius.size();
    return;
  }

  const double kT = kBoltzmann * T;
  const double gamma = surfaceEnergy;
  const double Vat = atomicVolume;
  const double n = atomsPerMolecule;
  const double AR = aspectRatio;
  const double dGv = drivingForce;
  const double rS = rStar;

  const double barrier = BarrierOf(dGv, gamma);
  double zeldovich = 0.0;
  if (shapeIndex == 1) {
    zeldovich = Vat * n / (2.0 * kPi * rS * rS) * std::sqrt(gamma / kT);
  } else if (shapeIndex == 2 || shapeIndex == 6) {
    const double shapeTerm = 3.0 * AR - 2.0;
    zeldovich = Vat * n / (shapeTerm * kPi * rS * rS) * std::sqrt(2.0 * AR * gamma / kT);
  } else {
    // RStarCalculation has already refused every code but the cylinders.
    zeldovich = Vat * n / (3.0 * kPi * rS * rS) *
                std::sqrt(gamma * AR * (2.0 + AR) / (2.0 * kT));
  }

  // beta* = 4 pi R*^2 / (a^4 sum_i x_i / (D_i Xss_i)): the slowest constituent
  // controls the attachment. Immobile entries (the matrix, D0 = 0) do not
  // take part; a solute whose D underflows to 0 in the cold does, and its
  // infinite term stops the attachment (beta* = 0) instead of making it
  // infinite.
  double attachmentSum = 0.0;
  for (size_t i = 0; i < elementCount; ++i) {
    const double D = elements[i].GetDiffusionCoefficient(T) * boostPrecipitateDiffusion;
    if (chemistry[i] != 0.0 && elements[i].GetDiffusionD0() != 0.0) {
      attachmentSum += atomicFraction[i] / (D * elements[i].GetSolidSolContent());
    }
  }
  const double a = matrix.GetLatticeParameter();
  const double a4 = a * a * a * a;
  const double betaStar = 4.0 * kPi * rS * rS / (a4 * attachmentSum);
  // No attachment, no nucleation: the rate and the transient would be
  // 0 x infinity (tau = 1/beta*), and the transient state stays as it is.
  if (betaStar == 0.0) {
    classManagementAllowed = true;
    numberOfClass = radius.size();
    return;
  }
  const double incubationTime = 4.0 / (2.0 * kPi * betaStar * zeldovich * zeldovich);

  double siteDensity = 0.0;
  if (nucleationTypeIndex == 1) {
    siteDensity = 1.0 / matrix.GetAtomicVolumeSS();
  } else if (nucleationTypeIndex == 2) {
    siteDensity = heteroSites;
  } else {
    error.Fatal("This nucleation is not implemented");
  }

  const double steadyRate = siteDensity * zeldovich * betaStar * std::exp(-barrier / kT);

  double incubation = 0.0;
  if (timeStepManagement == 1) {
    incubation = 1.0 - std::exp(-(time - std::max(0.0, incubationStart)) / incubationTime);
  } else if (unstationnaryNucleation) {
    // dy/dt = (yInf - y) / tau, integrated over the step from the state that
    // the previous steps left.
    const double steadyState = std::sqrt(2.0 * betaStar * incubationTime);
    const std::vector<std::vector<double>> path = mathematic.rk45adaptive(
        dt, std::vector<double>{time, time + dt}, std::vector<double>{transientNucleationState}, 1,
        std::vector<double>{steadyState, incubationTime}, maximumTransientSteps);
    const bool reached = path.back()[0] >= time + dt;
    if (reached) transientNucleationState = path.back()[1];
    const double q = transientNucleationState / steadyState;
    // Past its steady value (after a drop of the steady value) the state
    // stands for a transient that is fading: the factor falls back.
    if (!reached) {
      unresolvedIncubationTime = incubationTime;
    } else if (q > 0.0 && q <= 1.0) {
      incubation = q;
    } else if (q > 1.0 && q < 2.0) {
      incubation = 2.0 - q;
    } else {
      incubation = 0.0;
    }
  } else {
    incubation = 1.0 - std::exp(-(time + dt - std::max(initialTime, incubationStart)) / incubationTime);
  }

  // What the steps before nucleated too few of for a class of their own
  // joins this step's, however short the steps, unless the critical radius
  // has passed the radius they nucleated at: as a class they would dissolve.
  if (!(rS < pendingRadius)) pendingNucleated = 0;
  const double stepNucleated = steadyRate * incubation * dt;
  const double nucleated = stepNucleated + pendingNucleated;
  const double newRadius = rS + 0.5 * std::sqrt(kT / (kPi * gamma));
  if (nucleated / (1.0 + nucleatedNumber) > kNewClassThreshold) {
    carriedIntoClass = pendingNucleated;
    carriedIntoClassRadius = newRadius;
    nucleatedNumber += nucleated;
    radius.push_back(newRadius);
    number.push_back(nucleated);
    pendingNucleated = 0;
    classManagementAllowed = radius.size() > 10 * static_cast<size_t>(targetClassNumber);
  } else {
    // Written so that a rate that is not a number carries nothing.
    if (stepNucleated > 0.0) {
      pendingRadius = (pendingNucleated * pendingRadius + stepNucleated * newRadius) / nucleated;
      pendingNucleated = nucleated;
    }
    classManagementAllowed = true;
  }
  numberOfClass = radius.size();
}
