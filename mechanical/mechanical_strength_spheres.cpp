// Strength models of plates and spheres: 0 (plates, shearing and by-passing
// from class spacings), 5 (plates, shearing and by-passing weighted by the
// by-passed volume) and 6 (spheres, as model 0).
#include <cmath>

#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"

namespace {

double const pi = 3.14159265358979323846;
double const noSpacing = 1e300;  // spacing of by-passed obstacles when there is none

// Refuses 0, negatives, infinities and NaN.
bool PositiveAndFinite(double value) { return value > 0.0 && std::isfinite(value); }

}  // namespace

// Models 0, 5 and 6 use the square-root solid-solution law and add the grain stress to the flow
// stress; the matrix argument is not read.
void Mechanical::ModelVesk(Matrix const&, std::vector<Element> const& elements,
                           std::vector<Precipitate> const& precipitates, double time,
                           double timeStep) {
  EvaluateStrength(0, true, GrainTerm::Added, &Mechanical::PhaseStressVesk, elements,
                   precipitates, time, timeStep);
}

void Mechanical::ModelTolm(Matrix const&, std::vector<Element> const& elements,
                           std::vector<Precipitate> const& precipitates, double time,
                           double timeStep) {
  EvaluateStrength(5, true, GrainTerm::Added, &Mechanical::PhaseStressTolm, elements,
                   precipitates, time, timeStep);
}

void Mechanical::ModelVeskSphere(Matrix const&, std::vector<Element> const& elements,
                                 std::vector<Precipitate> const& precipitates, double time,
                                 double timeStep) {
  EvaluateStrength(6, true, GrainTerm::Added, &Mechanical::PhaseStressVeskSphere, elements,
                   precipitates, time, timeStep);
}

// Plates are split at the transition radius like rods. By-passed plates give a spacing and an
// Orowan stress, sheared plates a mean obstacle strength and spacing, and the two stresses are
// combined in quadrature.
double Mechanical::PhaseStressVesk(std::size_t i, Precipitate const& phase, double time,
                                   double timeStep) {
  if (phase.GetShapeIndex() != 4) error.Fatal("Mechanical model Vesk is just implemented for plates");
  double const b = burgersVector;
  double const lineTension = betaLineTension * shearModulus * b * b;
  double const rt = transitionRadius[i];
  if (shearConstantStrength[i] == 0.0) {
    // Obstacle strength of a plate at the transition radius, derived once.
    double const aspectAtTransition = phase.AspectRatioFromCylinderFunction(rt);
    if (!PositiveAndFinite(aspectAtTransition))
      OutOfDomain(0, phase, time, "the aspect ratio at the transition radius is not finite and positive");
    // Computed once per phase while the stored value is still 0; an aspect ratio at rt that is not
    // positive and finite is refused first.
    shearConstantStrength[i] =
        2.0 * betaLineTension * b * std::sqrt(std::sqrt(2.0 / 3.0) * aspectAtTransition) / rt;
  }
  if (precipitatePath[i] != 2) error.Fatal("Just 'triangularPath' is implemented in mechanical model n°0");
  // The aspect ratio at the mean radius, not at each class radius, sets every thickness and shear
  // strength below.
  double const aspect = phase.AspectRatioFromCylinderFunction(phase.MeanRadius());
  if (!PositiveAndFinite(aspect))
    OutOfDomain(0, phase, time, "the aspect ratio at the mean radius is not finite and positive");

  double numberBypassed = 0, sumRadiusBypassed = 0, sumThickness = 0, sumVolume = 0;
  double numberSheared = 0, sumRadiusSheared = 0, sumStrength = 0;
  double const inverseRootAspect = 1.0 / std::sqrt(aspect);
  std::size_t const classes = phase.GetNumberOfClass();
  for (std::size_t j = 0; j < classes; ++j) {
    double const n = phase.GetNumber(j);
    double const r = phase.GetRadius(j);
    if (r >= rt) {
      // Plate thickness is the diameter over the aspect ratio, e.g. r = 5e-9 m with aspect 10
      // gives 1e-9 m; pi times n r^2 t is the disc volume.
      double const thickness = 2.0 * r / aspect;
      numberBypassed += n;
      sumRadiusBypassed += n * r;
      sumThickness += n * thickness;
      sumVolume += n * r * r * thickness;
    } else {
      numberSheared += n;
      sumRadiusSheared += n * r;
      sumStrength += n * r * inverseRootAspect;
    }
  }

  double meanRadius = 0, meanThickness = 0, spacingBypassed = noSpacing, bypassing = 0;
  if (numberBypassed != 0.0) {
    meanRadius = sumRadiusBypassed / numberBypassed;
    meanThickness = sumThickness / numberBypassed;
    // Mean free spacing of plates on the {111} planes: the square-lattice
    // spacing less the mean cross-section that a plate occupies.
    spacingBypassed = std::sqrt(3.0 / (4.0 * std::sqrt(2.0) * sumRadiusBypassed)) -
                      pi / 4.0 * meanRadius - 1.5 / std::sqrt(2.0) * meanThickness;
    // Beyond this the plates overlap and the formula has no meaning.
    if (!(spacingBypassed > 0.0))
      OutOfDomain(0, phase, time, "the spacing of the by-passed precipitates is not positive");
    // Orowan stress 2 M Gamma / (b L), as for rods.
    bypassing = taylorFactor * 2.0 * lineTension / (b * spacingBypassed);
  }
  double shearing = 0;
  if (numberSheared != 0.0) {
    // Mean shear strength of the sheared plates, scaled by the constant derived at the first call.
    double const strength = shearConstantStrength[i] * shearModulus * b * std::pow(1.5, 0.25) *
                            sumStrength / numberSheared;
    // The shearing stress that follows varies as strength^1.5 times the square root of the sheared
    // radius sum.
    double const spacing = std::sqrt(4.0 * lineTension / (std::sqrt(3.0) * strength)) *
                           std::sqrt(9.0 / (4.0 * std::sqrt(2.0) * sumRadiusSheared));
    shearing = taylorFactor * strength / (b * spacing);
  }

  // Statistics of the by-passed plates: disc volume fraction, mean radius, number and spacing,
  // with noSpacing and zeros when none is by-passed.
  StoreBypassedStatistics(i, pi * sumVolume, meanRadius, numberBypassed, spacingBypassed, timeStep);
  Advance(meanT_bp[i], dmeanT_bp[i], meanThickness, timeStep);
  sigmaPreciIsh[i] = shearing;
  sigmaPreciIbp[i] = bypassing;
  return std::sqrt(shearing * shearing + bypassing * bypassing);
}

// Same split and quadrature as model 0, for spheres: there is no aspect ratio, and the shearing
// strength is proportional to the mean sheared radius.
double Mechanical::PhaseStressVeskSphere(std::size_t i, Precipitate const& phase, double time,
                                         double timeStep) {
  if (phase.GetShapeIndex() != 1)
    error.Fatal("Mechanical model VeskModel for spheres is just implemented for spheres");
  if (precipitatePath[i] != 2) error.Fatal("Just 'triangularPath' is implemented in mechanical model n°6");
  double const b = burgersVector;
  double const lineTension = betaLineTension * shearModulus * b * b;
  double const rt = transitionRadius[i];
  double const k = 2.0 * betaLineTension * b / rt;

  double numberBypassed = 0, sumRadiusBypassed = 0, sumVolume = 0;
  double numberSheared = 0, sumRadiusSheared = 0;
  std::size_t const classes = phase.GetNumberOfClass();
  for (std::size_t j = 0; j < classes; ++j) {
    double const n = phase.GetNumber(j);
    double const r = phase.GetRadius(j);
    if (r >= rt) {
      numberBypassed += n;
      sumRadiusBypassed += n * r;
      sumVolume += n * r * r * r;
    } else {
      numberSheared += n;
      sumRadiusSheared += n * r;
    }
  }

  double meanRadius = 0, spacingBypassed = noSpacing, bypassing = 0;
  if (numberBypassed != 0.0) {
    meanRadius = sumRadiusBypassed / numberBypassed;
    // Free spacing on the triangular array less pi/4 of the mean radius; a spacing that is not
    // positive is refused through OutOfDomain.
    spacingBypassed = std::sqrt(std::sqrt(3.0) / (4.0 * sumRadiusBypassed)) - pi / 4.0 * meanRadius;
    if (!(spacingBypassed > 0.0))
      OutOfDomain(6, phase, time, "the spacing of the by-passed precipitates is not positive");
    bypassing = taylorFactor * 2.0 * lineTension / (b * spacingBypassed);
  }
  double shearing = 0;
  if (numberSheared != 0.0) {
    // F = 2 Gamma (mean sheared radius) / rt.
    double const strength = k * shearModulus * b * (sumRadiusSheared / numberSheared);
    // With strength proportional to the mean radius, the shearing stress varies as strength^1.5
    // times the square root of the sheared radius sum.
    double const spacing = std::sqrt(3.0 * lineTension / (8.0 * strength)) / std::sqrt(sumRadiusSheared);
    shearing = taylorFactor * strength / (b * spacing);
  }

  StoreBypassedStatistics(i, pi * sumVolume, meanRadius, numberBypassed, spacingBypassed, timeStep);
  // Spheres have no thickness; 0 is recorded so meanT_bp and its rate stay defined for each phase.
  Advance(meanT_bp[i], dmeanT_bp[i], 0.0, timeStep);
  sigmaPreciIsh[i] = shearing;
  sigmaPreciIbp[i] = bypassing;
  return std::sqrt(shearing * shearing + bypassing * bypassing);
}

// Unlike models 0 and 6, the sheared and by-passed stresses are blended by the by-passed share of
// the volume, not added in quadrature. Both come from the whole phase's mean radius and volume
// fraction.
double Mechanical::PhaseStressTolm(std::size_t i, Precipitate const& phase, double time,
                                   double timeStep) {
  if (phase.GetShapeIndex() != 4) error.Fatal("Mechanical model n°5 is just implemented for plates");
  double const b = burgersVector;
  double const rt = transitionRadius[i];
  double const meanRadius = phase.MeanRadius();
  double const volumeFraction = phase.VolumeFraction();
  double const k = 2.0 * betaLineTension * b / rt;

  double numberBypassed = 0, sumVolume = 0, shearing = 0, bypassing = 0, strength = 0;
  // A phase on another path, or one without volume, contributes nothing.
  if (precipitatePath[i] == 2 && volumeFraction > 0.0) {
    std::size_t const classes = phase.GetNumberOfClass();
    for (std::size_t j = 0; j < classes; ++j) {
      double const r = phase.GetRadius(j);
      // Only by-passed classes are summed, each with the aspect ratio at its own radius.
      if (r < rt) continue;
      double const aspect = phase.AspectRatioFromCylinderFunction(r);
      if (!PositiveAndFinite(aspect))
        OutOfDomain(5, phase, time, "the aspect ratio of a by-passed class is not finite and positive");
      double const n = phase.GetNumber(j);
      numberBypassed += n;
      sumVolume += n * r * r * (2.0 * r / aspect);
    }
    double const rootFraction = std::sqrt(volumeFraction);
    bypassing = std::sqrt(6.0 / pi) * betaLineTension * taylorFactor * shearModulus * b *
                rootFraction / meanRadius;
    shearing = std::sqrt(1.5 / pi) * k * taylorFactor * shearModulus * rootFraction;
    // Share of the phase volume that is by-passed. E.g. a share of 0.25 with by-passing at 100 MPa
    // and shearing at 40 MPa blends to 0.25*100 + 0.75*40 = 55 MPa.
    double const bypassedShare = pi * sumVolume / volumeFraction;
    strength = bypassedShare * bypassing + (1.0 - bypassedShare) * shearing;
  }

  // Model 5 records no mean radius or spacing of by-passed plates, only their volume and number;
  // both stresses are 0 for a skipped phase.
  StoreBypassedStatistics(i, pi * sumVolume, 0.0, numberBypassed, 0.0, timeStep);
  Advance(meanT_bp[i], dmeanT_bp[i], 0.0, timeStep);
  sigmaPreciIsh[i] = shearing;
  sigmaPreciIbp[i] = bypassing;
  return strength;
}
