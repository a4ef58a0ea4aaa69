// Kalinor: the complete state of one node (one material point) of the
// simulation: its owned objects, its clock, its placement and the settings
// read from the data file. The run (NodeKalinor) derives from it and keeps a
// vector of independent copies of the node read from the data file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "alloy/temperature.h"
#include "foundation/error.h"
#include "foundation/input.h"
#include "mechanical/mechanical.h"
#include "node/step_progress.h"
#include "output/output.h"

class Kalinor {
public:
  // Default settings, empty lists; reads nothing and cannot fail.
  Kalinor();

  // ---- Set-up from the data file ------------------------------------------
  // Runs every section reader in order: matrix, elements and general
  // options; precipitates and their settings; temperature profile; initial
  // distributions; output settings; time-step options; initial state; last
  // the mechanical keywords. Any error ends the process (exit status 1).
  void Initialize(std::string const& dataFile);

  // notVerbose, criterion, matrix, noVatSS, element (plus the matrix entry
  // of the element list), improvedMassBalance, inflateDiffusionCoeff.
  void InitializeMatrixAndElementsAndGeneral(std::string const& dataFile);
  // noPrecipitation, precipitate lines, solver and class-management
  // settings and boostPrecipitateDiffusion; needs the complete element list.
  void InitializePrecipitates(std::string const& dataFile);
  // The mandatory temperatureProfile line; sets temperature and initialTime.
  void InitializeTemperature(std::string const& dataFile);
  // increaseDT, initialDT, maxCriterionIncrease, timeStepManagement.
  void InitializeOptions(std::string const& dataFile);
  // savethermodynamics, savedistribution, plot_distrib, plot_thermo,
  // plot_final, outputPrecision, heavyOuputs; needs the precipitates.
  void InitializeOutputsData(std::string const& dataFile);
  // The optional initialDistrib line: one (phase name, file name) pair per
  // precipitate; loads the classes through LoadInitialDistrib.
  void InitializeDistribution(std::string const& dataFile);
  // tokens: token 0 any word, then (phase name, file name) pairs. Replaces
  // the size classes of every precipitate by the last block of its file
  // (radii on the third-to-last non-blank line, number densities on the
  // second-to-last). The list is not changed. Returns, per precipitate, the
  // first token of the number line read: the block's time in a results file.
  // A file whose header names the columns of a results table ("t[s] dt[s]
  // ...", "time[s] eps[] ...") is refused as no distribution file. line is
  // the data-file line of tokens for the messages that refuse them (AtLine),
  // 0 when none.
  std::vector<std::string> LoadInitialDistrib(std::vector<std::string>& tokens, std::size_t line = 0);
  // First mass balance, solid-solution atomic volume, time, timeStep,
  // temperatureTimeIndex and criterionValues from the current node data.
  void InitializeThermodynamicData();
  // Under timeStepManagement 3 recomputes the matrix solid-solution atomic
  // volume from the nominal (useNominal) or solid-solution contents;
  // otherwise prints the VatSS=VatM line and changes nothing.
  void InitializeAtomicVolumeSS(Matrix& matrix, std::vector<Element> const& elements,
                                bool useNominal);
  // Start time, first time step, profile index and the criterion values at
  // the first time of profile.
  void InitializeTime(Temperature const& profile, std::vector<Element> const& elements,
                      std::vector<Precipitate>& phases);
  // The twelve mechanical keywords of the data file, in their fixed order,
  // handed to the node's Mechanical with the keyword-level checks; sets the
  // node's mechanical flags and, with a strength model, runs the
  // consistency check and switches the mechanical outputs on.
  void InitializeMechanical(std::string const& dataFile);

  // The matrix entry of an element list whose other entries are `others`
  // (element list without its matrix entry): the matrix's name, 100 wt%
  // less their contents, the matrix's molar mass, D0 = Q = 0, index
  // others.size(). Content and molar mass go through a text stream's
  // default six significant digits, so the entry holds them rounded.
  Element MatrixEntry(std::vector<Element> const& others) const;
  // Fatal when a solute that a phase holds (stoichiometry > 0) has D0 = 0:
  // it could neither feed nor leave the phase. A solute that no phase holds
  // may be immobile. The message names the node when withNode is set.
  void RefuseImmobileHeldSolutes(bool withNode) const;

  // ---- Node changes (set-up of a run with several nodes) -------------------
  // The derived state (fractions, mass balance, time, criterion) is left to
  // a later InitializeThermodynamicData.
  // tokens: an `element` line (six tokens). Replaces the first entry of that
  // name, keeping its mass-balance mode and inflation factor, then rebuilds
  // the matrix entry, which keeps its own. Fatal when no entry has the name,
  // when the matrix entry is not last, and on a bad value of either entry.
  // line: the data-file line of tokens, named by the messages (AtLine), 0
  // when none; the same for ChangePrecipitate.
  void ChangeElement(std::vector<std::string> const& tokens, std::size_t line = 0);
  // tokens: a `precipitate` line (at least ten tokens), shortened by the
  // definition as the data-file reader does. Replaces the first phase of
  // that name at its place by a new phase with no class, defined on the
  // current element list, with the settings of the phase it replaces.
  // Fatal when no phase has the name, or on a bad line.
  void ChangePrecipitate(std::vector<std::string>& tokens, std::size_t line = 0);
  // tokens: "boostPrecipitateDiffusion", phase name, factor. Fatal when no
  // phase has the name or the factor is not a finite number; line as above.
  void ChangeBoostPrecipitateDiffusion(std::vector<std::string> const& tokens, std::size_t line = 0);
  // Makes one of the node's elements its matrix from the file
  // fileOfNewMatrix (data-file syntax: one `matrix` line, one `element` line
  // per entry of the element list but one, `precipitate` lines or a
  // `noPrecipitation` line) and rebuilds the element and precipitate lists
  // from it with their defaults. firstNode and lastNode appear only in the
  // warning "No precitation at nodes", logged when reportNoPrecipitation.
  // Every inconsistency of the file is fatal.
  void ChangeMatrixAndAssiocedElemPreci(bool reportNoPrecipitation, std::string const& fileOfNewMatrix,
                                        std::size_t firstNode, std::size_t lastNode);

  // ---- Placement (no checks) -----------------------------------------------
  void setNodeIndex(std::size_t const& index);
  void setXPos(double const& x);
  void setYPos(double const& y);
  void setZPos(double const& z);
  // Sets volume and hands it to every precipitate, then to the matrix.
  void setVolume(double const& value);
  double getVolume() const;

  // ---- Stepping (run control) ----------------------------------------------
  // Trial step over timeStep on the work copies (nucleation, growth and
  // dissolution of each active precipitate, mass balances); true when the
  // trial keeps the physical invariants (BrokenInvariant, and a
  // non-stationary nucleation integrated over the whole step) and
  // validTimeStep accepts it. A broken invariant is fatal below
  // smallestTimeStep, and at once for too many classes. T in K; step is
  // the step counter.
  bool ValidNuclGrowthDiss(Matrix& matrix, std::vector<Element>& elements,
                           std::vector<Precipitate>& precipitates, double const& T,
                           unsigned int const& step);
  // Acceptance test of a trial step; on acceptance stores the new criterion
  // values as the reference. A solid-solution content out of [0, 1] below
  // smallestTimeStep is fatal; the message names the content and the phase
  // of largest volume fraction when a phase holds any. T (K) is the temperature at time; under
  // criterion 1 the trial's R* is taken at the temperature at time +
  // timeStep and compared with that of the committed state at T.
  bool validTimeStep(std::vector<Element> const& elements,
                     std::vector<Precipitate>& precipitates, double const& T,
                     unsigned int const& step);
  // The acceptance references (as StoreCriterionValues takes them, at T in
  // K) of the committed state with the nuclei carried from earlier steps
  // that the trial made part of a class already in it; false, and
  // references untouched, when the trial made no such class.
  bool ReferencesWithCarriedNuclei(std::vector<Precipitate> const& trial, double T,
                                   std::vector<double>& references) const;
  // Stores the acceptance references of an accepted state: R* of every
  // phase as it stands, taken at T (K) (criterion 1), or every
  // solid-solution content (criterion 2). Fatal for any other criterion.
  void StoreCriterionValues(std::vector<Element> const& elements,
                            std::vector<Precipitate> const& precipitates, double const& T);
  // References taken again from the committed state at T (K), R* recomputed
  // for the phases that have classes: for contents that changed after the
  // trial step measured them (solute exchange between nodes).
  void RefreshCriterionValues(double const& T);
  // Commits an accepted trial step (class management, work copies swapped
  // into the node, output, time advance, time points) and returns the
  // proposed next time step (s), which is also the new timeStep. The work
  // copies are left holding the replaced state. The state is checked before
  // it is written (CheckFiniteState with committedStep): fatal when the
  // class management left it out of range.
  double PostNuclGrowthDiss(Matrix& matrix, std::vector<Element>& elements,
                            std::vector<Precipitate>& precipitates, double const& T,
                            unsigned int const& step, bool& lastTimeStepRejected);
  // Forced output at the initial time (step 0, time step 0.0); the result
  // carries no meaning.
  bool WriteInitialOutputs();
  // Every result file that the node's run writes: those of its output
  // schedule and, with a strength model and hardening, its hardening-curves
  // file.
  std::vector<std::string> ResultFileNames() const;
  // Ends the run before anything is written when a value of the node's state
  // is not finite: the row's time and time step, T, the solid-solution
  // contents (and their wt% with heavyOuputs), each phase's critical
  // radius, classes, number, volume fraction and mean radius, and with the
  // mechanical outputs the strength contributions. The fatal message names
  // the node, rowTime and the quantity. With committedStep (the state of an
  // accepted step after its class management), then the invariants of
  // BrokenInvariant, contents included, each balance taken with the
  // fractions of the classes written.
  void CheckFiniteState(double const& rowTime, double const& rowTimeStep, double const& T,
                        bool committedStep = false) const;
  // The guard of every result value: "Node <i> at time <rowTime> s:
  // <quantity> is not finite (<value>)" unless value is finite.
  void RequireFinite(double rowTime, std::string const& quantity, double value) const;
  void setSmallestTimeStep(double value);

  // ---- Physical invariants of a state --------------------------------------
  // Size classes one phase may hold: beyond, the copies of a node's classes
  // that a step makes would need hundreds of MB.
  static constexpr std::size_t maximumClasses = 1000000;
  // Relative residual allowed on each entry's solute balance: the balance
  // is solved to rounding and a re-grid keeps the volume fraction to
  // rounding; the examples and a chain of 100 nodes reach 2e-16 as solved
  // and 1.5e-15 after the re-grid, far below.
  static constexpr double soluteBalanceTolerance = 1e-9;
  // What the balance part of BrokenInvariant is measured from: the sums of
  // the balance each entry has just solved (asSolved); the fractions given,
  // with the atomic volume of that balance, for classes changed since
  // (afterRegrid); the fractions and the matrix given (ofMatrix).
  enum class BalanceCheck { asSolved, afterRegrid, ofMatrix };
  // The first physical invariant that a state of this node breaks, as
  // "<quantity> <violation> (<value>)"; empty when all hold. In order: for
  // each phase, its class count (at most maximumClasses; classCount is set
  // when that fails), unless classesInRange every class radius > 0 and
  // number density >= 0, its volume fraction in [0, 1]; the sum of the
  // volume fractions in [0, 1]; with checkContents, every solid-solution
  // content in [0, 1]; then each entry's balance residual to
  // soluteBalanceTolerance, unless a content is outside [0, 1] or not a
  // number. All finite. fractions[p] is the volume fraction of
  // precipitates[p]; matrix is the one the balances used. classesInRange
  // (every phase's classes in range, known from the pass that took the
  // fractions) spares the search of the classes; no text is built unless
  // an invariant is broken.
  std::string BrokenInvariant(Matrix const& matrix, std::vector<Element> const& elements,
                              std::vector<Precipitate> const& precipitates,
                              std::vector<double> const& fractions, bool classesInRange,
                              bool checkContents, BalanceCheck balance, bool& classCount) const;
  // Ends the run unless the node's own state holds the invariants above,
  // contents included: for the initial state, before anything is written.
  void CheckInitialState() const;
  // Counts an accepted step of dt (s) that ended at the node's time, cut
  // onto a point of the profile or of the strain loading or not; fatal,
  // naming the node, its time and why (StepProgress::Message), once the node
  // cannot advance to the end of its profile.
  void CountAcceptedStep(double dt, bool cutOntoPoint);

  // ---- Mechanical coupling -------------------------------------------------
  // Under strong or semi coupling the strain loading must start and end at
  // the first and last times of the profile; fatal otherwise.
  void checkVectorOfHardeningCoupling();
  // Strength of the given microstructure at T (K) by the node's strength
  // model, rates over the node's timeStep; nothing without a mechanical
  // model. Then, but not at set-up (initial), the coupled hardening: strong
  // coupling over [time, time + timeStep] after an accepted step, semi
  // coupling over the strain-load interval that ends at point strainIndex
  // when a step reached it (atStrainPoint).
  void mechanicalComputation(bool initial, bool atStrainPoint, std::size_t strainIndex,
                             Matrix const& matrix, std::vector<Element> const& elements,
                             std::vector<Precipitate> const& precipitates, double const& T);
  // Hardening-curves file: one line (final false) or the whole uncoupled
  // integration (final true); first starts the file with its header.
  void WriteMechanicalHardeningResults(bool first, bool final);
  // Ends the run, naming the node, rowTime and the quantity, when a value of
  // the hardening state that a result row carries is not finite.
  void CheckFiniteHardening(double const& rowTime) const;

  // ---- State (declaration order is construction order) ---------------------
  Input input;             // data-file reader
  Output output;           // result files and plots of the node
  Error error;             // fatal errors and warnings of the node
  Temperature temperature; // time-temperature profile (s, K)
  Matrix matrix;           // host phase
  Mechanical mechanical;   // mechanical model
  std::vector<Precipitate> precipitates;  // phases, data-file order
  std::vector<Element> elements;          // element lines in file order, matrix entry last

  double time = 0.0;       // s, current time of the node
  double timeStep = 0.0;   // s, current time step
  std::vector<double> criterionValues;    // criterion at the last accepted step:
                                          // R* per phase (m) or content per element
  double criterionTemperature = 0.0;      // K, temperature at which the stored R* were taken
  std::size_t temperatureTimeIndex = 1;   // next temperature-profile point
  std::size_t mechanicalTimeIndex = 1;    // next strain-load point
  std::size_t nodeIndex = 0;              // node number, from 0
  double xPos = 0.0;       // m
  double yPos = 0.0;       // m
  double zPos = 0.0;       // m
  double volume = 1.0;     // m3, node volume
  double initialTime = 0.0;               // s, first time of the profile
  bool precipitation = true;              // false with noPrecipitation
  bool notVerbose = false;                // silences the node's console confirmations
  double increaseDT = 1.1;                // >= 1, growth factor of the time step
  double initialDT = 1e-6;                // s, > 0, first step under timeStepManagement 3
  double maxCriterionIncrease = 0.01;     // >= 1e-15, largest relative criterion change per step
  int timeStepManagement = 3;             // 1 or 3
  double smallestTimeStep = 1e-9;         // s, below it a trial step is forced through
  StepProgress progress;                  // pace of the node's own steps, when it runs alone
  bool temperatureTimeReached = false;    // step cut to end on a profile point
  bool mechanicalTimeReached = false;     // step cut to end on a strain-load point
  int criterion = 1;                      // 1 critical radius, 2 solid-solution content
  bool mechanicModel = false;             // a strength model is given
  bool onlyMechanic = false;              // mechanics-only node
  bool hardeningComputation = false;      // work hardening computed
  bool mechanicalHardeningCoupling = false;      // strong hardening coupling
  bool mechanicalSemiHardeningCoupling = false;  // semi hardening coupling
  bool simplifiedMassBalance = true;      // false with improvedMassBalance
  std::vector<std::vector<double>> uncoupledHardeningResults;  // rows of the uncoupled hardening
};
