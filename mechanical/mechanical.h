// Mechanical model of one node: the switches of the strength and hardening
// models, the material constants read from the mechanical keywords, the
// strength contributions of the latest evaluation with their rates, the
// statistics of the by-passed precipitates, the hardening parameters and
// state, and the strain-load history. A plain value class held by value in
// every node: copies are deep and independent.
//
// Units are SI throughout: stresses and moduli in Pa, lengths in m, times in
// s, temperatures in K, dislocation densities per m2, precipitate number
// densities per m3. A member named d<member> holds the rate of <member> per
// second over the last evaluation, (new - old) / time step.
//
// Sources: mechanical.cpp (construction, setters, getters),
// mechanical_readers.cpp (the keyword readers, the elastic tables, the
// solid-solution and forest laws, the consistency check),
// mechanical_setup_checks.cpp (the checks made before a run starts),
// mechanical_strainload.cpp (strain-load history, hardening state),
// mechanical_strength.cpp (the frame of the strength models),
// mechanical_strength_spheres.cpp (strength models 0, 5 and 6),
// mechanical_strength_rods.cpp (strength models 1 to 4),
// mechanical_dislocation_laws.cpp (hardening models 9 to 12, the start of the
// dislocation state), mechanical_precipitate_loop_laws.cpp (models 13 to 15)
// and mechanical_reversible_law.cpp (model 16).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/mathematic.h"

class Element;
class Matrix;
class Precipitate;

using KeywordLine = std::vector<std::string>;  // token 0 the keyword

class Mechanical {
public:
  // ---- Construction --------------------------------------------------------
  // Both model numbers 1, taylorFactor 3.06, indexStructure 1, nameStructure
  // "cfc", superpositionExponent 2.0; everything else 0, false or empty.
  Mechanical();

  // ---- Setters (no value is validated here) --------------------------------
  void SetVerboseMode(bool const& value);
  void SetMechanicalHardeningCoupling(bool const& value);
  void SetMechanicalSemiHardeningCoupling(bool const& value);
  void SetModel(int const& value);
  void SetTemperature(double const& value);  // K
  void SetHardeningModel(int const& value);
  void SetActivedHardening(bool const& value);

  // ---- Getters (stresses in Pa; indexed getters do not check the index) ----
  int GetModel() const;
  int GetHardeningModel() const;
  bool GetMechanicalHardeningCoupling() const;
  bool GetMechanicalSemiHardeningCoupling() const;
  double GetSSconstantI(std::size_t const& i) const;
  std::string GetSSunitI(std::size_t const& i) const;
  double GetTransitionRadiusI(std::size_t const& i) const;
  double GetshearConstantStrength(std::size_t const& i) const;
  double GetInitialYield() const;
  double GetSigmaSS() const;
  double GetSigmaGrain() const;
  double GetDsigmaSS() const;
  double GetSigmaDislo() const;
  double GetDsigmaDislo() const;
  double GetSigmaPreci() const;
  double GetDsigmaPreci() const;
  double GetSigmaPreciI(std::size_t i) const;
  double GetSigmaPreciIsh(std::size_t i) const;
  double GetSigmaPreciIbp(std::size_t i) const;
  double GetDsigmaPreciI(std::size_t i) const;
  double GetsigmaFlowMicro() const;
  double GetDsigmaFlowMicro() const;
  int GetIndexStructure() const;
  std::string GetNameStructure() const;

  // ---- Crystal, dislocation and grain-size constants -----------------------
  // Each takes one keyword line whose argument count the caller has checked
  // (3, 4, at least 4), and its data-file line number (0 when none), which
  // names a token that is no finite number (NumberOf). Fatal on a value that
  // is not a finite number or out of its range, and on a structure other
  // than "cfc".
  void DefineDislocationsConstants(KeywordLine line, std::size_t number = 0);
  void DefineGrainSize(KeywordLine line, std::size_t number = 0);
  void DefineCristalloConstant(KeywordLine line, std::size_t number = 0);
  // Forest stress M alpha mu b sqrt(rho), Pa; reads shearModulus.
  double ComputeDisloContributionModel1() const;
  // Hall-Petch stress hallPetchConstant / sqrt(grainSize), Pa; 0 when no
  // grainSize line was read (the grain size is then unknown, not zero).
  double ComputeGrainContribution() const;

  // ---- Solid solution ------------------------------------------------------
  // All SSconstant lines (file order) and the node's element list (matrix
  // entry last): one constant and unit word per entry, 0 and "" for an entry
  // no line names. Echoes unless notVerbose. Fatal on a bad line. numbers:
  // the data-file line of each line, as the single-line readers take it.
  void DefineSScontribution(std::vector<KeywordLine> lines, std::vector<Element> const& elements,
                            std::vector<std::size_t> const& numbers = {});
  // Solid-solution stress (Pa) of the given element list (same order and
  // length as at reading): sum of K c^(2/3), of K c^(1/2), or one constant
  // applied to the summed content (unused by the strength models).
  double ComputeSScontributionModel1(std::vector<Element> const& elements) const;
  double ComputeSScontributionModelVesk_sqrt(std::vector<Element> const& elements) const;
  double ComputeSScontributionModelVesk(std::vector<Element> const& elements) const;

  // ---- Consistency check ---------------------------------------------------
  // The strength model exists and every data set it needs was read; fatal on
  // the first failing test. Silent when everything passes.
  void CheckMechanicalModel() const;
  // Once every keyword of a node is read, before any result is written: the
  // node's phases suit the strength model (shape, obstacle path), the grain
  // size is physical, and the hardening law of models 9 to 16 has what its
  // rates need (strength model 1, grain size and loop saturations, one phase
  // without coupling). Fatal on the first failing test.
  void CheckBeforeRun(std::vector<Precipitate> const& precipitates) const;

  // ---- Young modulus and Poisson coefficient tables ------------------------
  // One line of (temperature K, value) pairs, at least one pair; replaces
  // the whole table and sets young / poisson to the first value; number as
  // for the constants above.
  void DefineYoungModulus(KeywordLine line, std::size_t number = 0);
  void DefinePoissonCoeff(KeywordLine line, std::size_t number = 0);
  // Value at `temperature`: linear between pairs, constant outside the table.
  double GetYoung() const;
  double GetPoisson() const;

  // ---- Precipitate constants -----------------------------------------------
  // All precipitateConstants lines (file order) and the node's phases: one
  // entry per phase in every per-precipitate vector, the Eshelby constants,
  // n_ppt and shearModulus. Echoes unless notVerbose. Fatal on a bad line;
  // numbers as for DefineSScontribution.
  void DefinePrecipitateConstants(std::vector<KeywordLine> lines,
                                  std::vector<Precipitate> const& precipitates,
                                  std::vector<std::size_t> const& numbers = {});
  // Eshelby factor of an ellipsoidal inclusion: a sphere, and a rod of
  // aspect ratio r (> 2) in a matrix of Poisson coefficient nu.
  static double EshelbySphere(double const& nu);
  static double EshelbyRod(double const& r, double const& nu);

  // ---- Hardening parameters ------------------------------------------------
  // One parametersForHardening line; its layout is that of the current
  // hardening model. Fatal on a wrong count or an unknown model; number as
  // for the constants above.
  void DefineCoefficientsForHardeningModel(KeywordLine line, std::size_t number = 0);

  // ---- Strain-load history -------------------------------------------------
  // Reads the file name + extension (legend line, then time and strain per
  // line), replaces the history and both names, sets currentStrain to the
  // first strain and resets the hardening state. Fatal when hardening is
  // off, the file is missing or malformed, holds no point or its times do
  // not strictly increase.
  void loadStrainLoading(std::string const& name, std::string const& extension);
  // Empties words, then appends the words of line (separators: blank, TAB,
  // LF, backspace, CR).
  void Parse(std::string line, std::vector<std::string>& words) const;
  std::size_t GetNumberOfMechanicalTime() const;
  // Time (s) / strain of point index; fatal for an index past the last.
  double GetMechanicalTimeWithIndex(std::size_t const& index) const;
  double GetStrainWithIndex(std::size_t const& index) const;
  // Strain at time t (s), linear between points; fatal outside the history.
  double GetStrain(double const& t) const;
  double GetFirstMechanicalTime() const;  // needs a loaded history
  double GetEndMechanicalTime() const;    // needs a loaded history
  // {nameHardeningFile, extensionHardeningFile}.
  std::vector<std::string> GetNameExtensionHardeningFile() const;

  // ---- Hardening state -----------------------------------------------------
  // Resets epsP, epsPcum, the isotropic (and for models 1 to 8 the
  // kinematic) hardening and the stress to their reset values. Fatal when
  // hardening is off or the model is not 1 to 16.
  void SetInitialHardeningValues();
  double GetCurrentStrain() const;
  double GetCurrentStressMechanic() const;  // Pa
  double Get_epsP() const;
  double Get_epsPcum() const;
  double GetIsotropHardening() const;               // Pa
  double GetKinematicHardening_phenomeno() const;   // Pa
  double Get_dislo() const;     // dislo / burgersVector, 1/m2
  double Get_disloPPT() const;  // disloPPT / burgersVector, 1/m2
  double Get_nG() const;
  double Get_X_G() const;   // Pa
  double Get_n_ppt() const;
  double Get_Xppt() const;  // Pa

  // Hardening state vector of a model: the members that one elasto-plastic
  // increment integrates, in component order. size 0 for a model outside 1
  // to 16.
  struct HardeningLayout {
    std::size_t size;
    double Mechanical::*component[9];
  };
  static HardeningLayout const& HardeningStateLayout(int model);
  // The state vector of the current hardening model, and its write-back.
  std::vector<double> GetHardeningState() const;
  void SetHardeningState(std::vector<double> const& state);
  // False when a state of the current model lies where its laws have no
  // value: a dislocation density that is negative or no number.
  bool HardeningStateInDomain(std::vector<double> const& state) const;

  // ---- Strength models ------------------------------------------------------
  // Yield strength of the given microstructure (the node's element list,
  // matrix entry last, and its phases, one entry per phase of the
  // precipitate constants) at the temperature last set by SetTemperature:
  // the elastic constants, the forest, solid-solution, grain-size and
  // precipitate stresses (per phase with its sheared and by-passed parts),
  // sigmaFlowMicro, their rates over timeStep (s; 0 for a step of length 0)
  // and the by-passed statistics. matrix is not used; time (s) dates the
  // messages. Fatal when a phase's shape or obstacle path does not suit the
  // model, or a spacing or an aspect ratio leaves the domain of its formula.
  // 0: plates (cylinderFunction), shearing and by-passing of the classes.
  void ModelVesk(Matrix const& matrix, std::vector<Element> const& elements,
                 std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 1: rods (rod, RodFunction), shearing and by-passing of the classes, with
  // the rod statistics of the dislocation hardening laws; the Hall-Petch
  // stress is stored but not added.
  void ModelOne(Matrix const& matrix, std::vector<Element> const& elements,
                std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 2: rods, mean obstacle strength and length of the classes.
  void ModelTwo(Matrix const& matrix, std::vector<Element> const& elements,
                std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 3: rods, mean obstacle strength, spacing from mean radius and fraction.
  void ModelThree(Matrix const& matrix, std::vector<Element> const& elements,
                  std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 4: as 3, with the obstacle strength of one rod of the mean radius.
  void ModelFour(Matrix const& matrix, std::vector<Element> const& elements,
                 std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 5: plates, shearing and by-passing from the phase's volume fraction and
  // mean radius, weighted by the by-passed share of the volume.
  void ModelTolm(Matrix const& matrix, std::vector<Element> const& elements,
                 std::vector<Precipitate> const& precipitates, double time, double timeStep);
  // 6: spheres, shearing and by-passing of the classes.
  void ModelVeskSphere(Matrix const& matrix, std::vector<Element> const& elements,
                       std::vector<Precipitate> const& precipitates, double time, double timeStep);

  // ---- Hardening drivers ---------------------------------------------------
  // Strong coupling: one increment over the precipitation step [t, t + dt],
  // up to the strain of the history at t + dt, at the rate that leads there
  // from currentStrain. Fatal unless strong coupling is on.
  void BehaviourCoupledIntegration(double const& t, double const& dt);
  // Semi coupling: one increment over the history interval from point i - 1
  // to point i. Fatal unless semi coupling is on, or for an index outside.
  void BehaviourSemiCoupledIntegration(std::size_t const& i);
  // No coupling: the whole history in one pass, on the microstructure of the
  // last strength evaluation with its rates frozen at 0. One row per point:
  // time (s), strain, stress, sigmaFlowMicro, R, X (Pa) for models 1 to 8;
  // models 9 to 16 first start their dislocation state and give the rows of
  // DislocationHardeningRow. Prints "Mechanical computation <t>" per step
  // unless notVerbose. Fatal under coupling and for a model outside 1 to 16.
  std::vector<std::vector<double>> BehaviourUncoupledIntegration();
  // Checks the hardening model, then solves one increment.
  void modelImplementationAndComputation(double const& t, double const& dt,
                                         double const& strainEnd);

  // ---- Elasto-plastic solver -----------------------------------------------
  // Carries the hardening state from t to t + dt, where the total strain is
  // strainEnd; strainRate holds the imposed rate of the increment. A trial
  // stress inside the yield surface is elastic; an increment that crosses
  // it is elastic up to the surface and integrated plastically from there.
  // A start whose stored stress lies inside the surface while E (strain -
  // epsP) lies on or beyond it (the first point of a loading that starts at
  // or beyond the yield strain) is first reached by an increment of its own
  // from the unloaded strain epsP + stress / E, with the microstructure held
  // and timed from 0 over dt, whatever t.
  void elastoPlasticSolving(double const& t, double const& dt, double const& strainEnd);
  // Adaptive Dormand-Prince 5(4) integration of the hardening state y0 over
  // [times[0], times[1]] (exactly two values), first trial step h0 (s). One
  // row (t, y) per accepted step, the start row first. A trial whose error
  // is no number or whose density is negative is retried five times
  // shorter. Fatal when the step can no longer advance the time or after a
  // bounded number of attempts.
  std::vector<std::vector<double>> rk45adapt(double h0, std::vector<double> const& times,
                                             std::vector<double> const& y0);
  // Rates (per s) of the hardening state at y + delta, in the component
  // order of the state; 0 in components the model does not write. Fatal
  // when hardening is off or the model is unknown.
  std::vector<double> functionRk45adapt(double const& t, std::vector<double> const& y,
                                        std::vector<double> const& delta);

  // ---- Dislocation-density hardening (models 9 to 16) ----------------------
  // Starts the dislocation state of models 9 to 16 from the constants and the
  // microstructure of the last strength evaluation: dislo = rho0 b, the loop
  // density at the first precipitate phase, X_G, Xppt and R by model. Fatal
  // when the dislocation or precipitate constants are missing, when a model
  // with grain-boundary loops has no grain size, and, for the uncoupled
  // integration, with more than one precipitate phase. Models 1 to 8: no-op.
  void SetInitialDislocationState(bool const& uncoupled);
  // Row of the uncoupled hardening table of models 9 to 15 (15 values) or 16
  // (10 values): time (s), strain, then the current state (Pa, 1/m2).
  std::vector<double> DislocationHardeningRow(double const& time, double const& strainOfPoint) const;

private:
  friend struct MechanicalTestAccess;

  // ---- Frame of the strength models ----
  // How a model treats the Hall-Petch stress.
  enum class GrainTerm { Added, WrittenOnly, Absent };
  // Stress (Pa) of phase i, which the model computes and whose parts and
  // statistics it stores: (i, phase, time, timeStep).
  using PhaseStress = double (Mechanical::*)(std::size_t, Precipitate const&, double, double);
  // The steps every model shares around its phase stresses; model numbers
  // the messages, squareRootSolidSolution picks the c^(1/2) law over c^(2/3).
  void EvaluateStrength(int model, bool squareRootSolidSolution, GrainTerm grain,
                        PhaseStress phaseStress, std::vector<Element> const& elements,
                        std::vector<Precipitate> const& precipitates, double time, double timeStep);
  double PhaseStressVesk(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressVeskSphere(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressTolm(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressOne(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressTwo(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressThree(std::size_t i, Precipitate const& phase, double time, double timeStep);
  double PhaseStressFour(std::size_t i, Precipitate const& phase, double time, double timeStep);
  // Obstacle strength (N) of a rod of the given radius: 2 Gamma at or above
  // the transition radius, proportional to the radius below it.
  double RodObstacleStrength(double radius, double transition) const;
  // Number-weighted mean of RodObstacleStrength over the classes (0 without
  // number); numberTimesRadius receives the sum of N_j r_j.
  double MeanRodObstacleStrength(Precipitate const& phase, double transition,
                                 double& numberTimesRadius) const;
  // Stress of models 3 and 4 from an obstacle strength, the mean radius and
  // the volume fraction, on phase i's path; 0 when either is 0.
  double RodSpacingStress(std::size_t i, double strength, double meanRadius,
                          double volumeFraction) const;
  // value becomes newValue, rate its change per second over timeStep.
  static void Advance(double& value, double& rate, double newValue, double timeStep);
  // fv_bp, meanR_bp, N_bp and distanceBetweenPPT of phase i, with rates.
  void StoreBypassedStatistics(std::size_t i, double volumeFraction, double meanRadius,
                               double number, double spacing, double timeStep);
  // Fatal: what left the domain of model's formulas, naming the phase and time.
  [[noreturn]] void OutOfDomain(int model, Precipitate const& phase, double time,
                                std::string const& what) const;

  // ---- Owned objects ----
  Error error;             // every fatal error and warning of the model
  Mathematic mathematic;   // numerical toolbox; no operation uses it

  // ---- Switches ----
  int activedMicrostructuralModel;        // strength model, 0 to 6
  int hardeningModelChosen;               // hardening model, 1 to 16
  bool hardeningComputation;              // hardening computed
  bool mechanicalHardeningCoupling;       // strong coupling
  bool mechanicalSemiHardeningCoupling;   // semi coupling
  bool notVerbose;                        // silences the readers' console lines

  // ---- Strain-load history and current conditions ----
  std::size_t numberOfMechanicalTime;     // points of the history
  double temperature;                     // K, of the elastic tables
  double strainRate;                      // 1/s, of the current increment
  std::vector<double> mechanicalTime;     // s, strictly increasing
  std::vector<double> strain;             // total strain of each point
  std::string nameHardeningFile;          // strainLoad argument 1
  std::string extensionHardeningFile;     // strainLoad argument 2

  // ---- Solid solution, one entry per element-list entry ----
  std::vector<double> SSconstant;         // unit given by SSunit; 0 when unnamed
  std::vector<std::string> SSunit;        // "MPa_Wpct", "MPa_Xat", "Pa_Wpct", "Pa_Xat" or ""

  // ---- Per-precipitate obstacle constants ----
  std::vector<double> transitionRadius;   // m, > 0
  std::vector<int> precipitatePath;       // 1 regular, 2 triangular
  std::vector<double> shearConstantStrength;  // 0: derived by strength models 0 and 1
  std::size_t numberOfPrecipitates;       // phases of the node

  // ---- Dislocation and crystal constants ----
  double initialDislocationDensity;       // 1/m2, >= 0
  double dislocationDensity;              // 1/m2, forest term; equals rho0
  double alphaDislocation;                // forest coefficient
  double betaLineTension;                 // line tension beta mu b^2
  double initialYield;                    // Pa, yield of the pure matrix
  double taylorFactor;                    // M
  double burgersVector;                   // m, > 0 once read
  int indexStructure;                     // 1 = "cfc"
  std::string nameStructure;              // "cfc"
  double superpositionExponent;           // > 0, hardening model 16

  // ---- Elastic constants of the matrix ----
  std::vector<double> youngTemperature;   // K, strictly increasing, >= 0
  std::vector<double> youngModulus;       // Pa, > 0
  std::size_t numberOfYoungValues;        // pairs of the Young table
  double young;                           // Pa, current Young modulus
  std::vector<double> poissonTemperature; // K, strictly increasing, >= 0
  std::vector<double> poissonCoeff;       // in [0, 0.5]
  std::size_t numberOfPoissonValues;      // pairs of the Poisson table
  double poisson;                         // current Poisson coefficient
  double shearModulus;                    // Pa, E / (2 (1 + nu))

  // ---- Loaded flags (set by their readers, never reset) ----
  bool SScontributionLoaded;
  bool PrecipitateConstantsLoaded;
  bool DislocationsConstantsLoaded;
  bool CristalloConstantLoaded;
  bool YoungModulusLoaded;
  bool PoissonCoeffLoaded;
  bool GrainSizeLoaded;

  // ---- Strength contributions of the latest evaluation (Pa, Pa/s) ----
  double sigmaGrain;
  double dsigmaGrain;
  double sigmaSS;
  double dsigmaSS;
  double sigmaDislo;
  double dsigmaDislo;
  std::vector<double> sigmaPreciI;        // per precipitate
  std::vector<double> dsigmaPreciI;       // per precipitate
  std::vector<double> sigmaPreciIsh;      // per precipitate, sheared classes
  std::vector<double> sigmaPreciIbp;      // per precipitate, by-passed classes

  // ---- Per-precipitate elastic constants ----
  std::vector<double> youngPrecipitate;        // Pa, > 0
  std::vector<double> poissonPrecipitate;      // in ]-1, 0.5]
  std::vector<double> shearModulusPrecipitate; // Pa
  std::vector<double> omegaEshelby;            // Eshelby factor of the shape
  std::vector<double> eshelbyStressConstant;   // Pa m

  // ---- Strength totals ----
  double sigmaPreci;                      // Pa, all phases
  double dsigmaPreci;
  double sigmaFlowMicro;                  // Pa, yield strength of the microstructure
  double dsigmaFlowMicro;

  // ---- By-passed precipitates, per precipitate ----
  std::vector<double> fv_bp;              // volume fraction
  std::vector<double> dfv_bp;
  std::vector<double> meanR_bp;           // m
  std::vector<double> dmeanR_bp;
  std::vector<double> meanT_bp;           // m, plate thickness
  std::vector<double> dmeanT_bp;
  std::vector<double> meanL_bp;           // m, rod length
  std::vector<double> dmeanL_bp;
  std::vector<double> N_bp;               // 1/m3
  std::vector<double> dN_bp;
  std::vector<double> distanceBetweenPPT; // m; 1e300 for none
  std::vector<double> ddistanceBetweenPPT;

  // ---- Grain size ----
  double grainSize;                       // m, > 0 once read
  double dgrainSize;                      // m/s, stays 0

  // ---- Spacings of strength model 1, per precipitate (m, m/s) ----
  std::vector<double> ddistanceBetweenPPT_sh;
  std::vector<double> distanceBetweenPPT_sh;
  std::vector<double> ddistanceBetweenPPT_bp;
  std::vector<double> distanceBetweenPPT_bp;
  std::vector<double> ddistanceBetweenPPT_mean;
  std::vector<double> distanceBetweenPPT_mean;

  // ---- Hardening state and its reset values ----
  double currentStrain;                   // total strain of the last step
  double epsP;                            // plastic strain
  double epsPcum;                         // cumulated plastic strain
  double initialEpsP;
  double initialEpsPcum;
  double isotropHardening;                // Pa, R
  double kinematicHardening_phenomeno;    // Pa, X of models 1 to 8
  double initialIsotropHardening;
  double initialKinematicHardening;
  double X_G;                             // Pa, grain-boundary loops
  double Xppt;                            // Pa, precipitate loops
  double currentStressMechanic;           // Pa
  double initialStressMechanic;
  bool microstructureHeld;                // the laws see every microstructure rate at 0

  // ---- Parameters of the phenomenological laws and of dislocation storage ----
  double linearKinematicModulus;          // Pa, models 2, 3
  double linearIsotropicModulus;          // Pa, models 1, 3
  double afKinematicModulus;              // Pa, models 5 to 8
  double afRecovery;                      // models 5, 7
  double voceRate;                        // models 4, 7, 8
  double voceSaturation;                  // Pa, models 4, 7, 8
  double afRecoveryInitial;               // models 6, 8
  double afRecoveryDecay;                 // models 6, 8
  double afRecoveryFinal;                 // models 6, 8
  double k1;                              // models 9 to 16
  double k2Matrix;                        // models 13 to 16
  double k2PPT;                           // models 13 to 16

  // ---- State and parameters of the dislocation-density models ----
  double dislo;                           // 1/m, rho b
  double disloPPT;                        // 1/m, rho_ppt b
  double nG;                              // loops at grain boundaries
  double nG_star;                         // saturation of nG
  double grainLoopCoefficient;            // models 11, 12, 15, 16
  double k2;                              // recovery coefficient in use
  double grainStorageCoefficient;         // models 11, 12, 15, 16
  std::vector<double> initialNPPT;        // per precipitate
  double n_ppt;                           // loops around precipitates
  std::vector<double> nPPT_star;          // per precipitate
  std::vector<double> precipitateLoopFactor;  // per precipitate
  bool k2Constant;                        // models 13 to 15: k2 = k2Matrix
  bool noDisloPPT;                        // models 13 to 15

  // ---- Hall-Petch coefficient and the options of hardening model 16 ----
  double hallPetchConstant;               // Pa m^0.5
  bool distance_SS;
  bool SSreversibility;
  bool grainReversibility;
  bool precipitateReversibility;

  // ---- Hardening integration helpers ----
  // The time rates of the microstructure that the hardening laws read,
  // handed to them as one argument: holding the microstructure
  // (microstructureHeld) sets the whole of it to 0, so no rate a law reads
  // escapes the hold.
  struct MicrostructureRates {
    double sigmaSS;     // Pa/s
    double sigmaPreci;  // Pa/s
    double grainSize;   // m/s
    double fv_bp;       // 1/s, by-passed volume fraction of phase 0
    double meanR_bp;    // m/s, by-passed mean radius of phase 0
    double meanL_bp;    // m/s, by-passed mean length of phase 0
    double N_bp;        // 1/(m3 s), by-passed number density of phase 0
  };
  // The rates of the last strength evaluation (0 for a phase 0 that does
  // not exist), or all 0 while microstructureHeld. They stay over an
  // increment: taken once per integration.
  MicrostructureRates MicrostructureRatesOfLaws() const;
  // Rates at the evaluation state Y into rates (resized to Y, zeroed).
  void HardeningRates(std::vector<double> const& Y, MicrostructureRates const& microstructure,
                      std::vector<double>& rates);
  // Laws of the phenomenological models 1 to 8, E the Young modulus (Pa).
  void PhenomenologicalRates(double E, std::vector<double> const& Y,
                             std::vector<double>& rates) const;
  // Centre (back stress) and radius of the yield surface of the current
  // model, Pa. Fatal when the model cannot run with the strength model.
  void YieldSurface(double& backStress, double& radius) const;
  // One increment of elastoPlasticSolving from currentStrain, with no
  // check of the start.
  void StrainIncrement(double const& t, double const& dt, double const& strainEnd);

  // ---- Dislocation-density hardening laws ----
  // Rates of models 9 to 12, 13 to 15 and 16 at the evaluation state Y into
  // rates (sized as Y, zeroed), E the Young modulus (Pa). The last two write
  // the recovery coefficient k2 they use.
  // flow false: no plastic flow (lambda = 0), only the microstructure rates
  // move the hardening variables. Model 16 reads none of them.
  void DislocationLawRates(double const& E, std::vector<double> const& Y,
                           MicrostructureRates const& microstructure, std::vector<double>& rates,
                           bool const& flow);
  void DislocationRates(double const& E, std::vector<double> const& Y,
                        MicrostructureRates const& microstructure, std::vector<double>& rates,
                        bool const& flow) const;
  void PrecipitateLoopRates(double const& E, std::vector<double> const& Y,
                            MicrostructureRates const& microstructure, std::vector<double>& rates,
                            bool const& flow);
  void ReversibleRates(double const& E, std::vector<double> const& Y, std::vector<double>& rates,
                       bool const& flow);
  // Rate lambda (>= 0) of p from the consistency condition, for rates of R
  // and of the summed back stress affine in lambda: dR = R0 + Rl lambda,
  // dX = X0 + Xl lambda (Pa/s, Pa). 0 without flow. Writes the rates of
  // epsP, p and the stress.
  double ConsistentPlasticRate(double const& E, double const& s, double const& R0, double const& Rl,
                               double const& X0, double const& Xl, bool const& flow,
                               std::vector<double>& rates) const;
  // Models 9 to 16, an elastic increment of dt (s): the strength rates of
  // the last evaluation still move R and the back stresses (0 when the
  // microstructure is frozen). Other models: nothing.
  void MicrostructureDrift(double const& dt);
  static double Sign(double const& x);  // +1, -1, or 0 for 0 and NaN
  double TaylorStress(double const& rho) const;           // M alpha mu b sqrt(rho), Pa
  double GrainBoundaryStorage(double const& loops) const; // (cS / (b d)) (1 - |nG / nG*|), 1/m2
  double GrainLoopRate(double const& s, double const& loops) const;  // (M cL / b)(s - nG / nG*)
  double GrainLoopBackStress() const;                      // 2 M beta mu b / d, Pa per loop
  // Density of n loops around the by-passed rods of phase 0, 2 pi phi |n| N Rb, 1/m2.
  double PrecipitateLoopDensity(double const& loops) const;
  // k2 = k2Matrix e + k2PPT (1 - e), e = exp(-phi / (spacing sqrt(rho))).
  void BlendRecovery(double const& rho, double const& spacing);
  // Fatal when nG_star or the grain size is 0 for the current model.
  void RequireGrainLoops() const;
  // ": 'hardeningModel <n>' is not a hardening model; ...", the end of the
  // messages that refuse a model outside 1 to 16.
  std::string HardeningModelAdvice() const;
  // Fatal "Incorrect value for <keyword> (must be <range>)" unless inRange.
  void RequireValue(bool inRange, std::string const& keyword, std::string const& range) const;
};
