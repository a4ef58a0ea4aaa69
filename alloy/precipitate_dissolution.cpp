// Dissolution of the size classes that have become too small or too sparse,
// and damping of the classes just above the removal radius.
#include <cstddef>

#include "alloy/precipitate.h"

void Precipitate::Dissolution() {
  if (shapeIndex < 1 || shapeIndex > 6) {
    error.Fatal("Dissolution routine not defined for this shape");
  }

  const bool dampingBand = minDissolutionLimit < maxDissolutionLimit;
  const double bandWidth = maxDissolutionLimit - minDissolutionLimit;
  // Kept classes are packed towards the front in one pass, in their order;
  // a NaN radius or number compares false everywhere and is kept untouched.
  size_t kept = 0;
  for (size_t i = 0; i < numberOfClass; ++i) {
    const double R = radius[i];
    const double N = number[i];
    if (R < minDissolutionLimit || N < limitOfpreciInClassForDissolution) {
      continue;
    }
    double keptNumber = N;
    if (dampingBand && R < maxDissolutionLimit) {
      keptNumber = N * ((R - minDissolutionLimit) / bandWidth);
    }
    radius[kept] = R;
    number[kept] = keptNumber;
    ++kept;
  }
  radius.resize(kept);
  number.resize(kept);
  numberOfClass = kept;
}
