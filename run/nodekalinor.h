// NodeKalinor: the whole run. Its Kalinor part (the base node) is the node
// that the data file describes; it is never stepped and stays the reference
// from which the nodes are copied. On top of it the run holds the nodes that
// are computed, the run-level settings and the connections between nodes.
//
// Eight member names repeat names of the Kalinor part (error, input,
// notVerbose, smallestTimeStep, onlyMechanic and the three hardening flags):
// they are separate variables. Inside NodeKalinor the plain name is the run's
// own member; the base node's is reached as Kalinor::name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/input.h"
#include "node/kalinor.h"
#include "run/pool_choice.h"
#include "run/worker_pool.h"

// Work copies of one node's trial steps, kept across attempts (and nodes) so
// that their storage is reused.
struct NodeWork {
  std::vector<Precipitate> precipitates;
  std::vector<Element> elements;
  Matrix matrix;
};

class NodeKalinor : public Kalinor {
public:
  // Base node with the node defaults, then the run defaults below.
  NodeKalinor();
  ~NodeKalinor() = default;
  // The one run object of main is never copied.
  NodeKalinor(const NodeKalinor&) = delete;
  NodeKalinor& operator=(const NodeKalinor&) = delete;

  // Appends the parameter block (time tolerance and physical constants) to
  // "log.log".
  void WriteParameterLog();

  // Every keyword that a reader of the program asks for in a data file,
  // mechanical and multi-node ones included.
  static std::vector<std::string> const& DataFileKeywords();
  // For each line whose first word looks like a misspelt keyword
  // (Input::KeywordTypos), the warning "Line <n>: '<word>' is not a keyword
  // (did you mean '<keyword>'?); the line is ignored." on the console and in
  // "log.log". Fatal when the data file cannot be opened.
  void WarnAboutMisspeltKeywords(std::string const& dataFile);

  // Start-up: data-file name from the command line, parameter block,
  // warnings about misspelt keywords, notVerbose, the base node, the nodes and their lines, run-level
  // keywords, the check that the run can write its files, and the initial
  // mechanics and outputs of every node. Every failure is fatal. On return
  // the run is ready for Run().
  void Initialize(int const& argc, char const* const* argv);

  // Reads the mandatory `nodes` line and fills nodes with that many copies
  // of the base node. Fatal on a repeated line, a wrong argument count, or a
  // count that is negative, not finite or too large to hold.
  void InitializeNumberOfNodes(std::string const& dataFile);

  // oneNode true: an optional `node` line gives node 0 its volume, after
  // which node 0 sets up its initial state again. oneNode false: exactly
  // numberOfNodes `node` lines give every node its index, position (m) and
  // volume (m3); sets nodeNumberShift and commonTimeStep (node 0's initialDT).
  void InitializeNodes(std::string const& dataFile, bool oneNode);

  // Mechanics-only option (`onlyMechanic`): switches off the kinetics of
  // every node and the solute exchange, reloads every node's size
  // distributions from the distribution files of the `savedistribution` base
  // name, solves each node's mass balance again, and switches off the
  // writing of distribution files, which would overwrite what was read.
  // Warns once (console and "log.log") when a block read is not at the end
  // of its node's temperature profile. Without an `onlyMechanic` line it
  // reads and changes nothing.
  void InitializeOnlyMechanicOption(std::string const& dataFile);
  // Connections between nodes (`connect` node node area): fills
  // numberOfConnections, connectivities (smaller index first) and
  // connectionCoefficients (area, m2, finite, >= 0). Fatal on a wrong
  // argument count, a node out of range, a pair given twice, connected
  // nodes at the same position, and a bad area.
  void InitializeConnectivities(std::string const& dataFile);
  // Per-node-range overrides (`nodeProperty first last sub-keyword args`):
  // checks every line, then applies them in a fixed order of sub-keywords
  // (element, precipitate, initialDistrib, noPrecipitation,
  // temperatureProfile, strainLoad, parametersForHardening, young, poisson,
  // boostPrecipitateDiffusion) to the nodes of their ranges, and sets up the
  // initial state of every node that a line covers again. The `matrix`
  // sub-keyword is refused. Every refusal is fatal; without a line nothing
  // changes.
  void InitializeNodeProperties(std::string const& dataFile);
  // One explicit diffusion step between connected nodes in the work copies
  // (index-aligned with nodes; temperatures in K), over the step that the
  // nodes' trial steps took, from their trial solid-solution contents. On
  // true with solute moved, every node's nominal fractions, mass balance and
  // solid-solution atomic volume are updated and soluteExchanged is set.
  // False (a rejected step) when the step is too long for the exchange
  // while it is still above smallestTimeStep (with c the smaller of
  // coeffCFLcondition and largestStableCFL: dt >= c d^2 / (2 D) or
  // dt D s (1 / V_a + 1 / V_b) / d >= c on a connection, or
  // dt sum D s / (V d) >= c for a node), or when a nominal
  // fraction would leave [0, 1]; fluxLimitingNode then names the node. True
  // at once in a mechanics-only run. With
  // rebalance false the mass balances are left to the caller
  // (RebalanceAfterExchange on every node when soluteExchanged is set).
  bool validFluxManagement(std::vector<Kalinor>& nodes,
                           std::vector<std::vector<Element>>& elements,
                           std::vector<Matrix>& matrices,
                           std::vector<std::vector<Precipitate>>& precipitates,
                           std::vector<double>& temperatures, bool rebalance = true);
  // Mass balance and solid-solution atomic volume of one node's work copies,
  // taken again after an exchange changed its nominal fractions. Returns the
  // volume fractions the balances used (entry p for precipitates[p]), valid
  // until the next call on the same thread.
  static std::vector<double> const& RebalanceAfterExchange(Matrix& matrix, std::vector<Element>& elements,
                                                           std::vector<Precipitate>& precipitates);
  // Atoms of each solute over all nodes (amounts[k] for entry k of the
  // element lists, the matrix entry left out): the sum over the nodes i of
  // X0 V_i / Vat_i, X0 the nominal fraction of the entry in elements[i],
  // V_i the volume of node i and Vat_i its volume per atom as meanVatNodeI
  // takes it, from matrices[i] and elements[i].
  void SoluteAmounts(std::vector<std::vector<Element>> const& elements, std::vector<Matrix> const& matrices,
                     std::vector<double>& amounts) const;
  // Relative change allowed on the amount of a solute over the nodes: each
  // exchange moves atoms from one node to another exactly, and only the
  // rounding of each node's contents at each step moves the amount, by
  // 2e-16 over AlSc_weld_gradient.txt and 2e-14 over a chain of 1000 nodes
  // (1200 steps), far below.
  static constexpr double soluteAmountTolerance = 1e-9;
  // The first solute whose amount over the nodes (SoluteAmounts of
  // elements and matrices) differs from its amount in soluteAtStart by more
  // than soluteAmountTolerance, relative (absolute for an amount of 0), as
  // "the amount of <name> over the <n> connected nodes differs from its
  // amount at the start of the run by a relative <change>"; empty when
  // none does.
  std::string LostSolute(std::vector<std::vector<Element>> const& elements,
                         std::vector<Matrix> const& matrices) const;
  // Volume per atom of node i (m3): the atomic volume of its committed
  // matrix times 1 less the nominal fractions of its interstitial entries
  // ("C", "N", "H"), which take no lattice site. A precipitate atom takes a
  // site, as the mass balance counts it, so node i holds volume /
  // meanVatNodeI atoms, and holds again at the next step the atoms an
  // exchange left it.
  double meanVatNodeI(std::vector<Kalinor>& nodes, std::size_t i) const;

  // The time loop: node by node without connections, in lock-step with
  // them; then the uncoupled hardening pass. Each node ends with its end
  // state written as a run of one node writes it. Fatal when a node, or the
  // common step of connected nodes, cannot advance (StepProgress). With
  // connections, every node's state after an exchange is rebalanced and
  // checked (BrokenInvariant, contents included) before any node commits:
  // the common step is refused above smallestTimeStep, fatal at or below it,
  // naming the node; and fatal when the amount of a solute over the nodes
  // (LostSolute) moved from its start. Prints
  // the progress lines and the step counters unless notVerbose. Unconnected
  // nodes run in parallel on threadCount threads; connected ones run the
  // nodes' parts of each common step side by side on them, at every step,
  // or with threadsMeasured at the steps where that is measured to be
  // faster (PoolChoice), on as many of them as processors were free for
  // the run (ProcessorUse). What the run writes, prints and logs is the
  // same as when the nodes run one after the other.
  void Run();

  // threadCount from the environment variable KALINOR_THREADS: a whole
  // number >= 1 (1 runs every node on the calling thread, for debugging);
  // unset or empty, the number of processors the process may run on (its
  // CPU affinity), with threadsMeasured set. Fatal on any other value.
  void InitializeThreadCount();

  // Largest factor of the exchange bound under which an explicit exchange
  // step leaves every node's content between the contents of the node and
  // its neighbours before it; a larger coeffCFLcondition is bounded to it.
  static constexpr double largestStableCFL = 1.0;

  // ---- State (declaration order is construction order) -------------------
  std::vector<Kalinor> nodes;          // node i at position i; copies of the base node
  double coeffCFLcondition = 1.0;      // > 0, factor of the diffusion stability bound
  std::uint64_t numberOfNodes = 1;     // keyword `nodes`
  std::uint64_t numberOfConnections = 0;  // 0: node-by-node loop; else lock-step loop
  Error error;                         // diagnostics of the run
  double commonTimeStep = 0.0;         // s, working step handed to the nodes
  double reduceDT = 0.5;               // ]0;1[, step factor after a rejected attempt
  Input input;                         // command line and data-file reader
  bool onlyMechanic = false;           // mechanics-only run
  bool hardeningComputation = false;   // node 0's flag, decides the final hardening pass
  bool mechanicalHardeningCoupling = false;      // node 0's strong coupling flag
  bool mechanicalSemiHardeningCoupling = false;  // node 0's semi coupling flag
  bool lastTimeStepRejected = false;   // the previous attempt was rejected
  bool notVerbose = false;             // silences the run-level console lines
  int nodeNumberShift = 0;             // number of the first `node` line
  std::vector<std::vector<int>> connectivities;  // per `connect` line, two node indices
  std::vector<double> connectionCoefficients;    // per `connect` line, its coefficient
  double smallestTimeStep = 1e-9;      // s, > 0; bound of the flux test and, with
                                       // several nodes, of every node's acceptance
  bool soluteExchanged = false;        // the last accepted flux step moved solute
  std::size_t fluxLimitingNode = 0;    // node whose bound or range the last rejected flux step failed
  std::size_t threadCount = 1;         // >= 1, threads that run the nodes
  // Connected nodes use their threads only for the steps where
  // lockStepChoice measures them to be faster; else always.
  bool threadsMeasured = false;
  PoolChoice lockStepChoice;
  std::vector<double> soluteAtStart;   // atoms of each solute over the nodes at the start (SoluteAmounts)

private:
  // Initial mechanics of a node, from its own microstructure at its own
  // temperature; then its initial outputs and hardening-file start.
  void InitialMechanics(Kalinor& node);
  void InitialOutputs(Kalinor& node);
  // The diffusion data of every node's final elements and phases, and the
  // mechanical data of every node with a strength model, before any result
  // file is opened.
  void CheckBeforeRun() const;
  // After every check of the input and before the first result file is
  // touched: "log.log" (RequireLog), "computation.end" and every node's
  // result files can be written; fatal (Error::UnableToOpen) naming the
  // first that cannot. Leaves every file as it was.
  void CheckFilesCanBeWritten() const;
  // reduceDT, coeffCFLcondition, smallestTimeStep, unstationnaryNucleation.
  void InitializeRunControl(std::string const& dataFile);
  void RunNodeByNode();
  // The whole time loop of node k and its closing output, with work as the
  // work copies. Returns early, leaving the node unfinished, once stop (when
  // given) is set.
  void RunNode(std::size_t k, NodeWork& work, std::atomic<bool> const* stop);
  // RunNode for every node on workers threads (> 1). The main thread replays
  // each node's captured lines in node order; at the first node that ended
  // with a fatal error it stops the others and ends the process as that
  // node's error does in a serial run.
  void RunNodesInParallel(std::size_t workers);
  // For a node whose lines have been replayed: ends the process as the
  // serial run does when the node ended with a fatal error (status 1, after
  // the console is flushed), or rethrows the exception it ended with.
  // Returns otherwise.
  static void EndIfFailed(NodeDiagnostics const& diagnostics);
  void RunLockStep();
  // Unless notVerbose: the names of the result files the run started (with
  // several nodes, with <node> for the node index) and of the log.
  void ReportResultFiles() const;
  // task(i) for every node i below count: in node order on one thread, or
  // side by side on the lock-step threads with each node's lines captured
  // and replayed in node order, the process ending at the first node that
  // failed as a serial run does (the later nodes' lines are dropped, but
  // their files may hold what their tasks wrote).
  void ForEachNode(std::size_t count, std::function<void(std::size_t)> const& task);

  // The lock-step threads (none on one thread) and one capture per node;
  // whether the current common step runs on them.
  std::unique_ptr<WorkerPool> lockStepPool;
  std::vector<NodeDiagnostics> nodeDiagnostics;
  bool stepOnPool = false;
};
