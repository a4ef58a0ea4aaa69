// The time loop of the run: node by node without connections, in lock-step
// with them, then the uncoupled hardening pass.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include "foundation/number_text.h"
#include "run/nodekalinor.h"

namespace {

// Two times closer than this count as the same time.
double const timeTolerance = std::numeric_limits<double>::epsilon();

bool RunGoesOn(double time, double endTime) {
  return time < endTime && std::fabs(time - endTime) > timeTolerance;
}

}  // namespace

void NodeKalinor::Run() {
  if (numberOfConnections == 0) {
    RunNodeByNode();
  } else {
    RunLockStep();
  }
  if (hardeningComputation && !mechanicalHardeningCoupling && !mechanicalSemiHardeningCoupling) {
    for (Kalinor& node : nodes) node.WriteMechanicalHardeningResults(false, true);
  }
  for (Kalinor& node : nodes) node.output.ClosePlotPipes();
}

void NodeKalinor::RunNodeByNode() {
  std::size_t const workers = std::min<std::size_t>(threadCount, nodes.size());
  if (workers > 1) {
    RunNodesInParallel(workers);
    return;
  }
  NodeWork work;
  for (std::size_t k = 0; k < nodes.size(); ++k) RunNode(k, work, nullptr);
}

void NodeKalinor::RunNode(std::size_t k, NodeWork& work, std::atomic<bool> const* stop) {
  Kalinor& node = nodes[k];
  unsigned int step = 1;
  unsigned int rejections = 0;
  // Each node starts from its own step and after an accepted one.
  double timeStep = node.timeStep;
  bool rejected = false;
  std::string line;
  double const endTime = node.temperature.GetTotalTime();
  double T = node.temperature.GetTemperature(node.time);
  while (RunGoesOn(node.time, endTime)) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    work.precipitates = node.precipitates;
    work.elements = node.elements;
    work.matrix = node.matrix;
    T = node.temperature.GetTemperature(node.time);
    line.clear();
    if (node.ValidNuclGrowthDiss(work.matrix, work.elements, work.precipitates, T, step)) {
      node.mechanicalComputation(false, false, 0, work.matrix, work.elements, work.precipitates, T);
      timeStep = node.PostNuclGrowthDiss(work.matrix, work.elements, work.precipitates, T, step,
                                         rejected);
      ++step;
      rejected = false;
      if (!notVerbose) {
        // The console's own format: six significant digits.
        line = "Simulation time ";
        AppendNumber(line, node.time, 6);
      }
    } else {
      ++rejections;
      timeStep *= reduceDT;
      rejected = true;
      if (!notVerbose) {
        line = "Time step rejected by node ";
        AppendInteger(line, k);
      }
    }
    if (!line.empty()) {
      line += '\n';
      ConsoleWrite(line);
    }
    node.timeStep = timeStep;
  }
  node.output.TimeStepOutput(node.mechanical, node.matrix, node.elements, node.precipitates,
                             node.temperature, node.temperatureTimeIndex, node.time, T,
                             node.timeStep, static_cast<int>(step), node.nodeIndex, true);
  if (!notVerbose) {
    ConsoleWrite("Computation ended for node " + std::to_string(k) + "\nTime steps: " +
                 std::to_string(step) + "\nRejected time steps: " + std::to_string(rejections) +
                 "\n");
  }
}

void NodeKalinor::RunLockStep() {
  std::size_t const count = nodes.size();
  std::vector<std::vector<Precipitate>> workPrecipitates(count);
  std::vector<std::vector<Element>> workElements(count);
  std::vector<Matrix> workMatrices(count);
  std::vector<double> temperatures(count, 0.0);
  unsigned int step = 1;
  unsigned int rejections = 0;
  // All nodes share the first and last times of the base node's profile.
  double const endTime = Kalinor::temperature.GetTotalTime();
  while (count > 0 && RunGoesOn(nodes[0].time, endTime)) {
    bool accepted = true;
    bool rejectedByNode = false;
    std::size_t rejectingNode = 0;
    for (std::size_t i = 0; i < count; ++i) {
      Kalinor& node = nodes[i];
      workPrecipitates[i] = node.precipitates;
      workElements[i] = node.elements;
      workMatrices[i] = node.matrix;
      temperatures[i] = node.temperature.GetTemperature(node.time);
      if (!node.ValidNuclGrowthDiss(workMatrices[i], workElements[i], workPrecipitates[i],
                                    temperatures[i], step)) {
        accepted = false;
        rejectedByNode = true;
        rejectingNode = i;
        ++rejections;
        break;
      }
    }
    if (accepted && !connectivities.empty() &&
        !validFluxManagement(nodes, workElements, workMatrices, workPrecipitates, temperatures)) {
      accepted = false;
      ++rejections;
    }

    if (accepted) {
      double const startTime = nodes[0].time;
      commonTimeStep = 1e300;
      for (std::size_t i = 0; i < count; ++i) {
        Kalinor& node = nodes[i];
        node.mechanicalComputation(false, false, 0, workMatrices[i], workElements[i],
                                   workPrecipitates[i], temperatures[i]);
        double const proposal = node.PostNuclGrowthDiss(workMatrices[i], workElements[i],
                                                        workPrecipitates[i], temperatures[i],
                                                        step, lastTimeStepRejected);
        if (proposal < commonTimeStep) commonTimeStep = proposal;
      }
      // The acceptance references were stored before the exchange changed
      // the contents; measured against them, the next trial would count the
      // exchange as its own change and be rejected again and again.
      if (soluteExchanged) {
        for (std::size_t i = 0; i < count; ++i) nodes[i].RefreshCriterionValues(temperatures[i]);
      }
      ++step;
      lastTimeStepRejected = false;
      if (!notVerbose) std::cout << "Simulation time " << startTime << '\n';
    } else {
      commonTimeStep *= reduceDT;
      lastTimeStepRejected = true;
      // A rejection by the flux test has no node to name and prints nothing.
      if (rejectedByNode && !notVerbose) {
        std::cout << "Time step rejected by node " << rejectingNode << '\n';
      }
    }
    for (Kalinor& node : nodes) node.timeStep = commonTimeStep;
  }
  if (!notVerbose) {
    std::cout << "Time steps: " << step << '\n';
    std::cout << "Rejected time steps: " << rejections << '\n';
  }
}
