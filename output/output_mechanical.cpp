// Mechanical results file. Its rows come from the strength and hardening
// models, which this version of the program does not have yet: no node can
// switch the mechanical outputs on, so the schedule never calls this writer.
#include "output/output.h"

void Output::TimeStepMechanicalResults(double const& /*time*/, double const& /*timeStep*/,
                                       double const& /*T*/, Mechanical const& /*mechanical*/,
                                       std::vector<Element> const& /*elements*/,
                                       std::vector<Precipitate> const& /*precipitates*/,
                                       std::size_t const& /*nodeIndex*/) {}
