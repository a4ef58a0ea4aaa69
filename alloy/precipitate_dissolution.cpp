// Dissolution of the size classes that have become too small or too sparse,
// and damping of the classes just above the removal radius.
#include <cstddef>
#include <type_traits>

#include "alloy/precipitate.h"

void Precipitate::Dissolution() {
  if (shapeIndex < 1 || shapeIndex > 6) {
    error.Fatal("Dissolution routine not defined for this shape");
  }

  const bool dampingBand = minDissolutionLimit < maxDissolutionLimit;
  const double bandWidth = maxDissolutionLimit - minDissolutionLimit;
  // The populations of lin and quad cover the first classes, so the kept
  // ones among those stay first; the pass without them, that of every other
  // scheme, is kept free of their test.
  const size_t labelled = population.size();
  // A class keeps the share (R - min) / (max - min) of the number it had
  // above the band: shrinking from R0 to R in the band scales it by the
  // ratio of their shares, growing leaves it. A class of unknown history
  // comes from above the band.
  auto share = [&](double R) {
    return R < maxDissolutionLimit ? (R - minDissolutionLimit) / bandWidth : 1.0;
  };
  const bool known = radiusBeforeGrowth.size() == numberOfClass;
  size_t keptLabelled = 0;
  // Kept classes are packed towards the front in one pass, in their order;
  // a NaN radius or number compares false everywhere and is kept untouched.
  auto pack = [&](auto withPopulations) {
    size_t kept = 0;
    for (size_t i = 0; i < numberOfClass; ++i) {
      const double R = radius[i];
      const double N = number[i];
      if (R < minDissolutionLimit || N < limitOfpreciInClassForDissolution) {
        continue;
      }
      double keptNumber = N;
      if (dampingBand && R < maxDissolutionLimit) {
        const double before = known ? share(radiusBeforeGrowth[i]) : 1.0;
        const double now = share(R);
        if (now < before) keptNumber = N * (now / before);
      }
      radius[kept] = R;
      number[kept] = keptNumber;
      if constexpr (decltype(withPopulations)::value) {
        if (i < labelled) population[keptLabelled++] = population[i];
      }
      ++kept;
    }
    return kept;
  };
  const size_t kept = labelled == 0 ? pack(std::false_type{}) : pack(std::true_type{});
  radius.resize(kept);
  number.resize(kept);
  population.resize(keptLabelled);
  numberOfClass = kept;
  radiusBeforeGrowth = radius;
}
