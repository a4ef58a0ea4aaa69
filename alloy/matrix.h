// The host phase of a node: the solid solution in which precipitates form,
// with its lattice, atomic volumes, molar mass and the node's volume.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/error.h"

class Element;

class Matrix {
public:
  // Empty matrix: numbers 0, vatSS true, volumeNode 1 m3.
  Matrix();

  // Reads a `matrix` line: tokens[0] keyword (not read), [1] name,
  // [2] lattice parameter m, [3] atomic volume m3, [4] molar mass, each >= 0
  // (NumberOf with line: fatal unless the whole token is a finite number); fatal on the
  // first negative value (and on a lattice parameter or atomic volume of 0),
  // the message ended by AtLine(line, value as written); line is the
  // data-file line of tokens, 0 when none. Then atomicVolumeSS = atomicVolume.
  void DefineMatrix(std::vector<std::string> const& tokens, std::size_t line = 0);

  std::string GetName() const;
  double GetLatticeParameter() const;
  double GetAtomicVolume() const;
  double GetMolarMass() const;
  double GetAtomicVolumeSS() const;

  // atomicVolumeSS = (1 - s) atomicVolume, s the summed content of the
  // entries named "C", "N" or "H" (nominal fractions when useNominal, else
  // solid-solution contents); the last entry, the matrix entry, is skipped.
  // Does nothing while vatSS is false.
  void SetAtomicVolumeSS(std::vector<Element> const& list, bool useNominal);
  void setVatSSbool(bool value);

  void SetVolumeNode(double const& value);
  double GetVolumeNode() const;

  // Plain setters, no check; SetAtomicVolume leaves atomicVolumeSS as it is.
  void SetName(std::string const& value);
  void SetLatticeParameter(double const& value);
  void SetAtomicVolume(double const& value);
  void SetMolarMass(double const& value);

private:
  Error error;
  std::string name;          // host element, also the matrix entry's name
  double latticeParameter;   // m, >= 0
  double atomicVolume;       // m3 per atom, >= 0
  double molarMass;          // same unit as the elements' molar masses, >= 0
  double atomicVolumeSS;     // m3 per atom, solid solution
  bool vatSS;                // false with noVatSS: atomicVolumeSS stays fixed
  double volumeNode;         // m3
};
