/*
 * Builds a Mechanical in its default state and gives plain access to its switches, constants and
 * latest strength results. The constructor sets every scalar; every vector starts empty and is
 * filled only by the readers and strength models. Setters store their argument unchecked, and
 * getters return stored members without computing anything. SetVerboseMode(true) silences the
 * readers, since the stored flag is notVerbose.
 */
#include "mechanical/mechanical.h"

// Every vector member is default-constructed empty. Each loaded flag starts false and is set only
// by its reader, so a consistency check fails until that data is read. All strength contributions
// and their rates start at 0 until a strength evaluation runs.
Mechanical::Mechanical()
    : activedMicrostructuralModel(1),
      hardeningModelChosen(1),
      hardeningComputation(false),
      mechanicalHardeningCoupling(false),
      mechanicalSemiHardeningCoupling(false),
      notVerbose(false),
      numberOfMechanicalTime(0),
      temperature(0.0),
      strainRate(0.0),
      numberOfPrecipitates(0),
      initialDislocationDensity(0.0),
      dislocationDensity(0.0),
      alphaDislocation(0.0),
      betaLineTension(0.0),
      initialYield(0.0),
      taylorFactor(3.06),
      burgersVector(0.0),
      indexStructure(1),
      nameStructure("cfc"),
      superpositionExponent(2.0),
      numberOfYoungValues(0),
      young(0.0),
      numberOfPoissonValues(0),
      poisson(0.0),
      shearModulus(0.0),
      SScontributionLoaded(false),
      PrecipitateConstantsLoaded(false),
      DislocationsConstantsLoaded(false),
      CristalloConstantLoaded(false),
      YoungModulusLoaded(false),
      PoissonCoeffLoaded(false),
      GrainSizeLoaded(false),
      sigmaGrain(0.0),
      dsigmaGrain(0.0),
      sigmaSS(0.0),
      dsigmaSS(0.0),
      sigmaDislo(0.0),
      dsigmaDislo(0.0),
      sigmaPreci(0.0),
      dsigmaPreci(0.0),
      sigmaFlowMicro(0.0),
      dsigmaFlowMicro(0.0),
      grainSize(0.0),
      dgrainSize(0.0),
      currentStrain(0.0),
      epsP(0.0),
      epsPcum(0.0),
      initialEpsP(0.0),
      initialEpsPcum(0.0),
      isotropHardening(0.0),
      kinematicHardening_phenomeno(0.0),
      initialIsotropHardening(0.0),
      initialKinematicHardening(0.0),
      X_G(0.0),
      Xppt(0.0),
      currentStressMechanic(0.0),
      initialStressMechanic(0.0),
      microstructureHeld(false),
      linearKinematicModulus(0.0),
      linearIsotropicModulus(0.0),
      afKinematicModulus(0.0),
      afRecovery(0.0),
      voceRate(0.0),
      voceSaturation(0.0),
      afRecoveryInitial(0.0),
      afRecoveryDecay(0.0),
      afRecoveryFinal(0.0),
      k1(0.0),
      k2Matrix(0.0),
      k2PPT(0.0),
      dislo(0.0),
      disloPPT(0.0),
      nG(0.0),
      nG_star(0.0),
      grainLoopCoefficient(0.0),
      k2(0.0),
      grainStorageCoefficient(0.0),
      n_ppt(0.0),
      k2Constant(false),
      noDisloPPT(false),
      hallPetchConstant(0.0),
      distance_SS(false),
      SSreversibility(false),
      grainReversibility(false),
      precipitateReversibility(false) {}

// ---- Setters ----------------------------------------------------------------

void Mechanical::SetVerboseMode(bool const& value) { notVerbose = value; }
// Neither coupling setter clears the other flag, so both can be true at once.
void Mechanical::SetMechanicalHardeningCoupling(bool const& value) {
  mechanicalHardeningCoupling = value;
}
void Mechanical::SetMechanicalSemiHardeningCoupling(bool const& value) {
  mechanicalSemiHardeningCoupling = value;
}
// Stored unchecked, so a number outside 0 to 6 is only refused later by CheckMechanicalModel.
void Mechanical::SetModel(int const& value) { activedMicrostructuralModel = value; }
// GetYoung and GetPoisson interpolate their tables at this value, so set it before a strength
// evaluation.
void Mechanical::SetTemperature(double const& value) { temperature = value; }
// Stored unchecked, so a value outside 1 to 16 is refused only by the code that reads it.
void Mechanical::SetHardeningModel(int const& value) { hardeningModelChosen = value; }
// While this is false, loadStrainLoading and SetInitialHardeningValues stop with a fatal error.
void Mechanical::SetActivedHardening(bool const& value) { hardeningComputation = value; }

// ---- Getters ----------------------------------------------------------------

int Mechanical::GetModel() const { return activedMicrostructuralModel; }
int Mechanical::GetHardeningModel() const { return hardeningModelChosen; }
bool Mechanical::GetMechanicalHardeningCoupling() const { return mechanicalHardeningCoupling; }
bool Mechanical::GetMechanicalSemiHardeningCoupling() const {
  return mechanicalSemiHardeningCoupling;
}
// The index must be below the element-list length used by DefineSScontribution. operator[] does no
// bounds check, so an empty vector (nothing read yet) has no valid index.
double Mechanical::GetSSconstantI(std::size_t const& i) const { return SSconstant[i]; }
std::string Mechanical::GetSSunitI(std::size_t const& i) const { return SSunit[i]; }
double Mechanical::GetTransitionRadiusI(std::size_t const& i) const { return transitionRadius[i]; }
double Mechanical::GetshearConstantStrength(std::size_t const& i) const {
  return shearConstantStrength[i];
}
// The yield of the pure matrix as read from the constants, not a result of any strength
// evaluation.
double Mechanical::GetInitialYield() const { return initialYield; }
double Mechanical::GetSigmaSS() const { return sigmaSS; }
double Mechanical::GetSigmaGrain() const { return sigmaGrain; }
double Mechanical::GetDsigmaSS() const { return dsigmaSS; }
double Mechanical::GetSigmaDislo() const { return sigmaDislo; }
double Mechanical::GetDsigmaDislo() const { return dsigmaDislo; }
double Mechanical::GetSigmaPreci() const { return sigmaPreci; }
double Mechanical::GetDsigmaPreci() const { return dsigmaPreci; }
// i must be below the number of phases. These vectors are empty until DefinePrecipitateConstants
// and a strength model fill them.
double Mechanical::GetSigmaPreciI(std::size_t i) const { return sigmaPreciI[i]; }
double Mechanical::GetSigmaPreciIsh(std::size_t i) const { return sigmaPreciIsh[i]; }
double Mechanical::GetSigmaPreciIbp(std::size_t i) const { return sigmaPreciIbp[i]; }
double Mechanical::GetDsigmaPreciI(std::size_t i) const { return dsigmaPreciI[i]; }
// The total yield strength of the last strength evaluation; 0 until one has run.
double Mechanical::GetsigmaFlowMicro() const { return sigmaFlowMicro; }
double Mechanical::GetDsigmaFlowMicro() const { return dsigmaFlowMicro; }
int Mechanical::GetIndexStructure() const { return indexStructure; }
// Returns a copy, so callers cannot change the stored structure name.
std::string Mechanical::GetNameStructure() const { return nameStructure; }
