// Small hand-built node states for the result-writer tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "alloy/temperature.h"
#include "mechanical/mechanical.h"
#include "output/output.h"

namespace outputfixture {

// /dev/full stands for a full disk: it opens, and every write to it fails
// with ENOSPC. Some containers lack it; the cases that need it are skipped.
inline bool HasFullDisk() { return access("/dev/full", W_OK) == 0; }
inline void LinkToFullDisk(std::string const& name) { symlink("/dev/full", name.c_str()); }

// Element list Mg, Si, then the matrix entry Al, with molar masses 1, 3, 2
// and solid-solution contents 0.25, 0.25, 0.5: the weight percents are then
// exactly 12.5, 37.5 and 50.
inline std::vector<Element> ThreeEntries() {
  std::vector<Element> elements;
  elements.emplace_back(std::vector<std::string>{"element", "Mg", "1", "1", "1e-5", "1e5"}, 0);
  elements.emplace_back(std::vector<std::string>{"element", "Si", "1", "3", "1e-5", "1e5"}, 1);
  elements.emplace_back(std::vector<std::string>{"element", "Al", "98", "2", "0", "0"}, 2);
  elements[0].SetSolidSolContent(0.25);
  elements[1].SetSolidSolContent(0.25);
  elements[2].SetSolidSolContent(0.5);
  return elements;
}

// A sphere phase with the given classes; its critical radius stays 0.
inline Precipitate Phase(std::vector<Element> const& elements, std::string const& name,
                         std::vector<double> const& radius, std::vector<double> const& number) {
  Precipitate phase(elements);
  phase.SetName(name);
  phase.SetAtomicVolume(1e-29);
  phase.DefineInitialDistribution(radius, number);
  return phase;
}

// Gives a phase (chemistry Mg1) the critical radius closest to rStar that the
// thermodynamics computes, at 500 K with a surface energy of 0.1 J/m2:
// R* = 2 gamma Vat / (k T ln S), so ln S is chosen and Ks = Xss / S.
inline void SetCriticalRadius(Precipitate& phase, std::vector<Element> const& elements,
                              double rStar) {
  const double T = 500.0;
  const double gamma = 0.1;
  const double vat = 1e-29;
  phase.SetAtomicVolume(vat);
  phase.SetSurfaceEnergy(gamma);
  phase.SetThisElementChemistry("Mg", 1.0);
  const double logS = 2.0 * gamma * vat / (1.38e-23 * T * rStar);
  const double ks = elements[0].GetSolidSolContent() / std::exp(logS);
  phase.SetSolProdA(0.0);
  phase.SetSolProdB(std::log10(ks));
  phase.SetSolProdC(0.0);
  phase.SuperSaturationCalculation(elements, T);
  phase.DrivingForceCalculation(T);
  phase.RStarCalculation(T);
}

// Profile 0 s, 100 s, 200 s.
inline Temperature Profile() {
  Temperature profile;
  profile.DefineTemperature({"temperatureProfile", "0", "300", "100", "500", "200", "500"});
  return profile;
}

inline std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace outputfixture
