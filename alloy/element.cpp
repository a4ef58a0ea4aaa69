#include "alloy/element.h"

#include "foundation/input.h"

#include <cmath>
#include <cstdlib>

namespace {

const double gasConstant = 8.314;  // J/(mol K)


}  // namespace

Element::Element(std::vector<std::string> const& tokens, int index, std::size_t line)
    : name(tokens.size() > 1 ? tokens[1] : std::string()),
      contentWtPc(0.0),
      contentAtFrac(0.0),
      molarMass(0.0),
      diffusionD0(0.0),
      diffusionQ(0.0),
      solidSolContent(0.0),
      index(static_cast<size_t>(index)),
      firstMassBalance(false),
      simplifiedMassBalance(true),
      inflateDiffusionCoeff(1.0) {
  // A value refused is present: an absent token reads 0, which every test takes.
  auto at = [&](std::size_t i) { return AtLine(line, Quoted(i < tokens.size() ? tokens[i] : std::string())); };
  // Each value is stored before its check; the comparisons let a NaN through.
  contentWtPc = TokenNumber(tokens, 2, line);
  if (contentWtPc > 100.0 || contentWtPc < 0.0) error.Fatal("Invalid content in wt% for element: " + name + at(2));
  molarMass = TokenNumber(tokens, 3, line);
  if (molarMass < 0.0) error.Fatal("Invalid molar mass for element: " + name + at(3));
  diffusionD0 = TokenNumber(tokens, 4, line);
  if (diffusionD0 < 0.0) error.Fatal("Invalid diffusion D0 for element: " + name + at(4));
  diffusionQ = TokenNumber(tokens, 5, line);
  if (diffusionQ < 0.0) error.Fatal("Invalid diffusion Q for element: " + name + at(5));
}

std::string Element::GetName() const { return name; }
double Element::GetContentWtPc() const { return contentWtPc; }
double Element::GetContentAtFrac() const { return contentAtFrac; }
void Element::SetContentAtFrac(double const& value) { contentAtFrac = value; }
double Element::GetSolidSolContent() const { return solidSolContent; }

double Element::GetDiffusionCoefficient(double const& T) const {
  return diffusionD0 * exp(-diffusionQ / (gasConstant * T));
}

double Element::SolidSolContentWtPercent(std::vector<Element> const& list) const {
  double massSum = 0.0;
  for (Element const& entry : list) massSum += entry.solidSolContent * entry.molarMass;
  // With no solute mass in the list this entry holds none either: 0, not 0/0.
  if (massSum == 0.0) return 0.0;
  return 100.0 * solidSolContent * molarMass / massSum;
}

void Element::SetInflateDiffusionCoeff(double const& f) {
  // Accumulated so that dividing D0 by the factor always recovers the
  // uninflated D0, however many times the element is inflated.
  inflateDiffusionCoeff *= f;
  diffusionD0 *= f;
}

double Element::GetInflateDiffusionCoeff() const { return inflateDiffusionCoeff; }
void Element::SetFirstMassBalance(bool value) { firstMassBalance = value; }
void Element::SetImprovedMassBalance() { simplifiedMassBalance = false; }
bool Element::GetSimplifiedMassBalance() const { return simplifiedMassBalance; }
double Element::GetMolarMass() const { return molarMass; }
double Element::GetDiffusionD0() const { return diffusionD0; }
double Element::GetDiffusionQ() const { return diffusionQ; }
void Element::SetName(std::string const& value) { name = value; }
void Element::SetIndex(size_t const& value) { index = value; }
void Element::SetContentWtPc(double const& value) { contentWtPc = value; }
void Element::SetMolarMass(double const& value) { molarMass = value; }
void Element::SetDiffusionD0(double const& value) { diffusionD0 = value; }
void Element::SetDiffusionQ(double const& value) { diffusionQ = value; }
void Element::SetSolidSolContent(double const& value) { solidSolContent = value; }
