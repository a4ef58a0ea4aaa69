// The frame that the seven strength models share: elastic constants at the
// current temperature, the forest and solid-solution stresses, one stress per
// precipitate phase, the phases combined in quadrature, the yield strength,
// and the rates of every stored value.
#include <cmath>
#include <sstream>

#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"

void Mechanical::Advance(double& value, double& rate, double newValue, double timeStep) {
  // A step of length 0 changes nothing per second.
  rate = timeStep != 0.0 ? (newValue - value) / timeStep : 0.0;
  value = newValue;
}

void Mechanical::StoreBypassedStatistics(std::size_t i, double volumeFraction, double meanRadius,
                                         double number, double spacing, double timeStep) {
  Advance(fv_bp[i], dfv_bp[i], volumeFraction, timeStep);
  Advance(meanR_bp[i], dmeanR_bp[i], meanRadius, timeStep);
  Advance(N_bp[i], dN_bp[i], number, timeStep);
  Advance(distanceBetweenPPT[i], ddistanceBetweenPPT[i], spacing, timeStep);
}

void Mechanical::OutOfDomain(int model, Precipitate const& phase, double time,
                             std::string const& what) const {
  std::ostringstream moment;
  moment << time;
  error.Fatal("Mechanical model " + std::to_string(model) + ", precipitate " + phase.GetName() +
              ", time " + moment.str() + " s: " + what);
}

void Mechanical::EvaluateStrength(int model, bool squareRootSolidSolution, GrainTerm grain,
                                  PhaseStress phaseStress, std::vector<Element> const& elements,
                                  std::vector<Precipitate> const& precipitates, double time,
                                  double timeStep) {
  if (indexStructure != 1)
    error.Fatal("In model n°" + std::to_string(model) + " just 'cfc' structure is considered");

  young = GetYoung();
  poisson = GetPoisson();
  shearModulus = young / (2.0 * (1.0 + poisson));
  // The forest law reads the shear modulus just set.
  double const dislocationStress = ComputeDisloContributionModel1();
  double const solidSolutionStress = squareRootSolidSolution
                                         ? ComputeSScontributionModelVesk_sqrt(elements)
                                         : ComputeSScontributionModel1(elements);

  double sumOfSquares = 0.0;
  for (std::size_t i = 0; i < precipitates.size(); ++i) {
    double const phaseStrength = (this->*phaseStress)(i, precipitates[i], time, timeStep);
    sumOfSquares += phaseStrength * phaseStrength;
    Advance(sigmaPreciI[i], dsigmaPreciI[i], phaseStrength, timeStep);
  }
  double const precipitateStress = std::sqrt(sumOfSquares);

  // Forest and precipitate obstacles act together on one dislocation, hence
  // the quadratic superposition; the other terms add linearly.
  double const obstacles = std::sqrt(dislocationStress * dislocationStress +
                                     precipitateStress * precipitateStress);
  double flow = 0.0;
  switch (grain) {
    case GrainTerm::Added: {
      double const grainStress = ComputeGrainContribution();
      flow = initialYield + grainStress + solidSolutionStress + obstacles;
      sigmaGrain = grainStress;
      break;
    }
    case GrainTerm::WrittenOnly:
      flow = initialYield + solidSolutionStress + obstacles;
      Advance(sigmaGrain, dsigmaGrain, ComputeGrainContribution(), timeStep);
      break;
    case GrainTerm::Absent:
      flow = initialYield + solidSolutionStress + obstacles;
      break;
  }

  Advance(sigmaDislo, dsigmaDislo, dislocationStress, timeStep);
  Advance(sigmaSS, dsigmaSS, solidSolutionStress, timeStep);
  Advance(sigmaPreci, dsigmaPreci, precipitateStress, timeStep);
  Advance(sigmaFlowMicro, dsigmaFlowMicro, flow, timeStep);
}
