// The three ways work hardening advances along the strain loading: over each
// accepted precipitation step (strong coupling), over each strain-load
// interval that the run reaches (semi coupling), or over the whole loading
// after the run (no coupling). Each turns an interval into a target strain
// and a strain rate and hands it to the elasto-plastic solver.
#include <cmath>
#include <iostream>
#include <limits>

#include "mechanical/mechanical.h"

void Mechanical::BehaviourCoupledIntegration(double const& t, double const& dt) {
  if (!mechanicalHardeningCoupling) {
    error.Fatal("You cannot go in the function 'BehaviourCoupledIntegration' if "
                "'mechanicalHardeningCoupling' is not true");
  }
  // The run's last step is cut to end on the last strain-load time, but
  // t + dt can miss it by a rounding of the sum; that end is the point.
  double end = t + dt;
  double const last = GetEndMechanicalTime();
  double const epsilon = std::numeric_limits<double>::epsilon();
  if (end > last && end - last <= epsilon + 4.0 * epsilon * std::fabs(last)) end = last;
  double const target = GetStrain(end);
  strainRate = (target - currentStrain) / dt;
  modelImplementationAndComputation(t, dt, target);
}

void Mechanical::BehaviourSemiCoupledIntegration(std::size_t const& i) {
  if (!mechanicalSemiHardeningCoupling) {
    error.Fatal("You cannot go in the function 'BehaviourSemiCoupledIntegration' if "
                "'mechanicalSemiHardeningCoupling' is not true");
  }
  double const strainStart = GetStrainWithIndex(i - 1);
  double const strainEnd = GetStrainWithIndex(i);
  double const tStart = GetMechanicalTimeWithIndex(i - 1);
  double const tEnd = GetMechanicalTimeWithIndex(i);
  double const dt = tEnd - tStart;
  strainRate = (strainEnd - strainStart) / dt;
  modelImplementationAndComputation(tStart, dt, strainEnd);
}

void Mechanical::modelImplementationAndComputation(double const& t, double const& dt,
                                                   double const& strainEnd) {
  if (hardeningModelChosen < 1 || hardeningModelChosen > 16) {
    error.Fatal("This hardening mode lis not implemented in 'modelImplementationAndComputation'");
  }
  elastoPlasticSolving(t, dt, strainEnd);
}

std::vector<std::vector<double>> Mechanical::BehaviourUncoupledIntegration() {
  // The microstructure is the one the run left; it no longer changes.
  dsigmaSS = 0.0;
  dsigmaDislo = 0.0;
  dsigmaPreci = 0.0;
  dsigmaFlowMicro = 0.0;
  for (std::vector<double>* rates : {&dsigmaPreciI, &dfv_bp, &dmeanR_bp, &dmeanL_bp, &dN_bp}) {
    rates->assign(numberOfPrecipitates, 0.0);
  }
  if (mechanicalHardeningCoupling || mechanicalSemiHardeningCoupling) {
    error.Fatal("You cannot go in 'BehaviourUncoupledIntegration' if you have an hardening coupling option");
  }

  std::vector<std::vector<double>> table;
  table.reserve(mechanicalTime.size());
  int const model = hardeningModelChosen;
  bool const phenomenological = model >= 1 && model <= 8;
  auto row = [&](std::size_t i) {
    if (!phenomenological) return DislocationHardeningRow(mechanicalTime[i], strain[i]);
    return std::vector<double>{mechanicalTime[i], strain[i], currentStressMechanic, sigmaFlowMicro,
                               isotropHardening, kinematicHardening_phenomeno};
  };
  if (phenomenological) {
    // Row 0 is the state the load of the strain loading reset.
    table.push_back({mechanicalTime[0], strain[0], initialStressMechanic, sigmaFlowMicro,
                     isotropHardening, kinematicHardening_phenomeno});
  } else if (model >= 9 && model <= 16) {
    SetInitialDislocationState(true);
    table.push_back(row(0));
  } else {
    error.Fatal("This hardening model is not implemented in 'BehaviourUncoupledIntegration'");
  }

  for (std::size_t i = 1; i < mechanicalTime.size(); ++i) {
    double const dt = mechanicalTime[i] - mechanicalTime[i - 1];
    strainRate = (strain[i] - strain[i - 1]) / dt;
    modelImplementationAndComputation(mechanicalTime[i - 1], dt, strain[i]);
    if (!notVerbose) std::cout << "Mechanical computation " << mechanicalTime[i] << std::endl;
    table.push_back(row(i));
  }
  return table;
}
