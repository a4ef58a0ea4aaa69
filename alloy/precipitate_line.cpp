#include <cmath>
#include <string>
#include <vector>

#include "alloy/precipitate.h"
#include "foundation/input.h"
#include "foundation/number_text.h"

namespace {

// The shape word and its count numbers as the line gives them (as many as
// it has), for the messages that refuse a law as a whole.
std::string LawAsWritten(std::vector<std::string> const& tokens, std::size_t count) {
  std::string law = tokens[6];
  for (std::size_t k = 7; k < 7 + count && k < tokens.size(); ++k) law += " " + tokens[k];
  return law;
}

}  // namespace

std::string Precipitate::LeastAspectRatioText() const { return LeastAspectRatio() > 0.0 ? "2/3" : "0"; }

void Precipitate::RequireValidLawAtSmallestRadii(double value, std::string const& law, std::size_t line) const {
  // The law's value at radius 0 is its limit at the smallest radii, those
  // of nuclei, and the one that a phase takes while it holds no class: every
  // run meets it. Larger radii are judged as the classes reach them.
  if (value > LeastAspectRatio() && std::isfinite(value)) return;
  error.Fatal("Invalid aspect-ratio law for precipitate: " + name + " (precipitate line: " + shape +
              " gives the aspect ratio " + ExactNumber(value) + " at the smallest radii; it must be > " +
              LeastAspectRatioText() + ")" + AtLine(line, Quoted(law)));
}

void Precipitate::DefinePrecipitate(std::vector<std::string>& tokens, std::size_t line) {
  // Every access goes through these two so that a line shorter than its own
  // layout ends the run instead of reading past its end.
  auto token = [&](std::size_t k) -> std::string const& {
    if (k >= tokens.size()) {
      error.Fatal("Insufficient number of arguments for precipitate " +
                  (tokens.size() > 1 ? tokens[1] : std::string()) + AtLine(line));
    }
    return tokens[k];
  };
  auto numberAt = [&](std::size_t k) { return NumberOf("precipitate", token(k), line); };
  // The end of a message that refuses token k, read before any removal.
  auto refused = [&](std::size_t k) { return AtLine(line, Quoted(token(k))); };
  auto remove = [&](std::size_t k) { tokens.erase(tokens.begin() + static_cast<long>(k)); };

  if (token(2) == "dormant") {
    dormant = true;
    remove(2);
  }
  // A number there, inf and nan included (refused then as not finite), is
  // the optional C; anything else is the shape word.
  if (IsWholeNumber(token(6))) {
    solProdC = numberAt(6);
    remove(6);
  }

  name = token(1);
  atomicVolume = numberAt(2);
  if (atomicVolume < 0) error.Fatal("Invalid atomic volume for precipitate: " + name + refused(2));
  // The growth and the mass balance divide by it.
  if (atomicVolume == 0)
    error.Fatal("Invalid atomic volume for precipitate: " + name +
                " (precipitate line: atomic volume = 0; it must be > 0 m3)" + refused(2));
  meanSurfaceEnergy = numberAt(3);
  if (meanSurfaceEnergy < 0) error.Fatal("Invalid surface energy for precipitate: " + name + refused(3));
  solProdA = numberAt(4);
  solProdB = numberAt(5);

  // Shape numbers are consumed from position 7, so the nucleation word ends
  // up there whatever the shape.
  shape = token(6);
  if (shape == "sphere") {
    aspectRatio = 1.0;
    shapeIndex = 1;
  } else if (shape == "rod" || shape == "cylinder") {
    shapeIndex = shape == "rod" ? 2 : 3;
    aspectRatio = numberAt(7);
    // A rod too short for its caps or a disc of infinite thickness: no
    // volume, or none that the growth can take.
    if (!(aspectRatio > LeastAspectRatio()))
      error.Fatal("Invalid aspect ratio for precipitate: " + name + " (precipitate line: the aspect ratio of a " +
                  shape + " must be > " + LeastAspectRatioText() + ")" + refused(7));
    remove(7);
  } else if (shape == "cylinderFunction") {
    shapeIndex = 4;
    std::string const law = LawAsWritten(tokens, shapeCoefficients.size());
    for (std::size_t c = 0; c < shapeCoefficients.size(); ++c) {
      shapeCoefficients[c] = numberAt(7);
      remove(7);
    }
    aspectRatio = shapeCoefficients[0];
    // The first nuclei take c0 before any class has grown.
    if (!(aspectRatio > 0))
      error.Fatal("Invalid aspect-ratio law for precipitate: " + name + " (precipitate line: the first coefficient "
                  "of cylinderFunction, the aspect ratio of the first nuclei, is " + ExactNumber(aspectRatio) +
                  "; it must be > 0)" + AtLine(line, Quoted(law)));
    RequireValidLawAtSmallestRadii(AspectRatioFromCylinderFunction(0.0), law, line);
  } else if (shape == "TolmCylinder") {
    error.Fatal("TolmCylinder option valid only for debugging" + AtLine(line));
  } else if (shape == "RodFunction") {
    shapeIndex = 6;
    std::string const law = LawAsWritten(tokens, 2);
    shapeCoefficients[0] = numberAt(7);
    remove(7);
    shapeCoefficients[2] = numberAt(7);
    remove(7);
    aspectRatio = shapeCoefficients[2];
    RequireValidLawAtSmallestRadii(AspectRatioFromRodFunction(0.0), law, line);
  } else {
    error.Fatal("Undefined shape for precipitate: " + shape +
                ", should be sphere, rod, cylinder, cylinderFunction, RodFunction" + AtLine(line));
  }

  nucleationType = token(7);
  if (nucleationType == "homogeneous") {
    nucleationTypeIndex = 1;
    heteroNucleation = 1.0;
    heteroSites = 0.0;
  } else if (nucleationType == "heterogeneous") {
    nucleationTypeIndex = 2;
    heteroNucleation = numberAt(8);
    // A factor of 0 removes the nucleation barrier: a class would be added
    // at every step for as long as the solid solution is supersaturated.
    if (heteroNucleation <= 0 || heteroNucleation > 1)
      error.Fatal("Invalid heterogeneous nucleation coefficient for precipitate: " + name + refused(8));
    heteroSites = numberAt(9);
    if (heteroSites < 0)
      error.Fatal("Invalid heterogeneous nucleation sites density for precipitate: " + name + refused(9));
    remove(8);
    remove(8);
  } else {
    error.Fatal("Invalid nucleation type: " + nucleationType +
                ", should be homogeneous or heterogeneous" + AtLine(line));
  }

  std::size_t firstZero = tokens.size();
  for (std::size_t i = 8; i < tokens.size(); i += 2) {
    std::size_t found = elementCount;
    for (std::size_t e = 0; e < elementCount; ++e)
      if (elementNames[e] == tokens[i]) found = e;
    if (found == elementCount)
      error.Fatal("element " + tokens[i] + " for precipitates not found in defined elements." + AtLine(line));
    chemistry[found] = numberAt(i + 1);
    if (chemistry[found] < 0) error.Fatal("Invalid chemistry for precipitate: " + name + refused(i + 1));
    if (chemistry[found] == 0 && firstZero == tokens.size()) firstZero = i;
  }
  // A pair with 0 stands for an element that the phase does not hold, as if
  // it were left out. A phase without a solute (the matrix entry, last, is
  // none), whether zeros or the matrix alone leave it so, would leave the
  // growth without an equation. The message names the first 0, or else the
  // pairs as written, which are then all the matrix's.
  bool holdsSolute = false;
  for (std::size_t e = 0; e + 1 < elementCount; ++e) holdsSolute = holdsSolute || chemistry[e] > 0;
  if (!holdsSolute && tokens.size() > 8) {
    std::string written;
    if (firstZero < tokens.size()) {
      written = tokens[firstZero] + " " + tokens[firstZero + 1];
    } else {
      for (std::size_t i = 8; i < tokens.size(); i += 2)
        written += (i == 8 ? "" : " ") + tokens[i] + " " + tokens[i + 1];
    }
    error.Fatal("Invalid chemistry for precipitate: " + name + " (precipitate line: " + written +
                " leaves the phase without a solute; at least one element other than the matrix needs a "
                "stoichiometry > 0)" + AtLine(line));
  }

  for (std::size_t e = 0; e < elementCount; ++e) atomsPerMolecule += chemistry[e];
  // Without a positive stoichiometry the atomic fractions would be 0/0.
  if (atomsPerMolecule == 0) error.Fatal("Invalid chemistry for precipitate: " + name + AtLine(line));
  for (std::size_t e = 0; e < elementCount; ++e)
    atomicFraction[e] = chemistry[e] / atomsPerMolecule;
}
