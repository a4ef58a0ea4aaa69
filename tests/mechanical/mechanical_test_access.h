// The mechanical model keeps its members private; the tests reach the ones
// they check through this friend, declared by Mechanical for the test suite.
#pragma once

#include <string>
#include <vector>

#include "mechanical/mechanical.h"

// Each accessor returns a reference to a private member, so a test can both read and assign it.
// The counts numberOfYoungValues and numberOfPrecipitates are returned by value and cannot be
// assigned through them.
struct MechanicalTestAccess {
  using M = Mechanical;
  // Switches and flags.
  static bool& hardeningComputation(M& m) { return m.hardeningComputation; }
  static bool& notVerbose(M& m) { return m.notVerbose; }
  static bool& SScontributionLoaded(M& m) { return m.SScontributionLoaded; }
  static bool& PrecipitateConstantsLoaded(M& m) { return m.PrecipitateConstantsLoaded; }
  static bool& DislocationsConstantsLoaded(M& m) { return m.DislocationsConstantsLoaded; }
  static bool& CristalloConstantLoaded(M& m) { return m.CristalloConstantLoaded; }
  static bool& YoungModulusLoaded(M& m) { return m.YoungModulusLoaded; }
  static bool& PoissonCoeffLoaded(M& m) { return m.PoissonCoeffLoaded; }
  static bool& GrainSizeLoaded(M& m) { return m.GrainSizeLoaded; }
  // Constants.
  static double& taylorFactor(M& m) { return m.taylorFactor; }
  static double& burgersVector(M& m) { return m.burgersVector; }
  static double& alphaDislocation(M& m) { return m.alphaDislocation; }
  static double& betaLineTension(M& m) { return m.betaLineTension; }
  static double& dislocationDensity(M& m) { return m.dislocationDensity; }
  static double& initialDislocationDensity(M& m) { return m.initialDislocationDensity; }
  static double& superpositionExponent(M& m) { return m.superpositionExponent; }
  static double& shearModulus(M& m) { return m.shearModulus; }
  static double& grainSize(M& m) { return m.grainSize; }
  static double& hallPetchConstant(M& m) { return m.hallPetchConstant; }
  static double& nG_star(M& m) { return m.nG_star; }
  static double& young(M& m) { return m.young; }
  static double& poisson(M& m) { return m.poisson; }
  // Returned by value; a test cannot change the number of Young values through this accessor.
  static std::size_t numberOfYoungValues(M& m) { return m.numberOfYoungValues; }
  static std::vector<double>& youngModulus(M& m) { return m.youngModulus; }
  static std::vector<double>& youngTemperature(M& m) { return m.youngTemperature; }
  static std::vector<double>& SSconstant(M& m) { return m.SSconstant; }
  static std::vector<std::string>& SSunit(M& m) { return m.SSunit; }
  // Per precipitate.
  static std::size_t numberOfPrecipitates(M& m) { return m.numberOfPrecipitates; }
  static std::vector<double>& transitionRadius(M& m) { return m.transitionRadius; }
  static std::vector<int>& precipitatePath(M& m) { return m.precipitatePath; }
  static std::vector<double>& shearModulusPrecipitate(M& m) { return m.shearModulusPrecipitate; }
  static std::vector<double>& omegaEshelby(M& m) { return m.omegaEshelby; }
  static std::vector<double>& eshelbyStressConstant(M& m) { return m.eshelbyStressConstant; }
  static std::vector<double>& initialNPPT(M& m) { return m.initialNPPT; }
  static std::vector<double>& fv_bp(M& m) { return m.fv_bp; }
  static std::vector<double>& distanceBetweenPPT_mean(M& m) { return m.distanceBetweenPPT_mean; }
  // Rates of the microstructure.
  static void SetNumberOfPrecipitates(M& m, std::size_t n) { m.numberOfPrecipitates = n; }
  static void SetMicrostructureRates(M& m, double rate) {
    // The chained assignment gives all four scalar rates the same value.
    m.dsigmaSS = m.dsigmaDislo = m.dsigmaPreci = m.dsigmaFlowMicro = rate;
    // Each of the five vectors becomes a single element holding the rate, enough for a model with
    // one phase.
    for (std::vector<double>* v : {&m.dsigmaPreciI, &m.dfv_bp, &m.dmeanR_bp, &m.dmeanL_bp, &m.dN_bp})
      v->assign(1, rate);
  }
  static std::vector<std::vector<double>> MicrostructureRateVectors(M const& m) {
    // Copies of the five vectors, in the order SetMicrostructureRates fills them.
    return {m.dsigmaPreciI, m.dfv_bp, m.dmeanR_bp, m.dmeanL_bp, m.dN_bp};
  }
  // Strain loading as loaded: points, and currentStrain at the first strain.
  static void SetHistory(M& m, std::vector<double> const& times, std::vector<double> const& strains) {
    // The count is taken from times, so strains is expected to have the same length.
    m.mechanicalTime = times;
    m.strain = strains;
    m.numberOfMechanicalTime = times.size();
    // The current strain starts at strains.front(), so strains must hold at least one value.
    m.currentStrain = strains.front();
  }
  // Hardening parameters.
  static double& linearIsotropicModulus(M& m) { return m.linearIsotropicModulus; }
  static double& linearKinematicModulus(M& m) { return m.linearKinematicModulus; }
  static double& voceSaturation(M& m) { return m.voceSaturation; }
  static double& voceRate(M& m) { return m.voceRate; }
  static double& afKinematicModulus(M& m) { return m.afKinematicModulus; }
  static double& afRecovery(M& m) { return m.afRecovery; }
  static double& afRecoveryInitial(M& m) { return m.afRecoveryInitial; }
  static double& afRecoveryFinal(M& m) { return m.afRecoveryFinal; }
  static double& afRecoveryDecay(M& m) { return m.afRecoveryDecay; }
  static double& k1(M& m) { return m.k1; }
  static double& k2(M& m) { return m.k2; }
  static double& k2Matrix(M& m) { return m.k2Matrix; }
  static double& k2PPT(M& m) { return m.k2PPT; }
  static double& grainStorageCoefficient(M& m) { return m.grainStorageCoefficient; }
  static double& grainLoopCoefficient(M& m) { return m.grainLoopCoefficient; }
  static bool& k2Constant(M& m) { return m.k2Constant; }
  static bool& noDisloPPT(M& m) { return m.noDisloPPT; }
  static bool& distance_SS(M& m) { return m.distance_SS; }
  static bool& SSreversibility(M& m) { return m.SSreversibility; }
  static bool& grainReversibility(M& m) { return m.grainReversibility; }
  static bool& precipitateReversibility(M& m) { return m.precipitateReversibility; }
  // Hardening state.
  static double& epsP(M& m) { return m.epsP; }
  static double& epsPcum(M& m) { return m.epsPcum; }
  static double& currentStressMechanic(M& m) { return m.currentStressMechanic; }
  static double& isotropHardening(M& m) { return m.isotropHardening; }
  // The accessor name drops the "_phenomeno" suffix of the member it returns.
  static double& kinematicHardening(M& m) { return m.kinematicHardening_phenomeno; }
  static double& dislo(M& m) { return m.dislo; }
  static double& disloPPT(M& m) { return m.disloPPT; }
  static double& nG(M& m) { return m.nG; }
  static double& X_G(M& m) { return m.X_G; }
  static double& n_ppt(M& m) { return m.n_ppt; }
  static double& Xppt(M& m) { return m.Xppt; }
  static double& strainRate(M& m) { return m.strainRate; }
  static double& currentStrain(M& m) { return m.currentStrain; }
  // Strength results.
  static double& initialYield(M& m) { return m.initialYield; }
  static double& sigmaDislo(M& m) { return m.sigmaDislo; }
  static double& sigmaFlowMicro(M& m) { return m.sigmaFlowMicro; }
  static double& dsigmaGrain(M& m) { return m.dsigmaGrain; }
  static std::vector<double>& distanceBetweenPPT(M& m) { return m.distanceBetweenPPT; }
  static std::vector<double>& distanceBetweenPPT_sh(M& m) { return m.distanceBetweenPPT_sh; }
  // The rates of the by-passed statistics and of the rod spacings.
  static std::vector<std::vector<double>*> bypassedRates(M& m) {
    // Pointers to nine rate vectors, so a caller can read or overwrite one in place, as in
    // (*v)[0].
    return {&m.dfv_bp, &m.dmeanR_bp, &m.dmeanT_bp, &m.dmeanL_bp, &m.dN_bp, &m.ddistanceBetweenPPT,
            &m.ddistanceBetweenPPT_sh, &m.ddistanceBetweenPPT_bp, &m.ddistanceBetweenPPT_mean};
  }
  // A hardening state with a value in every getter's member.
  static void SetHardeningState(M& m) {
    // Each member gets its own distinct value, so a getter that reads the wrong member returns a
    // different number.
    burgersVector(m) = 2.5e-10;
    currentStrain(m) = 0.0123456789;
    currentStressMechanic(m) = 1.23456789e8;
    isotropHardening(m) = 2e7;
    kinematicHardening(m) = -3e6;
    // The plastic strain 1e-3 is half the cumulated plastic strain, 2e-3.
    epsP(m) = 1e-3;
    epsPcum(m) = 2e-3;
    dislo(m) = 2.5e4;    // rho b: 1e14 per m2
    disloPPT(m) = 5e3;   // 2e13 per m2
    nG(m) = 1.5;
    X_G(m) = 4.5e6;
    n_ppt(m) = 7.0;
    Xppt(m) = 6e6;
  }
  // What the dislocation-density laws read of the strength evaluation and of
  // the precipitate constants.
  static double& sigmaSS(M& m) { return m.sigmaSS; }
  static double& sigmaPreci(M& m) { return m.sigmaPreci; }
  static double& sigmaGrain(M& m) { return m.sigmaGrain; }
  static double& dsigmaSS(M& m) { return m.dsigmaSS; }
  static double& dsigmaPreci(M& m) { return m.dsigmaPreci; }
  static std::vector<double>& nPPT_star(M& m) { return m.nPPT_star; }
  static std::vector<double>& precipitateLoopFactor(M& m) { return m.precipitateLoopFactor; }
  static std::vector<double>& N_bp(M& m) { return m.N_bp; }
  static std::vector<double>& meanR_bp(M& m) { return m.meanR_bp; }
  static std::vector<double>& meanL_bp(M& m) { return m.meanL_bp; }
  static std::vector<double>& distanceBetweenPPT_bp(M& m) { return m.distanceBetweenPPT_bp; }
  static std::vector<double>& dN_bp(M& m) { return m.dN_bp; }
  static std::vector<double>& dmeanR_bp(M& m) { return m.dmeanR_bp; }
  static std::vector<double>& dfv_bp(M& m) { return m.dfv_bp; }
  static std::vector<double>& dmeanL_bp(M& m) { return m.dmeanL_bp; }
};
