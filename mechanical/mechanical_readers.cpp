// Readers of the mechanical keyword lines, the elastic tables, the
// solid-solution and forest laws, and the consistency check.
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "foundation/bracket.h"
#include "foundation/input.h"
#include "mechanical/mechanical.h"

namespace {

double const smallestPositive = 2.220446049250313e-16;

// Number in token i of a keyword line, named in messages by its keyword and
// its data-file line number.
double ValueOf(KeywordLine const& line, std::size_t i, std::size_t number) {
  return NumberOf(line[0], line[i], number);
}

// The data-file line of line k of a keyword's lines, 0 when numbers does not
// give it.
std::size_t NumberOfLine(std::vector<std::size_t> const& numbers, std::size_t k) {
  return k < numbers.size() ? numbers[k] : 0;
}

// A value that a later formula cannot take (a division by zero, the root of
// a negative) is refused where it is read.
void Require(Error const& error, bool inRange, std::string const& keyword,
             std::string const& range) {
  if (!inRange) error.Fatal("Incorrect value for " + keyword + " (must be " + range + ")");
}

// The range of every Poisson coefficient, matrix and precipitates alike:
// metals and their precipitates lie well inside it.
bool PoissonInRange(double nu) { return nu >= 0.0 && nu <= 0.5; }
char const* const poissonRange = "[0, 0.5]";

// Reads the (temperature, value) pairs of a young or poisson line into a
// table; the texts are the table's own messages.
struct TableTexts {
  char const* pairs;        // line without a pair
  char const* increasing;   // temperatures not strictly increasing
  char const* temperature;  // negative temperature
  char const* value;        // negative value
  char const* valueRange;   // appended to it: the range of the values
  char const* onePair;      // warning for a single pair
};

void ReadTable(Error const& error, KeywordLine const& line, std::size_t number, TableTexts const& texts,
               std::vector<double>& temperatures, std::vector<double>& values,
               std::size_t& count, bool (*valueInRange)(double), std::string const& range) {
  std::size_t const n = line.size();
  // An empty line would leave a table without a first value.
  if (n < 3 || n % 2 == 0) error.Fatal(texts.pairs);
  temperatures.clear();
  values.clear();
  for (std::size_t i = 1; i + 2 < n; i += 2) {
    if (!(ValueOf(line, i, number) < ValueOf(line, i + 2, number))) error.Fatal(texts.increasing);
  }
  for (std::size_t i = 1; i < n; i += 2) {
    temperatures.push_back(ValueOf(line, i, number));
    if (temperatures.back() < 0.0) error.Fatal(texts.temperature);
    values.push_back(ValueOf(line, i + 1, number));
    if (values.back() < 0.0) error.Fatal(std::string(texts.value) + texts.valueRange);
    Require(error, valueInRange(values.back()), line[0], range);
  }
  count = values.size();
  if (count == 1) error.Warning(texts.onePair);
}

// Value of a table at T: constant outside it, linear between its points.
double TableValue(Error const& error, std::vector<double> const& temperatures,
                  std::vector<double> const& values, double const& T, char const* failure) {
  std::size_t const n = values.size();
  if (n == 0) return 0.0;
  if (n == 1 || T < temperatures[0]) return values[0];
  if (T > temperatures[n - 1]) return values[n - 1];
  std::optional<double> const value = Interpolate(temperatures, values, T);
  if (!value) error.Fatal(failure);  // only a temperature that is not a number has no bracket
  return *value;
}

bool IsSSunit(std::string const& word) {
  return word == "MPa_Wpct" || word == "MPa_Xat" || word == "Pa_Wpct" || word == "Pa_Xat";
}

}  // namespace

void Mechanical::RequireValue(bool inRange, std::string const& keyword, std::string const& range) const {
  ::Require(error, inRange, keyword, range);
}

// ---- Crystal, dislocation and grain-size constants -------------------------

void Mechanical::DefineDislocationsConstants(KeywordLine line, std::size_t number) {
  initialDislocationDensity = ValueOf(line, 1, number);
  Require(error, initialDislocationDensity >= 0.0, line[0], "initial dislocation density >=0");
  // The dislocation-density laws divide by the square root of the density.
  bool const densityLaw = hardeningComputation && hardeningModelChosen >= 9 && hardeningModelChosen <= 16;
  Require(error, !densityLaw || initialDislocationDensity > 0.0, line[0],
          "initial dislocation density >0 for hardening models 9 to 16");
  alphaDislocation = ValueOf(line, 2, number);
  betaLineTension = ValueOf(line, 3, number);
  // The line tension beta mu b^2 of a dislocation is never 0: the strength of
  // sheared precipitates would be 0 / 0 and that of by-passed ones 0.
  if (!(betaLineTension > 0.0))
    error.Fatal("Incorrect value for dislocations (must be line-tension coefficient beta >0)" +
                AtLine(number, Quoted(line[3])));
  dislocationDensity = initialDislocationDensity;
  DislocationsConstantsLoaded = true;
}

void Mechanical::DefineGrainSize(KeywordLine line, std::size_t number) {
  grainSize = ValueOf(line, 1, number);
  Require(error, grainSize > 0.0, line[0], "grain size >0");
  nG = ValueOf(line, 2, number);
  nG_star = ValueOf(line, 3, number);
  hallPetchConstant = ValueOf(line, 4, number);
  GrainSizeLoaded = true;
}

void Mechanical::DefineCristalloConstant(KeywordLine line, std::size_t number) {
  initialYield = ValueOf(line, 1, number);
  taylorFactor = ValueOf(line, 2, number);
  burgersVector = ValueOf(line, 3, number);
  Require(error, burgersVector > 0.0, line[0], "Burgers vector >0");
  if (line[4] != "cfc")
    error.Fatal("In mechanical part 'DefineCristalloConstant' only 'cfc' structure is possible");
  indexStructure = 1;
  nameStructure = "cfc";
  if (line.size() > 5) {
    superpositionExponent = ValueOf(line, 5, number);
    Require(error, superpositionExponent > 0.0, line[0], "superposition exponent >0");
  }
  CristalloConstantLoaded = true;
}

double Mechanical::ComputeDisloContributionModel1() const {
  // Taylor law of the forest: sigma = M alpha mu b sqrt(rho).
  return taylorFactor * alphaDislocation * shearModulus * burgersVector *
         std::sqrt(dislocationDensity);
}

double Mechanical::ComputeGrainContribution() const {
  if (!GrainSizeLoaded) return 0.0;
  return hallPetchConstant * std::pow(grainSize, -0.5);
}

// ---- Solid solution ---------------------------------------------------------

void Mechanical::DefineSScontribution(std::vector<KeywordLine> lines, std::vector<Element> const& elements,
                                      std::vector<std::size_t> const& numbers) {
  for (KeywordLine const& line : lines) {
    if (line.size() != 4)
      error.Fatal("SSconstant " + (line.size() > 1 ? line[1] : std::string()) +
                  " must have three arguments.");
  }
  unsigned int count = 0;
  for (Element const& element : elements) {
    std::string const name = element.GetName();
    KeywordLine const* chosen = nullptr;
    double constant = 0.0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      KeywordLine const& line = lines[k];
      if (line[1] != name) continue;
      ++count;
      chosen = &line;  // a later line for the same element replaces an earlier one
      if (!notVerbose)
        std::cout << "Mechanical model: element " << name << " taken into account in SScontribution"
                  << '\n';
      if (!IsSSunit(line[2]))
        error.Fatal("This unit for " + name + " is not known in SScontribution: '" + line[2] +
                    "'; the units are MPa_Wpct, MPa_Xat, Pa_Wpct and Pa_Xat");
      constant = ValueOf(line, 3, NumberOfLine(numbers, k));
    }
    SSconstant.push_back(chosen ? constant : 0.0);
    SSunit.push_back(chosen ? (*chosen)[2] : std::string());
  }
  if (!notVerbose) std::cout << "The number of SS contributions is: " << count << '\n';
  SScontributionLoaded = true;
}

namespace {

// Sum over the entries of K c^exponent; K in Pa (MPa words scaled by 1e6),
// c the weight percent or the atomic fraction that the unit word names. A
// constant not above the double epsilon contributes nothing.
double SolidSolutionSum(Error const& error, std::vector<double> const& constants,
                        std::vector<std::string> const& units,
                        std::vector<Element> const& elements, double exponent) {
  double sum = 0.0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    double const k = constants[i];
    if (!(k > smallestPositive)) continue;
    std::string const& unit = units[i];
    double const wt = (unit == "MPa_Wpct" || unit == "Pa_Wpct")
                          ? elements[i].SolidSolContentWtPercent(elements)
                          : elements[i].GetSolidSolContent();
    if (unit == "MPa_Wpct" || unit == "MPa_Xat")
      sum += (1e6 * k) * std::pow(wt, exponent);
    else if (unit == "Pa_Wpct" || unit == "Pa_Xat")
      sum += k * std::pow(wt, exponent);
    else
      error.Fatal("This unit " + unit + " for SScontribution doesn't exist");
  }
  return sum;
}

}  // namespace

double Mechanical::ComputeSScontributionModel1(std::vector<Element> const& elements) const {
  return SolidSolutionSum(error, SSconstant, SSunit, elements, 0.6666666666666666);
}

double Mechanical::ComputeSScontributionModelVesk_sqrt(std::vector<Element> const& elements) const {
  return SolidSolutionSum(error, SSconstant, SSunit, elements, 0.5);
}

double Mechanical::ComputeSScontributionModelVesk(std::vector<Element> const& elements) const {
  // One constant K for the summed content: K (sum c)^(2/3).
  std::string const reference = SSunit.empty() ? std::string() : SSunit[0];
  double const referenceConstant = SSconstant.empty() ? 0.0 : SSconstant[0];
  for (std::size_t i = 1; i < elements.size(); ++i) {
    bool const same = SSunit[i] == reference ? SSconstant[i] == referenceConstant
                                             : SSunit[i].empty();
    if (!same) error.Fatal("All units and SSconstants must be the same");
  }
  double content = 0.0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!(SSconstant[i] > smallestPositive)) continue;
    if (reference == "MPa_Wpct" || reference == "Pa_Wpct")
      content += elements[i].SolidSolContentWtPercent(elements);
    else if (reference == "MPa_Xat" || reference == "Pa_Xat")
      content += elements[i].GetSolidSolContent();
    else
      error.Fatal("This unit doesn't exist for SScontribution ");
  }
  double constant = 0.0;
  if (reference == "MPa_Wpct" || reference == "MPa_Xat")
    constant = 1e6 * referenceConstant;
  else if (reference == "Pa_Wpct" || reference == "Pa_Xat")
    constant = referenceConstant;
  return constant * std::pow(content, 0.6666666666666666);
}

// ---- Consistency check ------------------------------------------------------

void Mechanical::CheckMechanicalModel() const {
  std::string const n = std::to_string(activedMicrostructuralModel);
  if (activedMicrostructuralModel < 0 || activedMicrostructuralModel > 6)
    error.Fatal("The actived mechanical model # " + n + " is not implemented");
  struct Requirement {
    bool Mechanical::*loaded;
    char const* what;
  };
  static Requirement const requirements[] = {
      {&Mechanical::SScontributionLoaded, ": SSconstant must be Loaded"},
      {&Mechanical::PrecipitateConstantsLoaded,
       ": transRadius must be Loaded: give each phase its 'precipitateConstants' line"},
      {&Mechanical::DislocationsConstantsLoaded, ": dislocations must be Loaded"},
      {&Mechanical::CristalloConstantLoaded, ": cristalloConstant must be Loaded"},
      {&Mechanical::YoungModulusLoaded, ": Young modulus must be Loaded"},
      {&Mechanical::PoissonCoeffLoaded, ": Poisson coeff must be Loaded"},
  };
  for (Requirement const& requirement : requirements) {
    if (!(this->*requirement.loaded)) error.Fatal("for Model #" + n + requirement.what);
  }
  // Models 0, 5 and 6 add the Hall-Petch term to the yield strength.
  bool const hallPetchModel = activedMicrostructuralModel == 0 ||
                              activedMicrostructuralModel == 5 || activedMicrostructuralModel == 6;
  if (hallPetchModel && !GrainSizeLoaded)
    error.Fatal("for Model #" + n + ": grainSize must be Loaded");
  // The dislocation-density laws read the loops and the by-passed
  // precipitates of the first precipitate phase.
  if (hardeningComputation && hardeningModelChosen >= 9 && hardeningModelChosen <= 16 &&
      numberOfPrecipitates == 0) {
    error.Fatal("Hardening model " + std::to_string(hardeningModelChosen) +
                " needs a precipitate phase with its 'precipitateConstants'");
  }
}

// ---- Young modulus and Poisson coefficient tables --------------------------

void Mechanical::DefineYoungModulus(KeywordLine line, std::size_t number) {
  static TableTexts const texts = {
      "You must have for each temperature a young modulus (pair arguments)",
      "Temperature value for Young modulus definition must be increasing",
      "Invalid temperature for temperature-YoungModulus history (<0)",
      "Invalid YoungModulus for temperature-YoungModulus history (<0)",
      "",
      "If you have only one couple temperature-Young modulus, Young modulus is independant of "
      "temperature"};
  ReadTable(error, line, number, texts, youngTemperature, youngModulus, numberOfYoungValues,
            [](double E) { return E > 0.0; }, "Young modulus >0");
  young = youngModulus[0];
  YoungModulusLoaded = true;
}

void Mechanical::DefinePoissonCoeff(KeywordLine line, std::size_t number) {
  static TableTexts const texts = {
      "You must have for each temperature a Poisson coeff (pair arguments)",
      "Temperature value for Poisson coeff definition must be increasing",
      "Invalid temperature for temperature-PoissonCoeff history (<0)",
      "Invalid PoissonCoeff for temperature-PoissonCoeff history (<0)",
      ": a Poisson coefficient lies in [0, 0.5]",
      "If you have only one couple temperature-Poisson coeff, Poisson coeff is independant of "
      "temperature"};
  ReadTable(error, line, number, texts, poissonTemperature, poissonCoeff, numberOfPoissonValues,
            PoissonInRange, std::string("Poisson coefficient in ") + poissonRange);
  poisson = poissonCoeff[0];
  PoissonCoeffLoaded = true;
}

double Mechanical::GetYoung() const {
  return TableValue(error, youngTemperature, youngModulus, temperature, "Bad interpolation in GetYoung");
}

double Mechanical::GetPoisson() const {
  return TableValue(error, poissonTemperature, poissonCoeff, temperature,
                    "Bad interpolation in GetPoisson");
}

// ---- Precipitate constants --------------------------------------------------

double Mechanical::EshelbySphere(double const& nu) { return (7.0 - 5.0 * nu) / (15.0 - 15.0 * nu); }

double Mechanical::EshelbyRod(double const& r, double const& nu) {
  // Prolate spheroid of semi-axis ratio a = r / 2 (a > 1).
  double const a = r / 2.0;
  double const a2 = a * a;
  double const P = std::acosh(a) * (a2 * a * (1.0 + nu) + a * (2.0 - nu));
  double const Q = std::sqrt(a2 - 1.0) * (a2 * a2 * (1.0 - nu) + a2 * (nu - 4.0));
  double const R = (2.0 - 2.0 * nu) * std::pow(a2 - 1.0, 2.5);
  return (P + Q) / R;
}

void Mechanical::DefinePrecipitateConstants(std::vector<KeywordLine> lines,
                                            std::vector<Precipitate> const& precipitates,
                                            std::vector<std::size_t> const& numbers) {
  std::string const keyword = "precipitateConstants";
  numberOfPrecipitates = precipitates.size();
  if (!CristalloConstantLoaded || !YoungModulusLoaded || !PoissonCoeffLoaded)
    error.Fatal("'CristalloConstant, YoungModulusLoaded, PoissonCoeffLoaded' must be loaded before "
                "'PrecipitateConstants' (because of taylor's fator using here): 'precipitateConstants' needs the "
                "'cristalloConstant', 'young' and 'poisson' lines");
  for (Precipitate const& precipitate : precipitates) {
    if (precipitate.GetShapeIndex() != 2 && hardeningModelChosen >= 9 && hardeningModelChosen <= 16)
      error.Fatal("Only rods now if physical hardening is chosen");
  }
  for (KeywordLine const& line : lines) {
    if (line.size() == 10) continue;
    if (line.size() < 2) error.Fatal("precipitateConstants must have 9 arguments.");
    error.Fatal("precipitateConstants # " + line[1] + " must have 9 arguments.");
  }
  // The index in lines of each phase's line.
  std::vector<std::size_t> lineOf;
  for (Precipitate const& precipitate : precipitates) {
    std::string const name = precipitate.GetName();
    std::size_t found = lines.size();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k][1] != name) continue;
      if (found < lines.size()) error.Fatal("Precipitate " + name + " defined twice in 'precipitateConstants'");
      found = k;
    }
    if (found == lines.size()) error.Fatal("Precipitate " + name + " not defined in 'precipitateConstants'");
    lineOf.push_back(found);
  }

  std::vector<std::vector<double>*> const results = {
      &sigmaPreciI, &dsigmaPreciI, &sigmaPreciIsh, &sigmaPreciIbp,
      &fv_bp, &dfv_bp, &meanR_bp, &dmeanR_bp, &meanT_bp, &dmeanT_bp, &meanL_bp, &dmeanL_bp,
      &N_bp, &dN_bp, &distanceBetweenPPT, &ddistanceBetweenPPT,
      &distanceBetweenPPT_sh, &ddistanceBetweenPPT_sh, &distanceBetweenPPT_bp,
      &ddistanceBetweenPPT_bp, &distanceBetweenPPT_mean, &ddistanceBetweenPPT_mean};
  for (std::size_t i = 0; i < precipitates.size(); ++i) {
    Precipitate const& precipitate = precipitates[i];
    KeywordLine const& line = lines[lineOf[i]];
    std::size_t const number = NumberOfLine(numbers, lineOf[i]);
    for (std::vector<double>* result : results) result->push_back(0.0);
    if (!notVerbose)
      std::cout << "Mechanical model: precipitate " << precipitate.GetName()
                << " taken into account in 'precipitateConstants'" << '\n';

    transitionRadius.push_back(ValueOf(line, 2, number));
    Require(error, transitionRadius.back() > 0.0, keyword, "transition radius >0");
    std::string const& path = line[3];
    if (path == "regularPath" || path == "regular")
      precipitatePath.push_back(1);
    else if (path == "triangularPath" || path == "triangular")
      precipitatePath.push_back(2);
    else
      error.Fatal("This precipitate path is not defined in 'DefinePrecipitateConstants': '" + path +
                  "' in the 'precipitateConstants' line of " + precipitate.GetName() +
                  "; the paths are regularPath (or regular) and triangularPath (or triangular)");
    double const youngP = ValueOf(line, 4, number);
    Require(error, youngP > 0.0, keyword, "precipitate Young modulus >0");
    double const poissonP = ValueOf(line, 5, number);
    Require(error, PoissonInRange(poissonP), keyword,
            std::string("precipitate Poisson coefficient in ") + poissonRange);
    youngPrecipitate.push_back(youngP);
    poissonPrecipitate.push_back(poissonP);
    double const muP = youngP / (2.0 * (1.0 + poissonP));
    shearModulusPrecipitate.push_back(muP);
    initialNPPT.push_back(ValueOf(line, 6, number));
    nPPT_star.push_back(ValueOf(line, 7, number));
    precipitateLoopFactor.push_back(ValueOf(line, 8, number));
    shearConstantStrength.push_back(ValueOf(line, 9, number));

    n_ppt = initialNPPT[0];
    shearModulus = young / (2.0 * (1.0 + poisson));

    // Eshelby factor of the shape; the rods carry the factor sqrt(3) in A.
    double omega = 0.0;
    double A = 1.7320508075688772;
    int const shape = precipitate.GetShapeIndex();
    if (shape == 1) {
      omega = EshelbySphere(poisson);
      A = 1.0;
    } else if (shape == 2 || shape == 6 || shape == 4) {
      double const r = shape == 6
                           ? precipitate.AspectRatioFromRodFunction(precipitate.MeanRadius())
                           : precipitate.GetAspectRatio();
      // The rod formula has no value at or below an aspect ratio of 2.
      Require(error, r > 2.0, keyword,
              "aspect ratio >2 for the rod precipitate " + precipitate.GetName());
      omega = EshelbyRod(r, poisson);
    } else {
      error.Fatal("'omegaEshelby' is just implemented for rods and sphere");
    }
    omegaEshelby.push_back(omega);
    // Back stress constant of the loops: M A mu omega mu_p b / (mu_p - omega (mu_p - mu)).
    eshelbyStressConstant.push_back(taylorFactor * A * shearModulus * omega * muP * burgersVector /
                                    (muP - omega * (muP - shearModulus)));
  }
  PrecipitateConstantsLoaded = true;
}

// ---- Hardening parameters ---------------------------------------------------

namespace {

// One parameter position: a value member, or a switch set by a zero (models
// 13 to 15), or a switch equal to (value != 0) (model 16).
// A storage, recovery or rate coefficient (named) must be >= 0: below 0 the
// law stores without bound or loses more than it holds, and the integration
// cannot follow it. A modulus may be negative, a softening.
struct ParameterSlot {
  double Mechanical::*value;
  bool Mechanical::*setIfZero;
  bool Mechanical::*nonZero;
  char const* coefficient = nullptr;
};

struct ParameterRow {
  int firstModel;
  int lastModel;
  char const* name;  // model(s) in the count message
  std::vector<ParameterSlot> slots;
};

}  // namespace

void Mechanical::DefineCoefficientsForHardeningModel(KeywordLine line, std::size_t number) {
  using M = Mechanical;
  auto V = [](double M::*member) { return ParameterSlot{member, nullptr, nullptr}; };
  auto C = [](double M::*member, char const* name) {
    return ParameterSlot{member, nullptr, nullptr, name};
  };
  auto Zero = [](bool M::*member) { return ParameterSlot{nullptr, member, nullptr}; };
  auto NonZero = [](bool M::*member) { return ParameterSlot{nullptr, nullptr, member}; };
  // The coefficients that must be >= 0, named as in the messages.
  ParameterSlot const bV = C(&M::voceRate, "the Voce rate bV");
  ParameterSlot const gamma = C(&M::afRecovery, "the recovery gamma");
  ParameterSlot const gamma0 = C(&M::afRecoveryInitial, "the recovery gamma0");
  ParameterSlot const gammaInf = C(&M::afRecoveryFinal, "the recovery gamma_inf");
  ParameterSlot const kGamma = C(&M::afRecoveryDecay, "the decay k_gamma");
  ParameterSlot const k1 = C(&M::k1, "the storage k1");
  ParameterSlot const k2 = C(&M::k2, "the recovery k2");
  ParameterSlot const k2M = C(&M::k2Matrix, "the recovery k2M");
  ParameterSlot const k2P = C(&M::k2PPT, "the recovery k2P");
  ParameterSlot const cS = C(&M::grainStorageCoefficient, "the grain-boundary storage cS");
  ParameterSlot const cL = C(&M::grainLoopCoefficient, "the grain-boundary loop coefficient cL");
  std::vector<ParameterRow> const rows = {
      {1, 1, "1", {V(&M::linearIsotropicModulus)}},
      {2, 2, "2", {V(&M::linearKinematicModulus)}},
      {3, 3, "3", {V(&M::linearIsotropicModulus), V(&M::linearKinematicModulus)}},
      {4, 4, "4", {V(&M::voceSaturation), bV}},
      {5, 5, "5", {V(&M::afKinematicModulus), gamma}},
      {6, 6, "6", {V(&M::afKinematicModulus), gamma0, gammaInf, kGamma}},
      {7, 7, "7", {V(&M::afKinematicModulus), gamma, V(&M::voceSaturation), bV}},
      {8, 8, "8", {V(&M::afKinematicModulus), gamma0, gammaInf, kGamma, V(&M::voceSaturation), bV}},
      {9, 10, "9 or 10", {k1, k2}},
      {11, 12, "11 or 12", {k1, k2, cS, cL}},
      {13, 14, "13 or 14", {k1, k2M, k2P, Zero(&M::k2Constant), Zero(&M::noDisloPPT)}},
      {15, 15, "15", {k1, k2M, k2P, Zero(&M::k2Constant), cS, cL, Zero(&M::noDisloPPT)}},
      {16, 16, "16",
       {k1, k2M, k2P, cS, cL, NonZero(&M::distance_SS), NonZero(&M::SSreversibility),
        NonZero(&M::grainReversibility), NonZero(&M::precipitateReversibility)}},
  };
  ParameterRow const* row = nullptr;
  for (ParameterRow const& candidate : rows) {
    if (hardeningModelChosen >= candidate.firstModel && hardeningModelChosen <= candidate.lastModel)
      row = &candidate;
  }
  if (!row)
    error.Fatal("This 'hardeningModelChosen' is not implemented in "
                "'DefineCoefficientsForHardeningModel'" + HardeningModelAdvice());
  if (line.size() - 1 != row->slots.size())
    error.Fatal(std::string("For hardening model ") + row->name +
                ", the number of parameters for 'parametersForHardening' must be " +
                std::to_string(row->slots.size()));
  for (std::size_t k = 0; k < row->slots.size(); ++k) {
    double const value = ValueOf(line, k + 1, number);
    ParameterSlot const& slot = row->slots[k];
    if (slot.coefficient && value < 0.0) {
      RequireValue(false, line[0],
                   std::string(slot.coefficient) + " >=0, parameter " + std::to_string(k + 1) +
                       " of hardening model " + std::to_string(hardeningModelChosen) + ", is " + line[k + 1]);
    }
    if (slot.value) this->*slot.value = value;
    if (slot.setIfZero && value == 0.0) this->*slot.setIfZero = true;
    if (slot.nonZero) this->*slot.nonZero = value != 0.0;
  }
  // A reversibility factor 1 - a exp(-u) has no defined amplitude a.
  if (hardeningModelChosen == 16) {
    std::pair<bool, char const*> const switches[] = {{SSreversibility, "SSreversibility"},
                                                     {grainReversibility, "grainReversibility"},
                                                     {precipitateReversibility, "precipitateReversibility"}};
    for (auto const& [on, name] : switches) {
      if (on) {
        error.Fatal(std::string("For hardening model 16, '") + name +
                    "' must be 0: the amplitude of its reversibility factor is not defined");
      }
    }
  }
}
