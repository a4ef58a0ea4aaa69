// Strength models of rods: 1 (shearing and by-passing of the size classes,
// with the statistics the dislocation hardening laws read), 2 (mean obstacle
// strength over the classes), 3 (spacing from the mean radius and the volume
// fraction) and 4 (as 3, with the strength of one rod of the mean radius).
#include <cmath>

#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"

namespace {

double const pi = 3.14159265358979323846;
double const noSpacing = 1e300;  // spacing of rods when there is none

}  // namespace

// The matrix argument is not read. Model 1 uses the linear solid-solution law and computes the
// grain stress only to store it with its rate; it is not added to the flow stress.
void Mechanical::ModelOne(Matrix const&, std::vector<Element> const& elements,
                          std::vector<Precipitate> const& precipitates, double time,
                          double timeStep) {
  EvaluateStrength(1, false, GrainTerm::WrittenOnly, &Mechanical::PhaseStressOne, elements,
                   precipitates, time, timeStep);
}

// Models 2 to 4 share the frame of model 1 without any grain term and differ only in the per-phase
// stress.
void Mechanical::ModelTwo(Matrix const&, std::vector<Element> const& elements,
                          std::vector<Precipitate> const& precipitates, double time,
                          double timeStep) {
  EvaluateStrength(2, false, GrainTerm::Absent, &Mechanical::PhaseStressTwo, elements,
                   precipitates, time, timeStep);
}

void Mechanical::ModelThree(Matrix const&, std::vector<Element> const& elements,
                            std::vector<Precipitate> const& precipitates, double time,
                            double timeStep) {
  EvaluateStrength(3, false, GrainTerm::Absent, &Mechanical::PhaseStressThree, elements,
                   precipitates, time, timeStep);
}

void Mechanical::ModelFour(Matrix const&, std::vector<Element> const& elements,
                           std::vector<Precipitate> const& precipitates, double time,
                           double timeStep) {
  EvaluateStrength(4, false, GrainTerm::Absent, &Mechanical::PhaseStressFour, elements,
                   precipitates, time, timeStep);
}

// Classes at or above the transition radius are by-passed and smaller ones sheared. The shearing
// and by-passing stresses of the phase are combined in quadrature and both are stored, together
// with the statistics of the by-passed rods that the hardening laws read.
double Mechanical::PhaseStressOne(std::size_t i, Precipitate const& phase, double time,
                                  double timeStep) {
  int const shape = phase.GetShapeIndex();
  if (shape != 2 && shape != 6)
    error.Fatal("Mechanical model 1 is just implemented for 'Rod' and 'RodFuction'");
  double const b = burgersVector;
  double const rt = transitionRadius[i];
  // Derived on the first call for this phase, while the stored value is still 0, and reused
  // afterwards: 2 beta b / rt / 3^(1/4).
  if (shearConstantStrength[i] == 0.0)
    shearConstantStrength[i] = 2.0 * betaLineTension * b / rt / std::sqrt(std::sqrt(3.0));
  if (precipitatePath[i] != 2) error.Fatal("Just 'triangularPath' is implemented in mechanical model 1");
  // A 'rod' keeps its own fixed aspect ratio. A 'RodFunction' rod takes the aspect ratio at the
  // mean radius, and that one value serves every class below.
  double const aspect =
      shape == 2 ? phase.GetAspectRatio() : phase.AspectRatioFromRodFunction(phase.MeanRadius());
  // The rod function runs to infinity and changes sign at c0 r = 1.
  if (!(aspect > 0.0 && std::isfinite(aspect)))
    OutOfDomain(1, phase, time, "the aspect ratio at the mean radius is not finite and positive");

  double lengthBypassed = 0, volumeBypassed = 0, radiusBypassed = 0, numberBypassed = 0;
  double lengthSheared = 0, radiusSheared = 0, numberSheared = 0;
  std::size_t const classes = phase.GetNumberOfClass();
  for (std::size_t j = 0; j < classes; ++j) {
    double const n = phase.GetNumber(j);
    double const r = phase.GetRadius(j);
    // E.g. with rt = 2e-9 m, a class of radius 3e-9 m is by-passed and one of 1e-9 m sheared. Each
    // adds n times its rod length aspect*r to its own side's length sum.
    if (r >= rt) {
      lengthBypassed += n * aspect * r;
      volumeBypassed += n * r * r * r;
      radiusBypassed += n * r;
      numberBypassed += n;
    } else {
      lengthSheared += n * aspect * r;
      radiusSheared += n * r;
      numberSheared += n;
    }
  }
  // A side is present only with a positive number density: empty classes
  // would make the mean sheared radius and the mean spacing 0/0.
  bool const sheared = numberSheared > 0.0;
  bool const bypassed = numberBypassed > 0.0;

  double meanRadius = 0, meanLength = 0, spacingBypassed = noSpacing;
  if (bypassed) {
    meanRadius = radiusBypassed / numberBypassed;
    meanLength = lengthBypassed / numberBypassed;
    // Mean spacing sqrt(2 / sum of n l): a length sum of 2e14 m^-2 gives 1e-7 m.
    spacingBypassed = std::sqrt(2.0 / lengthBypassed);
  }
  double const spacingSheared = sheared ? std::sqrt(2.0 / lengthSheared) : noSpacing;
  // Number-weighted mean of the two spacings when both sides exist, the one present otherwise, and
  // noSpacing when neither.
  double spacingMean = spacingBypassed;
  if (sheared && bypassed) {
    spacingMean = (spacingBypassed * numberBypassed + spacingSheared * numberSheared) /
                  (numberSheared + numberBypassed);
  } else if (sheared) {
    spacingMean = spacingSheared;
  }

  // Orowan stress 2 M Gamma / (b L) with L = sqrt(2 / (N l)).
  double const bypassing =
      taylorFactor * std::sqrt(2.0) * betaLineTension * shearModulus * b * std::sqrt(lengthBypassed);
  // When no class is by-passed the length sum is 0, and so is the by-passing stress above.
  double shearing = 0;
  if (sheared) {
    shearing = std::pow(3.0, 0.125) * taylorFactor * shearModulus *
               std::sqrt(lengthSheared / (2.0 * betaLineTension * b)) *
               std::pow(shearConstantStrength[i] * radiusSheared / numberSheared, 1.5);
  }

  // By-passed volume fraction: a rod of length aspect*r made of a cylinder with two hemispherical
  // caps has volume pi r^3 (aspect - 2/3).
  StoreBypassedStatistics(i, (aspect - 2.0 / 3.0) * pi * volumeBypassed, meanRadius, numberBypassed,
                          spacingBypassed, timeStep);
  Advance(meanL_bp[i], dmeanL_bp[i], meanLength, timeStep);
  Advance(distanceBetweenPPT_sh[i], ddistanceBetweenPPT_sh[i], spacingSheared, timeStep);
  Advance(distanceBetweenPPT_bp[i], ddistanceBetweenPPT_bp[i], spacingBypassed, timeStep);
  Advance(distanceBetweenPPT_mean[i], ddistanceBetweenPPT_mean[i], spacingMean, timeStep);
  // Both contributions are kept per phase; the phase stress returned is their quadrature sum, e.g.
  // 30 and 40 MPa give 50 MPa.
  sigmaPreciIsh[i] = shearing;
  sigmaPreciIbp[i] = bypassing;
  return std::sqrt(shearing * shearing + bypassing * bypassing);
}

// Linear in radius below the transition radius. At radius = transition the linear branch gives 2
// beta G b^2, the same 2 Gamma as the constant branch, so the strength is continuous.
double Mechanical::RodObstacleStrength(double radius, double transition) const {
  double const b = burgersVector;
  double const lineTension = betaLineTension * shearModulus * b * b;
  // Sheared rods resist in proportion to their radius, up to the by-passing
  // strength 2 Gamma reached at the transition radius.
  if (radius >= transition) return 2.0 * lineTension;
  return 2.0 * betaLineTension * b / transition * shearModulus * b * radius;
}

// Number-weighted mean obstacle strength over all classes; it also returns the sum of n r through
// numberTimesRadius. With no precipitates the mean is 0.
double Mechanical::MeanRodObstacleStrength(Precipitate const& phase, double transition,
                                           double& numberTimesRadius) const {
  double number = 0, strength = 0;
  numberTimesRadius = 0;
  std::size_t const classes = phase.GetNumberOfClass();
  for (std::size_t j = 0; j < classes; ++j) {
    double const n = phase.GetNumber(j);
    double const r = phase.GetRadius(j);
    number += n;
    numberTimesRadius += n * r;
    strength += n * RodObstacleStrength(r, transition);
  }
  return number != 0.0 ? strength / number : 0.0;
}

// The mean obstacle strength over the classes and the rod length sum from the fixed aspect ratio
// give the stress. Unlike models 3 and 4, this model refuses the regular path.
double Mechanical::PhaseStressTwo(std::size_t i, Precipitate const& phase, double, double) {
  if (phase.GetShapeIndex() != 2) error.Fatal("Mechanical model n°2 is just implemented for rods");
  double const b = burgersVector;
  double const lineTension = betaLineTension * shearModulus * b * b;
  double numberTimesRadius = 0;
  double const strength = MeanRodObstacleStrength(phase, transitionRadius[i], numberTimesRadius);
  if (precipitatePath[i] != 2) error.Fatal("Just 'triangularPath' is implemented in mechanical model n°2");
  // Sum over the classes of number times rod length.
  double const numberTimesLength = numberTimesRadius * phase.GetAspectRatio();
  return taylorFactor * std::pow(strength, 1.5) / b *
         std::sqrt(numberTimesLength / (2.0 * std::sqrt(3.0) * lineTension));
}

// Returns 0 when the mean radius or the volume fraction is 0, before any division. Path 1 and
// every other path use different spacing laws of the form meanRadius * sqrt(c Gamma / (F fv)).
double Mechanical::RodSpacingStress(std::size_t i, double strength, double meanRadius,
                                    double volumeFraction) const {
  if (meanRadius == 0.0 || volumeFraction == 0.0) return 0.0;
  double const b = burgersVector;
  double const lineTension = betaLineTension * shearModulus * b * b;
  double const spacing =
      precipitatePath[i] == 1
          ? meanRadius * std::sqrt(4.0 * pi * lineTension / (3.0 * strength * volumeFraction))
          : meanRadius * std::sqrt(2.0 * std::sqrt(3.0) * pi * lineTension / (strength * volumeFraction));
  return taylorFactor * strength / (spacing * b);
}

// Mean obstacle strength of the classes, with the spacing from the phase's mean radius and volume
// fraction.
double Mechanical::PhaseStressThree(std::size_t i, Precipitate const& phase, double, double) {
  if (phase.GetShapeIndex() != 2) error.Fatal("Mechanical model n°3 is just implemented for rods");
  double numberTimesRadius = 0;
  double const strength = MeanRodObstacleStrength(phase, transitionRadius[i], numberTimesRadius);
  return RodSpacingStress(i, strength, phase.MeanRadius(), phase.VolumeFraction());
}

// As model 3, but the obstacle strength is that of one rod of the mean radius, so it reaches its
// maximum 2 Gamma once the mean radius reaches the transition radius.
double Mechanical::PhaseStressFour(std::size_t i, Precipitate const& phase, double, double) {
  if (phase.GetShapeIndex() != 2) error.Fatal("Mechanical model n°4 is just implemented for rods");
  double const meanRadius = phase.MeanRadius();
  return RodSpacingStress(i, RodObstacleStrength(meanRadius, transitionRadius[i]), meanRadius,
                          phase.VolumeFraction());
}
