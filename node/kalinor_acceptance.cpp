// The acceptance test of a node's trial step: the change of its criterion
// against the references of the last accepted step (taken with the nuclei
// that the step makes a class of), the resolution of nucleation through a
// ramp, and R* far beyond the classes; and the references it keeps.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/content_range.h"
#include "node/kalinor.h"
#include "node/node_messages.h"

namespace {

// Name of the phase with the largest volume fraction, empty when no phase
// holds any volume.
std::string LargestPhase(std::vector<Precipitate> const& phases) {
  std::string name;
  double largest = 0.0;
  for (Precipitate const& phase : phases) {
    double const fraction = phase.VolumeFraction();
    if (fraction > largest) {
      largest = fraction;
      name = phase.GetName();
    }
  }
  return name;
}

// A critical radius beyond this many times the largest class of its phase,
// and beyond farRadius, nucleates nothing (the barrier of a nucleus of
// 0.1 um is some 3e6 f gamma kT at 1000 K, gamma in J/m2), and every
// class's drive, 1/R - 1/R*, is at least half of 1/R. Near a solvus the
// phase's R* diverges as ln S passes 0, and its relative change over a
// step is the small difference of two large moves, the solvus with the
// temperature and the solid solution following it: judged as it stands it
// would hold the step at the floor. A larger factor gains no accuracy and
// leaves the steps there: at 1000, a heat-up at 100 K/s needs steps of
// 1e-11 s at maxCriterionIncrease 1e-5 beside coarse particles.
double const farFactor = 2.0;
double const farRadius = 1e-7;  // m

// Whether a critical radius that went from reference to value (m) over a
// trial step, a larger relative change than maxChange, is far beyond the
// classes of phase and changed 1/R* by at most maxChange over the far
// radius: 1/R* is proportional to kT ln S, which the classes' growth
// follows, and the drive of every class then changes by at most maxChange
// of itself.
bool FarAndSteady(double reference, double value, Precipitate const& phase, double maxChange) {
  double const inverseChange = std::fabs(1.0 / value - 1.0 / reference);
  // The far radius is at least farRadius: most refused trials end here,
  // before the classes are scanned. A trial exactly on the solvus, whose R*
  // is infinite, cannot be written: a shorter one misses it.
  if (!(std::fabs(value) > farRadius && std::isfinite(value) && inverseChange * farRadius <= maxChange)) {
    return false;
  }
  double largest = 0.0;
  for (std::size_t j = 0; j < phase.GetNumberOfClass(); ++j) largest = std::max(largest, phase.GetRadius(j));
  double const far = std::max(farFactor * largest, farRadius);
  return std::fabs(value) > far && inverseChange * far <= maxChange;
}

// A nucleation barrier of more than this many kT nucleates nothing: at
// exp(-200) even 1e40 sites per m3 and second over 1e10 s leave no nucleus.
double const farBarrier = 200.0;

// Whether a phase nucleates alike at the start and at the end of a step,
// from kT over its nucleation barrier at either temperature (0 where
// nothing nucleates). The trial nucleates at the start temperature
// only: over a step in which a cooling brings the phase to nucleate it
// would nucleate nothing, and the next step would nucleate at once what the
// cooling spreads over its way. The square root of the measure goes as
// sqrt(T) / R*, and may change by maxChange of itself, as R* of a phase
// with particles may, wherever either end nucleates; the measure stays
// finite where nucleation sets in from nothing.
bool NucleationResolved(double start, double end, double maxChange) {
  // A barrier of 0 (no surface energy, or a solubility product that
  // underflows in the cold) makes the measure infinite at that end, and no
  // shorter step brings an infinite measure closer to a finite one.
  if (!std::isfinite(start) || !std::isfinite(end)) return true;
  double const larger = std::max(start, end);
  if (larger <= 1.0 / farBarrier) return true;
  return std::fabs(std::sqrt(end) - std::sqrt(start)) <= maxChange * std::sqrt(larger);
}
}  // namespace

bool Kalinor::validTimeStep(std::vector<Element> const& workElements,
                            std::vector<Precipitate>& workPrecipitates, double const& T,
                            unsigned int const& step) {
  bool const belowSmallest = timeStep < smallestTimeStep;
  for (Element const& element : workElements) {
    double const content = element.GetSolidSolContent();
    if (std::isnan(content)) {
      if (!notVerbose) ConsoleWrite(element.GetName() + '\n');
      error.Warning("GetSolidSolContent is nan or inf in valid time step");
      if (belowSmallest) {
        NodeFatal(error, nodeIndex, time,
                  "Smallest time step value reached with nan or inf solid solution. " +
                      Quantity("Solid-solution content of " + element.GetName(), "is not finite", content) + "; " +
                      kKineticsHint);
      }
      return false;
    }
    if (!ContentInRange(content)) {
      if (!notVerbose) ConsoleWrite(element.GetName() + '\n');
      if (belowSmallest) {
        // Precipitates that took more solute than there is point at the
        // kinetics data.
        std::string const phase = LargestPhase(workPrecipitates);
        if (!phase.empty()) {
          NodeFatal(error, nodeIndex, time,
                    Quantity("solid-solution content of " + element.GetName(), "out of [0, 1]", content) +
                        " after the growth of " + phase + "; " + kKineticsHint);
        }
        NodeFatal(error, nodeIndex, time,
                  "Smallest time step value reached with incorrect solid solution content values. " +
                      Quantity("Solid-solution content of " + element.GetName(), "out of [0, 1]", content) + "; " +
                      kKineticsHint);
      }
      return false;
    }
  }

  if (!belowSmallest) {
    // A step cut onto the last profile point may end one ulp past it.
    double const endTime = std::min(time + timeStep, temperature.GetTotalTime());
    double const endTemperature = temperature.GetTemperature(endTime);
    if (endTemperature != T) {
      // Whatever the criterion, a phase that can nucleate must nucleate
      // alike at both ends of the step, with particles or without: neither
      // the critical radius nor the solid solution sees the first particles
      // of a phase, however few, and the nucleation that follows them would
      // run through the cooling unjudged. Judged on the trial's contents, so
      // that only the temperature counts and a shorter step always brings
      // the two closer.
      for (std::size_t i = 0; i < workPrecipitates.size(); ++i) {
        Precipitate const& precipitate = workPrecipitates[i];
        if (precipitate.IsDormant()) continue;
        if (!NucleationResolved(precipitate.ThermalOverBarrierAt(workElements, T),
                                precipitate.ThermalOverBarrierAt(workElements, endTemperature),
                                maxCriterionIncrease)) {
          return false;
        }
      }
    }
    // Relative change |(R - V) / R| against the reference R of the last
    // accepted step; 0/0 (NaN) does not reject, R = 0 with V != 0 does.
    if (criterion == 1) {
      // In a ramp R* moves with the temperature alone. The trial is taken at
      // the end of the step, so that a step over which the temperature runs
      // away is refused, and compared with the committed state at the start
      // of the step, so that a shorter step always brings the two closer.
      // At constant temperature both are the values computed at T.
      bool const referenceHolds = T == criterionTemperature;
      static thread_local std::vector<double> carried;
      bool const withCarried = ReferencesWithCarriedNuclei(workPrecipitates, T, carried);
      for (std::size_t i = 0; i < workPrecipitates.size(); ++i) {
        Precipitate& precipitate = workPrecipitates[i];
        if (precipitate.GetNumberOfClass() == 0) continue;
        precipitate.SuperSaturationCalculation(workElements, T);
        precipitate.DrivingForceCalculation(T);
        precipitate.RStarCalculation(T);
        double const reference = withCarried     ? carried[i]
                                 : referenceHolds ? criterionValues[i]
                                                  : precipitates[i].RStarAt(elements, T);
        double const value =
            endTemperature == T ? precipitate.GetRStar() : precipitate.RStarAt(workElements, endTemperature);
        double const change = std::fabs((reference - value) / reference);
        if (change > maxCriterionIncrease && !FarAndSteady(reference, value, precipitate, maxCriterionIncrease)) {
          return false;
        }
      }
    } else if (criterion == 2) {
      static thread_local std::vector<double> carried;
      bool const withCarried = ReferencesWithCarriedNuclei(workPrecipitates, T, carried);
      for (std::size_t i = 0; i < workElements.size(); ++i) {
        double const reference = withCarried ? carried[i] : criterionValues[i];
        double const value = workElements[i].GetSolidSolContent();
        double const change = std::fabs((reference - value) / reference);
        // Until the first accepted step, tiny contents may jump by a large
        // fraction; an absolute change below 1e-6 is let through then.
        bool const tooLarge = step == 1 ? change > maxCriterionIncrease && std::fabs(reference - value) > 1e-6
                                        : change > maxCriterionIncrease;
        if (tooLarge) return false;
      }
    } else {
      error.Fatal("Incorrect kind of criterion in 'validTimeStep'");
    }
  } else {
    error.Warning("Time step < lowerLimite. Node : " + std::to_string(nodeIndex));
  }

  StoreCriterionValues(workElements, workPrecipitates, T);
  return true;
}

bool Kalinor::ReferencesWithCarriedNuclei(std::vector<Precipitate> const& trial, double T,
                                          std::vector<double>& references) const {
  bool any = false;
  for (Precipitate const& phase : trial) any = any || phase.GetCarriedIntoClass() > 0.0;
  if (!any) return false;
  // Carried nuclei become a class at the step that brings them to the
  // threshold, and their solute leaves the solid solution with them: a
  // jump that no shorter step makes smaller, so that judged as part of the
  // step it would cut the step to the floor. The step is judged from the
  // committed state as it is once they are in it. Scratch kept between
  // steps.
  static thread_local std::vector<Precipitate> phases;
  static thread_local std::vector<Element> list;
  static thread_local std::vector<double> fractions;
  phases = precipitates;
  list = elements;
  Matrix state = matrix;
  fractions.resize(phases.size());
  for (std::size_t p = 0; p < phases.size(); ++p) {
    if (trial[p].GetCarriedIntoClass() > 0.0) {
      phases[p].AppendClass(trial[p].GetCarriedIntoClassRadius(), trial[p].GetCarriedIntoClass());
    }
    fractions[p] = phases[p].VolumeFraction();
  }
  for (Element& element : list) element.MassBalance(state, phases, list, fractions);
  if (criterion == 1) {
    references.resize(phases.size());
    for (std::size_t p = 0; p < phases.size(); ++p) references[p] = phases[p].RStarAt(list, T);
  } else {
    references.resize(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) references[k] = list[k].GetSolidSolContent();
  }
  return true;
}

void Kalinor::StoreCriterionValues(std::vector<Element> const& list,
                                   std::vector<Precipitate> const& phases, double const& T) {
  if (criterion == 1) {
    criterionValues.resize(phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) criterionValues[i] = phases[i].GetRStar();
    criterionTemperature = T;
  } else if (criterion == 2) {
    criterionValues.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) criterionValues[i] = list[i].GetSolidSolContent();
  } else {
    error.Fatal("Incorrect kind of criterion in 'validTimeStep'");
  }
}

void Kalinor::RefreshCriterionValues(double const& T) {
  StoreCriterionValues(elements, precipitates, T);
  if (criterion != 1) return;
  // As the acceptance test takes them: R* of the phases that have classes
  // at the new contents, the others as they stand.
  for (std::size_t i = 0; i < precipitates.size(); ++i) {
    if (precipitates[i].GetNumberOfClass() > 0) criterionValues[i] = precipitates[i].RStarAt(elements, T);
  }
}
