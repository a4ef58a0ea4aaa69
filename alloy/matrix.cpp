#include "alloy/matrix.h"

#include "foundation/input.h"

#include <cstdlib>

#include "alloy/element.h"

namespace {


bool isInterstitial(std::string const& elementName) {
  return elementName == "C" || elementName == "N" || elementName == "H";
}

}  // namespace

Matrix::Matrix()
    : latticeParameter(0.0),
      atomicVolume(0.0),
      molarMass(0.0),
      atomicVolumeSS(0.0),
      vatSS(true),
      volumeNode(1.0) {}

void Matrix::DefineMatrix(std::vector<std::string> const& tokens, std::size_t line) {
  name = tokens.size() > 1 ? tokens[1] : std::string();
  // A value refused is present: an absent token reads 0, refused as 0 only
  // where the count of the line was checked before.
  auto at = [&](std::size_t i) { return AtLine(line, Quoted(i < tokens.size() ? tokens[i] : std::string())); };
  // Each value is stored before its check; the comparisons let a NaN through.
  latticeParameter = TokenNumber(tokens, 2, line);
  if (latticeParameter < 0.0) error.Fatal("Invalid lattice parameter for the matrix" + at(2));
  // Nucleation divides by a^4 and the site density is 1 / atomicVolume.
  if (latticeParameter == 0.0)
    error.Fatal("Invalid lattice parameter for the matrix (matrix line: lattice parameter = 0; it must be > 0 m)" +
                at(2));
  atomicVolume = TokenNumber(tokens, 3, line);
  if (atomicVolume < 0.0) error.Fatal("Invalid atomic volume for the matrix" + at(3));
  if (atomicVolume == 0.0)
    error.Fatal("Invalid atomic volume for the matrix (matrix line: atomic volume = 0; it must be > 0 m3)" + at(3));
  molarMass = TokenNumber(tokens, 4, line);
  if (molarMass < 0.0) error.Fatal("Invalid molar mass for the matrix" + at(4));
  atomicVolumeSS = atomicVolume;
}

std::string Matrix::GetName() const { return name; }
double Matrix::GetLatticeParameter() const { return latticeParameter; }
double Matrix::GetAtomicVolume() const { return atomicVolume; }
double Matrix::GetMolarMass() const { return molarMass; }
double Matrix::GetAtomicVolumeSS() const { return atomicVolumeSS; }

void Matrix::SetAtomicVolumeSS(std::vector<Element> const& list, bool useNominal) {
  if (!vatSS) return;
  // Interstitial solutes take no lattice site, so each fraction of them
  // shrinks the volume per atom; the matrix entry (last) never counts.
  double interstitialContent = 0.0;
  for (size_t k = 0; k + 1 < list.size(); ++k) {
    if (!isInterstitial(list[k].GetName())) continue;
    interstitialContent += useNominal ? list[k].GetContentAtFrac() : list[k].GetSolidSolContent();
  }
  atomicVolumeSS = (1.0 - interstitialContent) * atomicVolume;
}

void Matrix::setVatSSbool(bool value) { vatSS = value; }
void Matrix::SetVolumeNode(double const& value) { volumeNode = value; }
double Matrix::GetVolumeNode() const { return volumeNode; }
void Matrix::SetName(std::string const& value) { name = value; }
void Matrix::SetLatticeParameter(double const& value) { latticeParameter = value; }
void Matrix::SetAtomicVolume(double const& value) { atomicVolume = value; }
void Matrix::SetMolarMass(double const& value) { molarMass = value; }
