// One alloying element of a node: nominal content, molar mass, Arrhenius
// diffusion data and the solute mass balance that sets its content in solid
// solution. A node's element list holds one entry per `element` line, then
// the matrix entry (built from the matrix) last.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/error.h"

class Matrix;
class Precipitate;

class Element {
public:
  // Reads an `element` line: tokens[0] keyword (not read), [1] name,
  // [2] content wt% in [0, 100], [3] molar mass >= 0, [4] D0 m2/s >= 0,
  // [5] Q J/mol >= 0 (NumberOf with line: each a whole, finite number). Fatal on the first
  // value out of range, the message ended by AtLine(line, value as written).
  // index: position of the entry in the element list; line: the data-file
  // line of tokens, 0 when none.
  Element(std::vector<std::string> const& tokens, int index, std::size_t line = 0);
  std::string GetName() const;
  double GetContentWtPc() const;
  double GetContentAtFrac() const;
  void SetContentAtFrac(double const& value);
  double GetSolidSolContent() const;

  // D0 * exp(-Q / (8.314 T)), m2/s; T in K. D0 includes the inflation factor.
  double GetDiffusionCoefficient(double const& T) const;
  // This element's solid-solution content in wt%, the other entries' solid-
  // solution contents and molar masses taken from list (the node's element
  // list, matrix entry included). 0 when the list holds no solute at all.
  double SolidSolContentWtPercent(std::vector<Element> const& list) const;

  // Multiplies D0 by f; the recorded factor is the product of all factors
  // applied, so D0 / GetInflateDiffusionCoeff() is always the original D0.
  void SetInflateDiffusionCoeff(double const& f);
  double GetInflateDiffusionCoeff() const;

  void SetFirstMassBalance(bool value);
  // Switches this entry to the generic (improved) mass balance for good.
  void SetImprovedMassBalance();
  bool GetSimplifiedMassBalance() const;

  double GetMolarMass() const;
  double GetDiffusionD0() const;
  double GetDiffusionQ() const;
  // Plain setters, no check.
  void SetName(std::string const& value);
  void SetIndex(size_t const& value);
  void SetContentWtPc(double const& value);
  void SetMolarMass(double const& value);
  void SetDiffusionD0(double const& value);
  void SetDiffusionQ(double const& value);
  void SetSolidSolContent(double const& value);

  // Converts the nominal content to an atomic fraction over list (the node's
  // element list, this entry included), then, unless skipMassBalance, runs
  // MassBalance.
  void Initialize(std::vector<Element> const& list, Matrix& matrix,
                  std::vector<Precipitate>& precipitates, bool skipMassBalance);
  // Sets solidSolContent from contentAtFrac and the volume fractions of all
  // precipitates: the simplified or the generic balance, per the entry's flag.
  void MassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                   std::vector<Element> const& list);
  // As above, with fractions[p] the volume fraction of precipitates[p]
  // (VolumeFraction) taken once for all the entries of a node.
  void MassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                   std::vector<Element> const& list, std::vector<double> const& fractions);
  // Xss = (X0 - sum rp xp fp) / (1 - sum rp fp), rp = VatSS / Vat(phase),
  // xp = atomic fraction in the phase, fp = volume fraction. While
  // firstMassBalance, a result < 0 or not finite is fatal.
  void SimplifiedMassBalance(Matrix const& matrix, std::vector<Precipitate>& precipitates,
                             std::vector<double> const& fractions);
  // Xss = (X0 (1 - sum fp + sum rp fp) - sum xp rp fp) / (1 - sum fp). While
  // firstMassBalance, a result outside [0, 1] or not finite is fatal.
  void GenericMassBalance(Matrix& matrix, std::vector<Precipitate>& precipitates,
                          std::vector<double> const& fractions);
  // How far this entry's atoms in solid solution plus those in the
  // precipitates miss its total, relative to the total (absolute when the
  // total is 0), counted as the entry's balance counts them, with the same
  // matrix and fractions: (Xss (1 - sum rp fp) + sum rp xp fp) against X0
  // for the simplified balance, (Xss (1 - sum fp) + sum xp rp fp) against
  // X0 (1 - sum fp + sum rp fp) for the generic one.
  double SoluteBalanceError(Matrix const& matrix, std::vector<Precipitate> const& precipitates,
                            std::vector<double> const& fractions) const;
  // The same miss, from the sums of the last MassBalance: the residual of
  // the balance as solved (with sums of 0 before any balance).
  double BalanceResidual() const;
  // The same miss with the solid-solution atomic volume of the last
  // MassBalance and the volume fractions given (fractions[p] of
  // precipitates[p]): what the classes hold once they have been changed
  // since that balance. position: this entry's place in the node's element
  // list, where the phases keep its coefficient.
  double BalanceResidual(std::vector<Precipitate> const& precipitates, std::vector<double> const& fractions,
                         std::size_t position) const;

private:
  Error error;
  std::string name;               // case-sensitive
  double contentWtPc;             // wt%, nominal, 0 to 100
  double contentAtFrac;           // atomic fraction, nominal
  double molarMass;               // any unit common to all entries, >= 0
  double diffusionD0;             // m2/s, >= 0, inflation included
  double diffusionQ;              // J/mol, >= 0
  double solidSolContent;         // atomic fraction in solid solution
  size_t index;                   // position in the element list
  bool firstMassBalance;          // while true, unphysical balances are fatal
  bool simplifiedMassBalance;     // true: simplified balance, false: generic
  double inflateDiffusionCoeff;   // product of all factors applied to D0, 1 by default
  // Of the last MassBalance: the solid-solution atomic volume (m3) and the
  // sums over the phases sum fp, sum rp fp and sum xp rp fp (0 before any).
  double balanceAtomicVolumeSS = 0.0;
  double balanceSumF = 0.0;
  double balanceSumRF = 0.0;
  double balanceInPrecipitates = 0.0;
};
