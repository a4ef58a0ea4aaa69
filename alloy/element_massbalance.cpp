#include <cmath>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "foundation/content_range.h"
#include "foundation/number_text.h"

namespace {

// Over the phases of fractions fp: sum fp, sum rp fp and sum xp rp fp, with
// rp the ratio of the solid solution's atomic volume to the phase's and xp
// the phase's atomic fraction of element `name`.
struct PhaseSums {
  double f = 0.0;
  double rf = 0.0;
  double xrf = 0.0;
};

// `element` is the entry's name or its position in the element list: both
// find the same coefficient, the position without comparing names.
template <typename Key>
PhaseSums SumsOverPhases(Key const& element, double atomicVolumeSS,
                         std::vector<Precipitate> const& precipitates, std::vector<double> const& fractions) {
  PhaseSums sums;
  for (std::size_t p = 0; p < precipitates.size(); ++p) {
    Precipitate const& phase = precipitates[p];
    double const rp = atomicVolumeSS / phase.GetAtomicVolume();
    double const xp = phase.GetThisElementChemistry(element) / phase.GetAtomsPerMolecule();
    double const fp = fractions[p];
    sums.f += fp;
    sums.rf += rp * fp;
    sums.xrf += xp * rp * fp;
  }
  return sums;
}

// Relative miss of the balance of content x0 (absolute when x0 is 0), with
// solid-solution content xss, counted as the simplified or the generic
// balance counts it over the phase sums.
double Residual(bool simplified, double x0, double xss, double sumF, double sumRF, double inPrecipitates) {
  double inSolution = 0.0;
  double total = 0.0;
  if (simplified) {
    inSolution = xss * (1.0 - sumRF);
    total = x0;
  } else {
    inSolution = xss * (1.0 - sumF);
    total = x0 * (1.0 - sumF + sumRF);
  }
  double const missing = std::fabs(inSolution + inPrecipitates - total);
  return total == 0.0 ? missing : missing / std::fabs(total);
}

// Ends a first balance that found no physical content. A phase that holds
// no class has the volume fraction 0 unless its shape gives no finite
// volume per class (an aspect ratio so small that the volume of a disc
// overflows); that phase is named then, not the initial distribution.
[[noreturn]] void RefuseFirstBalance(Error const& error, std::vector<Precipitate> const& precipitates,
                                     std::vector<double> const& fractions, std::string const& distributionMessage) {
  for (std::size_t p = 0; p < precipitates.size(); ++p) {
    Precipitate const& phase = precipitates[p];
    if (phase.GetNumberOfClass() != 0 || std::isfinite(fractions[p])) continue;
    error.Fatal("Volume fraction of " + phase.GetName() + " is not finite (" + ExactNumber(fractions[p]) +
                ") while it holds no class: its shape, " + phase.GetShape() + " with the aspect ratio " +
                ExactNumber(phase.GetAspectRatio()) +
                ", gives no finite volume; check the shape and aspect ratio of its precipitate line");
  }
  error.Fatal(distributionMessage);
}

}  // namespace

void Element::Initialize(std::vector<Element> const& list, Matrix& matrix,
                         std::vector<Precipitate>& precipitates, bool skipMassBalance) {
  // Moles per unit mass of every entry, the matrix entry included.
  double moleSum = 0.0;
  for (Element const& entry : list) moleSum += entry.contentWtPc / entry.molarMass;
  contentAtFrac = (contentWtPc / molarMass) / moleSum;
  if (!skipMassBalance) MassBalance(matrix, precipitates, list);
}

void Element::MassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                          std::vector<Element> const& list) {
  std::vector<double> fractions(precipitates.size());
  for (std::size_t p = 0; p < precipitates.size(); ++p) fractions[p] = precipitates[p].VolumeFraction();
  MassBalance(matrix, precipitates, list, fractions);
}

void Element::MassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                          std::vector<Element> const& /*list*/, std::vector<double> const& fractions) {
  if (simplifiedMassBalance)
    SimplifiedMassBalance(matrix, precipitates, fractions);
  else
    GenericMassBalance(matrix, precipitates, fractions);
}

void Element::SimplifiedMassBalance(Matrix const& matrix, std::vector<Precipitate>& precipitates,
                                    std::vector<double> const& fractions) {
  // Each phase's volume fraction fp counts rp * fp solid-solution sites, of
  // which the fraction xp is this element:
  // Xss = (X0 - sum rp xp fp) / (1 - sum rp fp).
  double const atomicVolumeSS = matrix.GetAtomicVolumeSS();
  double soluteLeft = contentAtFrac;
  double sitesTaken = 0.0;
  double inPrecipitates = 0.0;
  for (std::size_t p = 0; p < precipitates.size(); ++p) {
    Precipitate const& phase = precipitates[p];
    double const rp = atomicVolumeSS / phase.GetAtomicVolume();
    double const xp = phase.GetThisElementChemistry(name) / phase.GetAtomsPerMolecule();
    double const fp = fractions[p];
    soluteLeft -= rp * xp * fp;
    sitesTaken += rp * fp;
    inPrecipitates += rp * xp * fp;
  }
  solidSolContent = SettledContent(soluteLeft / (1.0 - sitesTaken));
  balanceAtomicVolumeSS = atomicVolumeSS;
  balanceSumF = 0.0;
  balanceSumRF = sitesTaken;
  balanceInPrecipitates = inPrecipitates;
  if (firstMassBalance && !(solidSolContent >= 0.0 && std::isfinite(solidSolContent)))
    RefuseFirstBalance(error, precipitates, fractions,
                       "X is not >0 for first massBalance, so initialDistrib have a problem");
}

void Element::GenericMassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                                 std::vector<double> const& fractions) {
  // The solid solution fills 1 - sum fp of the volume with atoms of volume
  // VatSS, each phase fp with its own atoms:
  // Xss = (X0 (1 - sum fp + sum rp fp) - sum xp rp fp) / (1 - sum fp).
  PhaseSums const sums = SumsOverPhases(name, matrix.GetAtomicVolumeSS(), precipitates, fractions);
  double const solidSolutionVolume = 1.0 - sums.f;
  solidSolContent =
      SettledContent((contentAtFrac * (solidSolutionVolume + sums.rf) - sums.xrf) / solidSolutionVolume);
  balanceAtomicVolumeSS = matrix.GetAtomicVolumeSS();
  balanceSumF = sums.f;
  balanceSumRF = sums.rf;
  balanceInPrecipitates = sums.xrf;
  if (firstMassBalance && !ContentInRange(solidSolContent))
    RefuseFirstBalance(error, precipitates, fractions, "Initial Distribution leads to unphysical atomic fractions");
}

double Element::SoluteBalanceError(Matrix const& matrix, std::vector<Precipitate> const& precipitates,
                                   std::vector<double> const& fractions) const {
  PhaseSums const sums = SumsOverPhases(name, matrix.GetAtomicVolumeSS(), precipitates, fractions);
  return Residual(simplifiedMassBalance, contentAtFrac, solidSolContent, sums.f, sums.rf, sums.xrf);
}

double Element::BalanceResidual() const {
  return Residual(simplifiedMassBalance, contentAtFrac, solidSolContent, balanceSumF, balanceSumRF,
                  balanceInPrecipitates);
}

double Element::BalanceResidual(std::vector<Precipitate> const& precipitates, std::vector<double> const& fractions,
                                std::size_t position) const {
  PhaseSums const sums = SumsOverPhases(position, balanceAtomicVolumeSS, precipitates, fractions);
  return Residual(simplifiedMassBalance, contentAtFrac, solidSolContent, sums.f, sums.rf, sums.xrf);
}
