// One node's trial step, the checks of its state, the commit of an accepted
// step with the proposal of the next step, and the initial output. The
// acceptance test of a trial is in kalinor_acceptance.cpp.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "foundation/checks.h"
#include "foundation/content_range.h"
#include "foundation/number_text.h"
#include "node/kalinor.h"
#include "node/node_messages.h"

namespace {

// Two times closer than this count as the same time.
double const timeTolerance = std::numeric_limits<double>::epsilon();

// A step cut onto a time point ends at time + (point - time), which can miss
// the point by one unit in the last place when the point is not a round
// number. Such an end is the point itself, or outputs due at the point and
// the end of the run would be missed.
bool SameTimePoint(double a, double b) {
  double const difference = std::fabs(a - b);
  return difference <= timeTolerance ||
         difference <= 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(b);
}

// Ends the run over a value of a node's state: "Node <i> at time <t> s:
// <quantity> is <what> (<value>)".
[[noreturn]] void StateFatal(Error const& error, std::size_t nodeIndex, double rowTime,
                             std::string const& quantity, std::string const& what, double value) {
  NodeFatal(error, nodeIndex, rowTime, Quantity(quantity, "is " + what, value));
}

// An incubation time far below any step: the lattice parameter (a^4 divides
// the attachment rate) or the diffusion data off by orders of magnitude.
char const* const kTransientHint =
    "check the lattice parameter of the matrix line (m) and the units of the element lines: Q in "
    "J/mol, D0 in m2/s; or leave out unstationnaryNucleation";
char const* const kClassCountHint =
    "lower targetClassNumber, or choose a classManagementType that re-grids the classes";
char const* const kRegridHint = "choose another classManagementType";
char const* const kInitialHint =
    "check the initial distribution files of initialDistrib: radii in m, number densities per m3";
// The interface equation of the two-element growth brackets its root with
// the ratio of the atomic volumes.
char const* const kGrowthHint =
    "check the atomic volumes of the matrix and precipitate lines (m3 per atom) and the units of the element "
    "and precipitate lines: Q in J/mol, D0 in m2/s, energies in J/m2";
// An aspect-ratio law must stay finite and above its shape's least aspect
// ratio over the radii that the classes reach.
char const* const kLawHint =
    "an aspect ratio must be finite and > 0 (> 2/3 for a rod): check the coefficients of the law in the "
    "precipitate line";

}  // namespace

void Kalinor::RequireFinite(double rowTime, std::string const& quantity, double value) const {
  if (!std::isfinite(value)) StateFatal(error, nodeIndex, rowTime, quantity, "not finite", value);
}

void Kalinor::CheckFiniteState(double const& rowTime, double const& rowTimeStep, double const& T,
                               bool committedStep) const {
  auto fatal = [&](std::string const& quantity, double value) {
    StateFatal(error, nodeIndex, rowTime, quantity, "not finite", value);
  };
  if (!std::isfinite(rowTime)) fatal("time", rowTime);
  if (!std::isfinite(rowTimeStep)) fatal("time step", rowTimeStep);
  if (!std::isfinite(T)) fatal("temperature", T);
  for (Element const& element : elements) {
    double const content = element.GetSolidSolContent();
    if (!std::isfinite(content)) fatal("solid-solution content of " + element.GetName(), content);
    if (output.GetHeavyOuputs()) {
      double const wtPercent = element.SolidSolContentWtPercent(elements);
      if (!std::isfinite(wtPercent)) fatal("solid-solution wt% of " + element.GetName(), wtPercent);
    }
  }
  // One pass over the classes of each phase serves both checks. Scratch
  // kept between steps, so that a step allocates nothing.
  static thread_local std::vector<Precipitate::ClassSums> sums;
  static thread_local std::vector<double> fractions;
  sums.resize(precipitates.size());
  fractions.resize(precipitates.size());
  bool classesInRange = true;
  for (std::size_t p = 0; p < precipitates.size(); ++p) {
    Precipitate const& precipitate = precipitates[p];
    sums[p] = precipitate.SumOverClasses();
    double value = 0.0;
    std::string const quantity = precipitate.NonFiniteQuantity(sums[p], value);
    if (!quantity.empty()) fatal(quantity + " of " + precipitate.GetName(), value);
    classesInRange = classesInRange && sums[p].inRange;
  }
  if (output.GetActivationOfMechanicalOutputs()) {
    // The strength contributions (Pa) of the mechanical results row.
    auto check = [&](std::string const& quantity, double value) {
      if (!std::isfinite(value)) fatal(quantity, value);
    };
    check("dislocation strength", mechanical.GetSigmaDislo());
    check("solid-solution strength", mechanical.GetSigmaSS());
    check("grain-size strength", mechanical.GetSigmaGrain());
    check("precipitate strength", mechanical.GetSigmaPreci());
    check("flow stress", mechanical.GetsigmaFlowMicro());
    for (std::size_t i = 0; i < precipitates.size(); ++i) {
      std::string const& name = precipitates[i].GetName();
      check("strength of " + name, mechanical.GetSigmaPreciI(i));
      check("shearing strength of " + name, mechanical.GetSigmaPreciIsh(i));
      check("by-passing strength of " + name, mechanical.GetSigmaPreciIbp(i));
    }
  }
  if (!committedStep || !kInvariantChecks) return;
  // The trial step was checked before the class management re-gridded it.
  for (std::size_t p = 0; p < precipitates.size(); ++p) fractions[p] = precipitates[p].VolumeFractionOf(sums[p]);
  bool classCount = false;
  std::string const broken = BrokenInvariant(matrix, elements, precipitates, fractions, classesInRange, true,
                                             BalanceCheck::afterRegrid, classCount);
  if (!broken.empty()) NodeFatal(error, nodeIndex, rowTime, broken + " after the class management; " + kRegridHint);
}

void Kalinor::setSmallestTimeStep(double value) { smallestTimeStep = value; }

std::string Kalinor::BrokenInvariant(Matrix const& state, std::vector<Element> const& list,
                                     std::vector<Precipitate> const& phases,
                                     std::vector<double> const& fractions, bool classesInRange,
                                     bool checkContents, BalanceCheck balance, bool& classCount) const {
  classCount = false;
  // A content out of range makes the balance below meaningless; in a trial
  // step the acceptance test reports it with its own messages.
  bool contentsInRange = true;
  for (Element const& element : list) {
    double const content = element.GetSolidSolContent();
    if (!ContentInRange(content)) contentsInRange = false;
  }
  if (!contentsInRange && !checkContents) return std::string();

  double value = 0.0;
  std::string violation;
  double sum = 0.0;
  for (std::size_t p = 0; p < phases.size(); ++p) {
    Precipitate const& phase = phases[p];
    if (phase.GetNumberOfClass() > maximumClasses) {
      classCount = true;
      return phase.GetName() + " holds " + std::to_string(phase.GetNumberOfClass()) +
             " size classes, more than " + std::to_string(maximumClasses);
    }
    double const fraction = fractions[p];
    if (!classesInRange || !(fraction >= 0.0 && fraction <= 1.0)) {
      std::string const quantity = phase.UnphysicalQuantity(fraction, value, violation);
      if (!quantity.empty()) return Quantity(quantity, violation, value);
    }
    sum += fraction;
  }
  if (sum > 1.0) return Quantity("sum of the volume fractions", "out of [0, 1]", sum);
  if (!contentsInRange) {
    for (Element const& element : list) {
      double const content = element.GetSolidSolContent();
      if (ContentInRange(content)) continue;
      return Quantity("solid-solution content of " + element.GetName(),
                      std::isfinite(content) ? "out of [0, 1]" : "is not finite", content);
    }
  }
  for (std::size_t k = 0; k < list.size(); ++k) {
    Element const& element = list[k];
    double balanceError = 0.0;
    if (balance == BalanceCheck::asSolved) {
      balanceError = element.BalanceResidual();
    } else if (balance == BalanceCheck::afterRegrid) {
      // Contents and each phase's atomic fractions sum to 1 and the balances
      // were solved together, so that the matrix entry (last) misses what
      // the solutes miss together, with the opposite sign: testing the
      // solutes tests it.
      if (k + 1 == list.size()) break;
      balanceError = element.BalanceResidual(phases, fractions, k);
    } else {
      balanceError = element.SoluteBalanceError(state, phases, fractions);
    }
    // Written so that a residual that is not a number fails too.
    if (balanceError <= soluteBalanceTolerance) continue;
    return Quantity(element.GetName() + " in solid solution and precipitates",
                    "differs from the node's content by a relative", balanceError);
  }
  return std::string();
}

void Kalinor::CheckInitialState() const {
  if (!kInvariantChecks) return;
  std::vector<double> fractions(precipitates.size());
  for (std::size_t p = 0; p < precipitates.size(); ++p) fractions[p] = precipitates[p].VolumeFraction();
  bool classCount = false;
  std::string const broken =
      BrokenInvariant(matrix, elements, precipitates, fractions, false, true, BalanceCheck::ofMatrix, classCount);
  if (!broken.empty()) NodeFatal(error, nodeIndex, time, broken + "; " + kInitialHint);
}

void Kalinor::CountAcceptedStep(double dt, bool cutOntoPoint) {
  if (progress.Advances(time, dt, temperature.GetTotalTime(), smallestTimeStep, cutOntoPoint)) return;
  NodeFatal(error, nodeIndex, time, progress.Message(smallestTimeStep));
}

bool Kalinor::ValidNuclGrowthDiss(Matrix& workMatrix, std::vector<Element>& workElements,
                                  std::vector<Precipitate>& workPrecipitates, double const& T,
                                  unsigned int const& step) {
  if (onlyMechanic) return true;
  for (Precipitate& precipitate : workPrecipitates) {
    if (precipitate.IsDormant()) continue;
    precipitate.Nucleation(workElements, workMatrix, time, timeStep, T, initialTime,
                           timeStepManagement);
    precipitate.Growth(workElements, workMatrix, timeStep, T);
    if (RootFailure const failure = precipitate.GetGrowthFailure()) {
      // Refused like a trial that leaves the physical range.
      if (timeStep < smallestTimeStep) {
        NodeFatal(error, nodeIndex, time,
                  std::string(failure) + " in the growth of " + precipitate.GetName() + "; " + kGrowthHint);
      }
      return false;
    }
    double const lawRadius = precipitate.GetLawFailureRadius();
    if (lawRadius >= 0.0) {
      // A shorter step keeps the mean radius nearer to where the law held.
      if (timeStep < smallestTimeStep) {
        NodeFatal(error, nodeIndex, time,
                  "the aspect-ratio law " + precipitate.GetShape() + " of " + precipitate.GetName() +
                      " gives the aspect ratio " + ExactNumber(precipitate.GetAspectRatio()) +
                      " at the mean radius " + ExactNumber(lawRadius) + " m, which its classes reach; " +
                      kLawHint);
      }
      return false;
    }
    precipitate.Dissolution();
  }
  // Every balance of this step uses the solid-solution atomic volume of the
  // step before; the improved balance updates it only afterwards.
  // Scratch kept between steps, so that a step allocates nothing.
  static thread_local std::vector<double> fractions;
  fractions.resize(workPrecipitates.size());
  bool classesInRange = true;
  for (std::size_t p = 0; p < workPrecipitates.size(); ++p) {
    bool inRange = true;
    fractions[p] =
        kInvariantChecks ? workPrecipitates[p].VolumeFraction(inRange) : workPrecipitates[p].VolumeFraction();
    classesInRange = classesInRange && inRange;
  }
  for (Element& element : workElements) element.MassBalance(workMatrix, workPrecipitates, workElements, fractions);
  // Judged with the solid-solution atomic volume that the balances used.
  bool classCount = false;
  std::string const broken =
      kInvariantChecks ? BrokenInvariant(workMatrix, workElements, workPrecipitates, fractions, classesInRange,
                                         false, BalanceCheck::asSolved, classCount)
                       : std::string();
  if (!simplifiedMassBalance) workMatrix.SetAtomicVolumeSS(workElements, false);

  // A trial that leaves the physical range is refused like one that changes
  // too much, until the step cannot shrink any further.
  bool const belowSmallest = timeStep < smallestTimeStep;
  for (Precipitate const& precipitate : workPrecipitates) {
    double const incubationTime = precipitate.GetUnresolvedIncubationTime();
    if (incubationTime == 0.0) continue;
    if (belowSmallest) {
      std::ostringstream what;
      what << "the non-stationary nucleation of " << precipitate.GetName()
           << " cannot be integrated over a time step of " << timeStep << " s (incubation time "
           << incubationTime << " s, at most " << Precipitate::maximumTransientSteps
           << " integration steps); " << kTransientHint;
      NodeFatal(error, nodeIndex, time, what.str());
    }
    return false;
  }
  if (!broken.empty()) {
    // A shorter step cannot take back the classes of the steps before.
    if (classCount) NodeFatal(error, nodeIndex, time, broken + "; " + kClassCountHint);
    if (belowSmallest) NodeFatal(error, nodeIndex, time, broken + "; " + kKineticsHint);
    return false;
  }
  return validTimeStep(workElements, workPrecipitates, T, step);
}

double Kalinor::PostNuclGrowthDiss(Matrix& workMatrix, std::vector<Element>& workElements,
                                   std::vector<Precipitate>& workPrecipitates, double const& T,
                                   unsigned int const& step, bool& lastTimeStepRejected) {
  // A retry after a rejection is shorter than the step that was cut onto a
  // time point; the time test below sees by itself that it ends before it.
  static_cast<void>(lastTimeStepRejected);

  for (Precipitate& precipitate : workPrecipitates) precipitate.ClassManagement();
  // Swapped, not copied: the work copies are refilled from the node before
  // their next use, so the state they are left with does not matter.
  precipitates.swap(workPrecipitates);
  elements.swap(workElements);
  std::swap(matrix, workMatrix);

  int const stepNumber = static_cast<int>(step);
  // Under hardening coupling the strain-load points cut the steps as the
  // profile points do, and a reached one gets its mechanics.
  bool const coupled = mechanicalHardeningCoupling || mechanicalSemiHardeningCoupling;
  bool advanced = true;
  if (timeStepManagement == 1) {
    // Mode 1 writes the start of the step, then advances by the grown step.
    CheckFiniteState(time, timeStep, T, true);
    output.TimeStepOutput(mechanical, matrix, elements, precipitates, temperature,
                          temperatureTimeIndex, time, T, timeStep, stepNumber, nodeIndex, false);
    timeStep *= increaseDT;
    time += timeStep;
  } else if (timeStepManagement == 3) {
    // Mode 3 writes the end of the step.
    double endOfStep = time + timeStep;
    double const point = temperature.GetTimeWithIndex(temperatureTimeIndex);
    if (SameTimePoint(endOfStep, point)) endOfStep = point;
    if (coupled) {
      double const strainPoint = mechanical.GetMechanicalTimeWithIndex(mechanicalTimeIndex);
      if (SameTimePoint(endOfStep, strainPoint)) endOfStep = strainPoint;
    }
    CheckFiniteState(endOfStep, timeStep, T, true);
    output.TimeStepOutput(mechanical, matrix, elements, precipitates, temperature,
                          temperatureTimeIndex, endOfStep, T, timeStep, stepNumber, nodeIndex,
                          false);
    time = endOfStep;
    timeStep *= increaseDT;
  } else {
    advanced = false;
  }

  std::size_t const lastPoint = temperature.GetNumberOfTime() - 1;
  if (advanced) {
    // Every profile point that the step reached is passed, whether the step
    // was cut onto it or met it by itself.
    while (temperatureTimeIndex < lastPoint &&
           time >= temperature.GetTimeWithIndex(temperatureTimeIndex) - timeTolerance) {
      ++temperatureTimeIndex;
    }
  }
  if (advanced && coupled) {
    // Likewise every strain-load point the step reached: its strength, the
    // semi-coupled increment that ends there, and its hardening-curves line.
    // A step that ends before the point (a retry, or a common step shorter
    // than this node's own cut) has not reached it.
    std::size_t const lastStrainPoint = mechanical.GetNumberOfMechanicalTime() - 1;
    while (true) {
      double const strainPoint = mechanical.GetMechanicalTimeWithIndex(mechanicalTimeIndex);
      if (time < strainPoint - timeTolerance) break;
      double const T2 = temperature.GetTemperature(strainPoint);
      mechanicalComputation(false, true, mechanicalTimeIndex, matrix, elements, precipitates, T2);
      WriteMechanicalHardeningResults(false, false);
      if (mechanicalTimeIndex >= lastStrainPoint) break;
      ++mechanicalTimeIndex;
    }
  }
  temperatureTimeReached = false;
  mechanicalTimeReached = false;

  // Next step: grown, but cut so that it ends exactly on the next profile
  // point, or under coupling the next strain-load point, instead of
  // stepping over it; both flags when the two points coincide.
  double const infinity = std::numeric_limits<double>::infinity();
  double profileCut = infinity;
  double strainCut = infinity;
  double const point = temperature.GetTimeWithIndex(temperatureTimeIndex);
  if (point > time && point < time + timeStep) profileCut = point - time;
  if (coupled) {
    double const strainPoint = mechanical.GetMechanicalTimeWithIndex(mechanicalTimeIndex);
    if (strainPoint > time && strainPoint < time + timeStep) strainCut = strainPoint - time;
  }
  if (profileCut < infinity || strainCut < infinity) {
    timeStep = std::min(profileCut, strainCut);
    temperatureTimeReached = profileCut <= strainCut;
    mechanicalTimeReached = strainCut <= profileCut;
  }
  // The next row, or the final one, shows the advanced clock.
  if (!std::isfinite(time)) StateFatal(error, nodeIndex, time, "time", "not finite", time);
  if (!std::isfinite(timeStep)) StateFatal(error, nodeIndex, time, "time step", "not finite", timeStep);
  // Below the smallest normal double a step no longer grows by increaseDT
  // (0 never does), and the run would go on for ever.
  if (!(timeStep >= std::numeric_limits<double>::min())) {
    StateFatal(error, nodeIndex, time, "time step", "too small to advance the run", timeStep);
  }
  return timeStep;
}

bool Kalinor::WriteInitialOutputs() {
  if (timeStepManagement != 1 && timeStepManagement != 3) return false;
  double const initialTemperature = temperature.GetTemperature(temperature.GetAndCheckInitialTime());
  CheckFiniteState(time, 0.0, initialTemperature);
  output.TimeStepOutput(mechanical, matrix, elements, precipitates, temperature,
                        temperatureTimeIndex, time, initialTemperature, 0.0, 0, nodeIndex, true);
  return true;
}
