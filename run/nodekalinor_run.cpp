// The time loop of the run: node by node without connections, in lock-step
// with them, then the uncoupled hardening pass.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/checks.h"
#include "foundation/number_text.h"
#include "run/nodekalinor.h"
#include "run/processor_use.h"
#include "run/worker_pool.h"

namespace {

// Two times closer than this count as the same time.
double const timeTolerance = std::numeric_limits<double>::epsilon();

// What usually drives an exchange out of the physical range.
char const* const kExchangeHint =
    "check the areas of the connect lines, the positions and volumes of the node lines, and the units of the "
    "element lines: Q in J/mol, D0 in m2/s";
char const* const kLostSoluteHint =
    "the exchange between nodes must conserve it: a fault of the program, not of the data file";

bool RunGoesOn(double time, double endTime) {
  return time < endTime && std::fabs(time - endTime) > timeTolerance;
}

// Whether the step that the node proposed last was cut to end on a point of
// its temperature profile or of its strain loading.
bool ProposalCutOntoPoint(Kalinor const& node) {
  return node.temperatureTimeReached || node.mechanicalTimeReached;
}

// The end of a progress line, so that a long run shows how far it is.
std::string OfEndTime(double endTime) {
  std::string text = " s of ";
  AppendNumber(text, endTime, 6);
  return text + " s";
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
  ReportResultFiles();
}

void NodeKalinor::ReportResultFiles() const {
  if (notVerbose) return;
  bool const several = nodes.size() > 1;
  std::vector<std::string> names;
  for (Kalinor const& node : nodes) {
    // Every result-file name ends with the node index and ".dat"; with
    // several nodes one pattern stands for the files of all of them.
    std::string const tail = std::to_string(node.nodeIndex) + ".dat";
    for (std::string name : node.output.GetStartedFiles()) {
      if (several && name.size() >= tail.size() &&
          name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        name.replace(name.size() - tail.size(), tail.size(), "<node>.dat");
      }
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  std::string text = several ? "Result files of the " + std::to_string(nodes.size()) + " nodes (<node> = 0 to " +
                                   std::to_string(nodes.size() - 1) + "):"
                             : std::string("Result files:");
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
  if (names.empty()) text += " none";
  text += "\nMessages of the run: log.log\n";
  ConsoleWrite(text);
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
  std::string const ofEndTime = OfEndTime(endTime);
  double T = node.temperature.GetTemperature(node.time);
  node.progress.SetAccuracy(node.maxCriterionIncrease);
  while (RunGoesOn(node.time, endTime)) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    work.precipitates = node.precipitates;
    work.elements = node.elements;
    work.matrix = node.matrix;
    T = node.temperature.GetTemperature(node.time);
    line.clear();
    // The step that the last accepted one proposed was cut onto a point; a
    // retry after a refusal is shorter.
    bool const cutOntoPoint = !rejected && ProposalCutOntoPoint(node);
    if (node.ValidNuclGrowthDiss(work.matrix, work.elements, work.precipitates, T, step)) {
      double const taken = node.timeStep;
      node.mechanicalComputation(false, false, 0, work.matrix, work.elements, work.precipitates, T);
      timeStep = node.PostNuclGrowthDiss(work.matrix, work.elements, work.precipitates, T, step,
                                         rejected);
      node.CountAcceptedStep(taken, cutOntoPoint);
      ++step;
      rejected = false;
      if (!notVerbose) {
        // The console's own format: six significant digits.
        line = "Simulation time ";
        AppendNumber(line, node.time, 6);
        line += ofEndTime;
      }
    } else {
      ++rejections;
      node.progress.RefusedByNode();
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

void NodeKalinor::ForEachNode(std::size_t count, std::function<void(std::size_t)> const& task) {
  if (!stepOnPool || count > nodeDiagnostics.size()) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  lockStepPool->ForEach(count, [&](std::size_t i) { nodeDiagnostics[i].Capture([&] { task(i); }); });
  for (std::size_t i = 0; i < count; ++i) {
    nodeDiagnostics[i].Replay();
    EndIfFailed(nodeDiagnostics[i]);
  }
}

void NodeKalinor::RunLockStep() {
  std::size_t const count = nodes.size();
  if (count == 0) return;
  // On several threads the nodes' parts of a common step run side by side;
  // each node's lines are captured and replayed in node order, and the
  // outcome is decided in node order, as on one thread. With the thread
  // count left to the run, each step goes on the threads or not as the
  // steps before measured to be faster: the results are the same either way.
  std::size_t const workers = std::min<std::size_t>(threadCount, count);
  bool const measured = threadsMeasured && workers > 1;
  if (workers > 1) {
    // Measured, the threads are started when the steps go onto them, as
    // many as processors were free for the run since they last did: a
    // short run never starts them.
    if (!measured) lockStepPool = std::make_unique<WorkerPool>(workers);
    std::vector<NodeDiagnostics>(count).swap(nodeDiagnostics);
  }
  std::optional<ProcessorUse> processorUse;
  if (measured) processorUse.emplace();
  bool const parallel = workers > 1;
  std::vector<std::vector<Precipitate>> workPrecipitates(count);
  std::vector<std::vector<Element>> workElements(count);
  std::vector<Matrix> workMatrices(count);
  std::vector<double> temperatures(count, 0.0);
  std::vector<char> valid(count, 0);
  std::vector<double> proposals(count, 0.0);
  // Acceptance references of each node before its trial, restored where a
  // serial run would not have tried the node.
  std::vector<std::vector<double>> references(parallel ? count : 0);
  std::vector<double> referenceTemperatures(parallel ? count : 0, 0.0);
  unsigned int step = 1;
  unsigned int rejections = 0;
  // The node whose trial or exchange last refused a step: the one that holds
  // the common step down.
  std::size_t holdingNode = 0;
  StepProgress progress;
  double finest = nodes[0].maxCriterionIncrease;
  for (Kalinor const& node : nodes) finest = std::min(finest, node.maxCriterionIncrease);
  progress.SetAccuracy(finest);
  // The common step is cut onto a point of a node's profile or strain
  // loading: it is the proposal of a node that cut its own.
  bool commonStepCut = false;
  std::string line;
  // The temperatures of the last attempt go with the end-state output; a
  // run that takes no step writes it at the start.
  for (std::size_t i = 0; i < count; ++i) temperatures[i] = nodes[i].temperature.GetTemperature(nodes[i].time);
  // What the exchange between the nodes must conserve.
  for (std::size_t i = 0; i < count; ++i) {
    workElements[i] = nodes[i].elements;
    workMatrices[i] = nodes[i].matrix;
  }
  SoluteAmounts(workElements, workMatrices, soluteAtStart);
  // Per node, the invariant that its state after the exchange breaks.
  std::vector<std::string> brokenAfterExchange(count);

  auto tryNode = [&](std::size_t i) {
    Kalinor& node = nodes[i];
    workPrecipitates[i] = node.precipitates;
    workElements[i] = node.elements;
    workMatrices[i] = node.matrix;
    temperatures[i] = node.temperature.GetTemperature(node.time);
    return node.ValidNuclGrowthDiss(workMatrices[i], workElements[i], workPrecipitates[i],
                                    temperatures[i], step);
  };

  // All nodes share the first and last times of the base node's profile.
  double const endTime = Kalinor::temperature.GetTotalTime();
  std::string const ofEndTime = OfEndTime(endTime);
  while (RunGoesOn(nodes[0].time, endTime)) {
    bool const wasOnPool = stepOnPool;
    stepOnPool = parallel && (!measured || lockStepChoice.UsePool());
    if (measured && stepOnPool && !wasOnPool) {
      // Other programs hold the processors that were not free: threads put
      // there would wait for them.
      std::size_t const threads = lockStepChoice.SizePoolOrStartOver(processorUse->FreeForThisProcess(), workers);
      if (threads < 2) {
        stepOnPool = false;
      } else if (!lockStepPool || lockStepPool->Size() != threads) {
        lockStepPool = std::make_unique<WorkerPool>(threads);
      }
    }
    auto const stepStart = measured ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    bool const cutOntoPoint = commonStepCut;
    bool accepted = true;
    bool rejectedByNode = false;
    // A node's state after the exchange broke an invariant: the node, not
    // the exchange's bound, refused the step.
    bool brokenByNode = false;
    std::size_t rejectingNode = 0;
    if (!stepOnPool) {
      for (std::size_t i = 0; i < count && accepted; ++i) {
        if (!tryNode(i)) {
          accepted = false;
          rejectedByNode = true;
          rejectingNode = i;
          ++rejections;
        }
      }
    } else {
      lockStepPool->ForEach(count, [&](std::size_t i) {
        references[i] = nodes[i].criterionValues;
        referenceTemperatures[i] = nodes[i].criterionTemperature;
        valid[i] = 0;
        nodeDiagnostics[i].Capture([&] { valid[i] = tryNode(i); });
      });
      // A serial run tries the nodes in order up to the first that refuses
      // the step: what the later ones did is undone.
      for (std::size_t i = 0; i < count; ++i) {
        if (!accepted) {
          nodeDiagnostics[i].Clear();
          nodes[i].criterionValues.swap(references[i]);
          nodes[i].criterionTemperature = referenceTemperatures[i];
          continue;
        }
        nodeDiagnostics[i].Replay();
        EndIfFailed(nodeDiagnostics[i]);
        if (!valid[i]) {
          accepted = false;
          rejectedByNode = true;
          rejectingNode = i;
          ++rejections;
        }
      }
    }
    if (rejectedByNode) holdingNode = rejectingNode;
    if (accepted && !connectivities.empty() &&
        !validFluxManagement(nodes, workElements, workMatrices, workPrecipitates, temperatures, false)) {
      accepted = false;
      ++rejections;
      holdingNode = fluxLimitingNode;
    }
    // The exchange sets new nominal contents: the balances are solved again
    // and the states they give are checked before any node commits.
    bool const exchanged = accepted && soluteExchanged && !connectivities.empty();
    if (exchanged) {
      ForEachNode(count, [&](std::size_t i) {
        std::vector<double> const& fractions =
            RebalanceAfterExchange(workMatrices[i], workElements[i], workPrecipitates[i]);
        if (!kInvariantChecks) return;
        bool classCount = false;
        brokenAfterExchange[i] =
            nodes[i].BrokenInvariant(workMatrices[i], workElements[i], workPrecipitates[i], fractions, true, true,
                                     Kalinor::BalanceCheck::asSolved, classCount);
      });
      for (std::size_t i = 0; i < count && accepted; ++i) {
        if (brokenAfterExchange[i].empty()) continue;
        // A shorter step exchanges less.
        if (nodes[0].timeStep > smallestTimeStep) {
          accepted = false;
          brokenByNode = true;
          ++rejections;
          holdingNode = i;
          continue;
        }
        std::ostringstream message;
        message << "Node " << i << " at time " << nodes[0].time << " s: " << brokenAfterExchange[i]
                << " after the exchange between nodes; " << kExchangeHint;
        error.Fatal(message.str());
      }
    }
    if (kInvariantChecks && exchanged && accepted) {
      // Each exchange moves atoms from one node to another: a loss is no
      // matter of the step length.
      std::string const lost = LostSolute(workElements, workMatrices);
      if (!lost.empty()) {
        std::ostringstream message;
        message << "At time " << nodes[0].time << " s: " << lost << "; " << kLostSoluteHint;
        error.Fatal(message.str());
      }
    }

    line.clear();
    double const stepTaken = nodes[0].timeStep;
    if (accepted) {
      double const startTime = nodes[0].time;
      // A node that fails here ends the run at its turn; the nodes after it
      // may have written this step's rows by then.
      ForEachNode(count, [&](std::size_t i) {
        Kalinor& node = nodes[i];
        node.mechanicalComputation(false, false, 0, workMatrices[i], workElements[i], workPrecipitates[i],
                                   temperatures[i]);
        // Each node gets the flag as the step found it.
        bool rejected = lastTimeStepRejected;
        proposals[i] = node.PostNuclGrowthDiss(workMatrices[i], workElements[i], workPrecipitates[i],
                                               temperatures[i], step, rejected);
        // The acceptance references were stored before the exchange changed
        // the contents; measured against them, the next trial would count
        // the exchange as its own change and be rejected again and again.
        if (exchanged) node.RefreshCriterionValues(temperatures[i]);
      });
      commonTimeStep = 1e300;
      for (std::size_t i = 0; i < count; ++i) {
        if (proposals[i] < commonTimeStep) commonTimeStep = proposals[i];
      }
      // Accepted steps alone are timed: on one thread a refused step ends
      // at the node that refuses it, and would make the ways differ for no
      // cost of theirs.
      if (measured) {
        lockStepChoice.Record(std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count());
      }
      commonStepCut = false;
      for (std::size_t i = 0; i < count; ++i) {
        commonStepCut = commonStepCut || (ProposalCutOntoPoint(nodes[i]) && proposals[i] == commonTimeStep);
      }
      ++step;
      lastTimeStepRejected = false;
      if (!notVerbose) {
        line = "Simulation time ";
        AppendNumber(line, startTime, 6);
        line += ofEndTime;
      }
    } else {
      progress.RefusedCommonStep(rejectedByNode, brokenByNode, stepTaken, smallestTimeStep);
      commonStepCut = false;
      commonTimeStep *= reduceDT;
      lastTimeStepRejected = true;
      // A rejection by the flux test has no node to name and prints nothing.
      if (rejectedByNode && !notVerbose) {
        line = "Time step rejected by node ";
        AppendInteger(line, rejectingNode);
      }
    }
    if (!line.empty()) {
      line += '\n';
      ConsoleWrite(line);
    }
    for (Kalinor& node : nodes) node.timeStep = commonTimeStep;
    if (accepted && !progress.Advances(nodes[0].time, stepTaken, endTime, smallestTimeStep, cutOntoPoint)) {
      std::ostringstream message;
      // Without a refusal in the judged steps no node held them down.
      if (progress.HeldDown()) {
        message << "Node " << holdingNode;
      } else {
        message << "The connected nodes";
      }
      message << " at time " << nodes[0].time << " s: " << progress.Message(smallestTimeStep);
      error.Fatal(message.str());
    }
  }
  lockStepPool.reset();
  nodeDiagnostics.clear();
  stepOnPool = false;
  // The end state, as a run of one node writes it: its rows, or under
  // timeStepManagement 3, whose last row is already the end of the last
  // step, its size-distribution blocks alone.
  for (std::size_t i = 0; i < count; ++i) {
    Kalinor& node = nodes[i];
    if (node.timeStepManagement == 3) {
      node.output.ForcedDistributionOutput(node.time, node.precipitates, node.nodeIndex);
    } else {
      node.output.TimeStepOutput(node.mechanical, node.matrix, node.elements, node.precipitates,
                                 node.temperature, node.temperatureTimeIndex, node.time, temperatures[i],
                                 node.timeStep, static_cast<int>(step), node.nodeIndex, true);
    }
  }
  if (!notVerbose) {
    ConsoleWrite("Time steps: " + std::to_string(step) + "\nRejected time steps: " +
                 std::to_string(rejections) + "\n");
  }
}
