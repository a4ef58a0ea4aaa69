/*
 * Sets up the start of a Kalinor run. Each element is initialized twice, first with the flag true
 * and then inside a first mass balance, around the setting of the solid-solution atomic volume.
 * The clock, the first time step and the reference values of the step criterion are then set from
 * the temperature profile. InitializeAtomicVolumeSS sets the volume only under time step
 * management 3, while InitializeTime refuses any choice other than 1 or 3.
 */
#include <cmath>
#include <iostream>

#include "node/kalinor.h"

void Kalinor::InitializeThermodynamicData() {
  for (Element& element : elements) element.Initialize(elements, matrix, precipitates, true);
  InitializeAtomicVolumeSS(matrix, elements, true);
  // Every entry needs every nominal fraction before the first balance, whose
  // unphysical results are fatal only while the flag is set.
  for (Element& element : elements) {
    element.SetFirstMassBalance(true);
    element.Initialize(elements, matrix, precipitates, false);
    element.SetFirstMassBalance(false);
  }
  InitializeTime(temperature, elements, precipitates);
  // Before the atomic volume moves on from the one the balances used.
  CheckInitialState();
  InitializeAtomicVolumeSS(matrix, elements, false);
}

void Kalinor::InitializeAtomicVolumeSS(Matrix& matrixToSet, std::vector<Element> const& list,
                                       bool useNominal) {
  if (timeStepManagement == 3) {
    matrixToSet.SetAtomicVolumeSS(list, useNominal);
  } else {
    // Printed whatever notVerbose says.
    std::cout << "If time step management is not 3 then VatSS=VatM" << '\n';
  }
}

void Kalinor::InitializeTime(Temperature const& profile, std::vector<Element> const& list,
                             std::vector<Precipitate>& phases) {
  if (timeStepManagement == 1) {
    time = profile.GetAndCheckInitialTime();
    if (time == 0.0) error.Fatal("Initial time must be non 0 for version 1 time step management");
    // One ten-thousandth of the initial time, so an initial time of 50 s gives a first step of
    // 0.005 s.
    timeStep = time / 10000.0;
    criterion = 1;
  } else if (timeStepManagement == 3) {
    time = profile.GetAndCheckInitialTime();
    timeStep = initialDT;
  } else {
    error.Fatal("Incorrect choice for time management");
  }

  std::size_t const first = 0;
  std::size_t const second = 1;
  // A first step larger than the gap between the profile's first two times is refused: with
  // initialDT 10 s and profile times 0 and 5 s, the run stops.
  if (initialDT > std::abs(profile.GetTimeWithIndex(second) - profile.GetTimeWithIndex(first)))
    error.Fatal("First time must be greather than initialDt to have good management of time's boundary");

  temperatureTimeIndex = 1;
  double const T0 = profile.GetTemperature(profile.GetAndCheckInitialTime());

  // Cleared so that a second call does not append to the reference values of an earlier one.
  criterionValues.clear();
  criterionTemperature = T0;
  // The reference list follows phase order under criterion 1, one R* per precipitate, and element
  // order under criterion 2.
  if (criterion == 1) {
    for (Precipitate& phase : phases) {
      phase.SuperSaturationCalculation(list, T0);
      phase.DrivingForceCalculation(T0);
      phase.RStarCalculation(T0);
      criterionValues.push_back(phase.GetRStar());
    }
  } else if (criterion == 2) {
    for (Element const& element : list) criterionValues.push_back(element.GetSolidSolContent());
  } else {
    error.Fatal("Incorrect kind of criterion");
  }
}
