#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "foundation/checks.h"

namespace {

constexpr double kBoltzmann = 1.38e-23;  // J/K
constexpr double kPi = 3.14159265358979323846;

// The kinetics treat the shapes in three families; 0 for a code that has none.
enum Family { kNoFamily = 0, kSphere, kRod, kCylinder };

Family FamilyOf(int shapeIndex) {
  switch (shapeIndex) {
    case 1: return kSphere;
    case 2:
    case 6: return kRod;
    case 3:
    case 4: return kCylinder;
    default: return kNoFamily;
  }
}

// Ks(T) with log10 Ks = B - A/T + C/T^2, T in K.
double SolubilityProduct(double A, double B, double C, double T) {
  return std::exp(std::log(10.0) * (C / T / T + B - A / T));
}

}  // namespace

double Precipitate::SolubilityRatio(std::vector<Element> const& list, double T) const {
  double const Ks = SolubilityProduct(solProdA, solProdB, solProdC, T);
  // x^0 is 1, also for x = 0: an element that is not in the phase never zeroes the product.
  double product = 1.0;
  for (std::size_t i = 0; i < elementCount; ++i)
    product *= PowerOf(list[i].GetSolidSolContent(), chemistry[i]);
  return product / Ks;
}

double Precipitate::AtomsPerFormulaUnit() const {
  double n = 0;
  for (std::size_t i = 0; i < elementCount; ++i) n += chemistry[i];
  return n;
}

double Precipitate::DrivingForceOf(double logS, double T, double n) const {
  // dGv = -kT ln(S) per formula unit, spread over its n atoms of volume Vat.
  return -(kBoltzmann * T) * logS / (atomicVolume * n);
}

double Precipitate::RStarOf(double dGv) const {
  double const gamma = surfaceEnergy;
  double const AR = aspectRatio;
  switch (FamilyOf(shapeIndex)) {
    case kSphere:
      return -2.0 * gamma / dGv;
    case kRod:
      return -4.0 * gamma * AR / (3.0 * dGv * (AR - 2.0 / 3.0));
    case kCylinder:
      return -2.0 * gamma * (2.0 + AR) / (3.0 * dGv);
    case kNoFamily:
      break;
  }
  if (shapeIndex == 5) error.Fatal("TolmCylinder option valid only for debugging");
  error.Fatal("This shape is not implemented in Rstar calculation");
}

void Precipitate::SuperSaturationCalculation(std::vector<Element> const& list, double const& T) {
  solubilityFraction = SolubilityRatio(list, T);
  logSuperSaturation = std::log(solubilityFraction);
}

void Precipitate::DrivingForceCalculation(double const& T) {
  atomsPerMolecule = AtomsPerFormulaUnit();
  drivingForce = DrivingForceOf(logSuperSaturation, T, atomsPerMolecule);
}

void Precipitate::RStarCalculation(double const& /*T*/) { rStar = RStarOf(drivingForce); }

double Precipitate::RStarAt(std::vector<Element> const& list, double T) const {
  return RStarOf(DrivingForceOf(std::log(SolubilityRatio(list, T)), T, AtomsPerFormulaUnit()));
}

double Precipitate::SolProdGibbsThomsonCalculation(double const& T, double const& R) const {
  if (R == 0) return 0;
  return GibbsThomsonAt(T).At(R);
}

Precipitate::GibbsThomson Precipitate::GibbsThomsonAt(double T) const {
  double const Ks = SolubilityProduct(solProdA, solProdB, solProdC, T);
  double const kT = kBoltzmann * T;
  double const gamma = surfaceEnergy;
  double const AR = aspectRatio;
  double const n = atomsPerMolecule;
  // Exponents, with R the class radius: sphere 2 gamma Vat n / (R kT), rod
  // 4 AR gamma Vat n / ((3 AR - 2) R kT), cylinder 2 gamma Vat n (2 + AR) /
  // (3 R kT).
  switch (FamilyOf(shapeIndex)) {
    case kSphere:
      return {Ks, 2.0 * gamma * atomicVolume * n, 1.0, kT};
    case kRod:
      return {Ks, 4.0 * AR * gamma * atomicVolume * n, 3.0 * AR - 2.0, kT};
    case kCylinder:
      return {Ks, 2.0 * gamma * atomicVolume * n * (2.0 + AR), 3.0, kT};
    case kNoFamily:
      break;
  }
  if (shapeIndex == 5) error.Fatal("TolmCylinder option valid only for debugging");
  error.Fatal("This shape is not implemented in nucleation");
}

namespace {

// Whether classes with these smallest radius and number density and this
// sum of R^3 N are all in range: every R > 0, every N >= 0, all finite. The
// minima may miss a NaN, but a class that is not finite makes its R^3 N,
// and so the sum, not finite.
bool InRange(double smallestRadius, double smallestNumber, double sumCubedRadiusNumber) {
  return smallestRadius > 0.0 && smallestNumber >= 0.0 && std::isfinite(sumCubedRadiusNumber);
}

// One pass over the classes for the checks: sum R^3 N, and with
// numberSums sum N and sum N R, each added in class order as the plain
// loops add them, so that the sums are theirs bit for bit; and whether the
// classes are in range.
template <bool numberSums>
Precipitate::ClassSums ScanClasses(double const* radius, double const* number, std::size_t count) {
  double const infinity = std::numeric_limits<double>::infinity();
  Precipitate::ClassSums sums;
  double smallestRadius = infinity;
  double smallestNumber = infinity;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Two classes at a time, so that the minima cost one instruction per pair;
  // the terms are added one after the other in the first lanes.
  if constexpr (kInvariantChecks) {
    __m128d radii = _mm_set1_pd(infinity);
    __m128d numbers = _mm_set1_pd(infinity);
    __m128d sumN = _mm_setzero_pd();
    __m128d sumNR = _mm_setzero_pd();
    __m128d sumR3N = _mm_setzero_pd();
    for (; i + 1 < count; i += 2) {
      __m128d const r = _mm_loadu_pd(&radius[i]);
      __m128d const n = _mm_loadu_pd(&number[i]);
      if constexpr (numberSums) {
        __m128d const nr = _mm_mul_pd(n, r);
        sumN = _mm_add_sd(sumN, n);
        sumN = _mm_add_sd(sumN, _mm_unpackhi_pd(n, n));
        sumNR = _mm_add_sd(sumNR, nr);
        sumNR = _mm_add_sd(sumNR, _mm_unpackhi_pd(nr, nr));
      }
      __m128d const r3n = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(r, r), r), n);
      sumR3N = _mm_add_sd(sumR3N, r3n);
      sumR3N = _mm_add_sd(sumR3N, _mm_unpackhi_pd(r3n, r3n));
      radii = _mm_min_pd(radii, r);
      numbers = _mm_min_pd(numbers, n);
    }
    sums.number = _mm_cvtsd_f64(sumN);
    sums.numberRadius = _mm_cvtsd_f64(sumNR);
    sums.cubedRadiusNumber = _mm_cvtsd_f64(sumR3N);
    smallestRadius = std::min(_mm_cvtsd_f64(radii), _mm_cvtsd_f64(_mm_unpackhi_pd(radii, radii)));
    smallestNumber = std::min(_mm_cvtsd_f64(numbers), _mm_cvtsd_f64(_mm_unpackhi_pd(numbers, numbers)));
  }
#endif
  for (; i < count; ++i) {
    double const r = radius[i];
    double const n = number[i];
    if constexpr (numberSums) {
      sums.number += n;
      sums.numberRadius += n * r;
    }
    sums.cubedRadiusNumber += r * r * r * n;
    if constexpr (kInvariantChecks) {
      smallestRadius = std::min(r, smallestRadius);
      smallestNumber = std::min(n, smallestNumber);
    }
  }
  sums.inRange = InRange(smallestRadius, smallestNumber, sums.cubedRadiusNumber);
  return sums;
}

}  // namespace

double Precipitate::VolumeFraction() const {
  if (shapeIndex == 5 && numberOfClass > 0) {
    error.Fatal("Shape=5 i.e. variable aspect ratio to be implemented");
  }
  double sum = 0;
  for (std::size_t i = 0; i < numberOfClass; ++i) sum += radius[i] * radius[i] * radius[i] * number[i];
  return sum * VolumeShapeFactor();
}

double Precipitate::VolumeFraction(bool& classesInRange) const {
  if (shapeIndex == 5 && numberOfClass > 0) {
    error.Fatal("Shape=5 i.e. variable aspect ratio to be implemented");
  }
  ClassSums const sums = ScanClasses<false>(radius.data(), number.data(), numberOfClass);
  classesInRange = sums.inRange;
  return sums.cubedRadiusNumber * VolumeShapeFactor();
}

Precipitate::ClassSums Precipitate::SumOverClasses() const {
  return ScanClasses<true>(radius.data(), number.data(), numberOfClass);
}

double Precipitate::VolumeFractionOf(ClassSums const& sums) const {
  if (shapeIndex == 5 && numberOfClass > 0) {
    error.Fatal("Shape=5 i.e. variable aspect ratio to be implemented");
  }
  return sums.cubedRadiusNumber * VolumeShapeFactor();
}

double Precipitate::VolumeShapeFactor() const {
  switch (FamilyOf(shapeIndex)) {
    case kSphere:
      return 4.0 * kPi / 3.0;
    case kRod:
      // Cylinder of radius R with hemispherical ends, total length AR R.
      return kPi * (aspectRatio - 2.0 / 3.0);
    case kCylinder:
      // Disc of radius R and thickness 2R / AR.
      return 2.0 * kPi / aspectRatio;
    case kNoFamily:
      break;
  }
  if (shapeIndex == 5) error.Fatal("TolmCylinder option valid only for debugging");
  error.Fatal("This shape is not implemented in VolumeFraction");
}

std::string Precipitate::NonFiniteQuantity(double& value) const {
  return NonFiniteQuantity(SumOverClasses(), value);
}

std::string Precipitate::NonFiniteQuantity(ClassSums const& sums, double& value) const {
  value = rStar;
  if (!std::isfinite(rStar)) return "critical radius";
  // Any class that is not finite makes one of the sums not finite, so the
  // classes are searched only then.
  double const sumN = sums.number;
  double const sumNR = sums.numberRadius;
  double const sumR3N = sums.cubedRadiusNumber;
  if (!std::isfinite(sumN) || !std::isfinite(sumNR) || !std::isfinite(sumR3N)) {
    for (std::size_t i = 0; i < numberOfClass; ++i) {
      value = radius[i];
      if (!std::isfinite(value)) return "radius of class " + std::to_string(i);
      value = number[i];
      if (!std::isfinite(value)) return "number density of class " + std::to_string(i);
    }
    value = sumN;
    if (!std::isfinite(value)) return "number of precipitates";
  }
  value = sumR3N * VolumeShapeFactor();
  if (!std::isfinite(value)) return "volume fraction";
  value = sumN == 0 ? 0.0 : sumNR / sumN;
  if (!std::isfinite(value)) return "mean radius";
  return std::string();
}

std::string Precipitate::UnphysicalQuantity(double fraction, double& value, std::string& violation) const {
  for (std::size_t i = 0; i < numberOfClass; ++i) {
    value = radius[i];
    if (!(value > 0.0) || !std::isfinite(value)) {
      violation = std::isfinite(value) ? "is not positive" : "is not finite";
      return "radius of class " + std::to_string(i) + " of " + name;
    }
    value = number[i];
    if (!(value >= 0.0) || !std::isfinite(value)) {
      violation = std::isfinite(value) ? "is negative" : "is not finite";
      return "number density of class " + std::to_string(i) + " of " + name;
    }
  }
  value = fraction;
  if (!std::isfinite(value)) {
    violation = "is not finite";
    return "volume fraction of " + name;
  }
  if (value < 0.0 || value > 1.0) {
    violation = "out of [0, 1]";
    return "volume fraction of " + name;
  }
  return std::string();
}

double Precipitate::MeanRadius() const {
  double sumN = 0;
  return MeanRadius(sumN);
}

double Precipitate::MeanRadius(double& totalNumber) const {
  double sumN = 0;
  double sumNR = 0;
  for (std::size_t i = 0; i < numberOfClass; ++i) {
    sumN += number[i];
    sumNR += number[i] * radius[i];
  }
  totalNumber = sumN;
  if (sumN == 0) return 0;
  return sumNR / sumN;
}

double Precipitate::AspectRatioFromCylinderFunction(double const& r) const {
  std::array<double, 7> const& c = shapeCoefficients;
  if (r < c[5]) return c[0];
  if (r < c[6]) return 2.0 * c[1] * r + c[2];
  return 2.0 * c[3] * r + c[4];
}

double Precipitate::AspectRatioFromRodFunction(double const& r) const {
  return shapeCoefficients[2] / (1.0 - shapeCoefficients[0] * r);
}
