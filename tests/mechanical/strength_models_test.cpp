// The strength models called directly: rates over repeated evaluations,
// zero-length steps, phases whose classes are absent or empty, the refusals
// of shapes, paths and of values outside a formula's domain, and the
// constants the models derive.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"
#include "mechanical/mechanical_test_access.h"
#include "support/test_support.h"

namespace {

using testsupport::ExpectFatal;
using Access = MechanicalTestAccess;

std::vector<std::string> Words(std::string const& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Sc in solution (0.5 wt% of a Sc-Al list), then the matrix entry.
std::vector<Element> Elements() {
  std::vector<Element> elements;
  elements.emplace_back(std::vector<std::string>{"element", "Sc", "0.5", "44.96", "5.31e-4", "173000"}, 0);
  elements.emplace_back(std::vector<std::string>{"element", "Al", "99.5", "26.98", "0", "0"}, 1);
  elements[0].SetSolidSolContent(0.003);
  elements[1].SetSolidSolContent(0.997);
  return elements;
}

Precipitate Phase(std::vector<Element> const& elements, std::string const& name,
                  std::string const& shape) {
  Precipitate phase(elements);
  std::vector<std::string> tokens = {"precipitate", name, "1.7268e-29", "0.12", "3326", "0.947"};
  std::vector<std::string> const shapeTokens = Words(shape);
  tokens.insert(tokens.end(), shapeTokens.begin(), shapeTokens.end());
  for (char const* word : {"homogeneous", "Sc", "1", "Al", "3"}) tokens.push_back(word);
  phase.DefinePrecipitate(tokens);
  return phase;
}

// Matrix E = 70 GPa, nu = 0.3, M = 3.06, b = 2.86e-10 m, rho = 1e12,
// alpha = 0.3, beta = 0.5, sigma0 = 10 MPa, d = 100 um with 4e4 Pa m^0.5;
// transition radius 2 nm for every phase.
Mechanical Model(int model, std::vector<Element> const& elements,
                 std::vector<Precipitate> const& phases, std::string const& path = "triangularPath",
                 std::string const& shearConstant = "0") {
  Mechanical m;
  m.SetModel(model);
  m.SetVerboseMode(true);
  m.DefineSScontribution({{"SSconstant", "Sc", "MPa_Wpct", "20"}}, elements);
  m.DefineGrainSize({"grainSize", "1e-4", "0", "10", "4e4"});
  // Two pairs each: a single pair logs a warning, which the fatal paths
  // below would see in the log.
  m.DefineYoungModulus({"young", "300", "7e10", "900", "7e10"});
  m.DefinePoissonCoeff({"poisson", "300", "0.3", "900", "0.3"});
  m.DefineDislocationsConstants({"dislocations", "1e12", "0.3", "0.5"});
  m.DefineCristalloConstant({"cristalloConstant", "1e7", "3.06", "2.86e-10", "cfc"});
  std::vector<KeywordLine> lines;
  for (Precipitate const& phase : phases)
    lines.push_back({"precipitateConstants", phase.GetName(), "2e-9", path, "2e11", "0.25", "0", "10", "1",
                     shearConstant});
  m.DefinePrecipitateConstants(lines, phases);
  m.SetTemperature(300.0);
  return m;
}

using Evaluation = void (Mechanical::*)(Matrix const&, std::vector<Element> const&,
                                        std::vector<Precipitate> const&, double, double);

struct ModelCase {
  int model;
  Evaluation evaluate;
  char const* shape;
};

// Each model on a phase of a shape it accepts.
ModelCase const allModels[] = {
    {0, &Mechanical::ModelVesk, "cylinderFunction 10 0 0 0 0 1 1"},
    {1, &Mechanical::ModelOne, "rod 10"},
    {2, &Mechanical::ModelTwo, "rod 10"},
    {3, &Mechanical::ModelThree, "rod 10"},
    {4, &Mechanical::ModelFour, "rod 10"},
    {5, &Mechanical::ModelTolm, "cylinderFunction 10 0 0 0 0 1 1"},
    {6, &Mechanical::ModelVeskSphere, "sphere"},
};

std::vector<double> Rates(Mechanical& m) {
  std::vector<double> rates = {m.GetDsigmaDislo(), m.GetDsigmaSS(), m.GetDsigmaPreci(),
                               m.GetDsigmaFlowMicro(), m.GetDsigmaPreciI(0), Access::dsigmaGrain(m)};
  for (std::vector<double>* vector : Access::bypassedRates(m)) rates.push_back((*vector)[0]);
  return rates;
}

TEST(StrengthModels, RatesAreTheChangeOverTheStepAndVanishOnAnUnchangedMicrostructure) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  for (ModelCase const& c : allModels) {
    SCOPED_TRACE(c.model);
    std::vector<Precipitate> phases = {Phase(elements, "P", c.shape)};
    // One sheared and one by-passed class.
    phases[0].DefineInitialDistribution({1e-9, 3e-9}, {1e22, 1e21});
    Mechanical m = Model(c.model, elements, phases);

    // The first evaluation takes its rates against the zeros of construction.
    (m.*c.evaluate)(matrix, elements, phases, 0.0, 2.0);
    EXPECT_GT(m.GetSigmaPreci(), 0.0);
    EXPECT_DOUBLE_EQ(m.GetDsigmaFlowMicro(), m.GetsigmaFlowMicro() / 2.0);
    EXPECT_DOUBLE_EQ(m.GetDsigmaPreci(), m.GetSigmaPreci() / 2.0);
    EXPECT_DOUBLE_EQ(m.GetDsigmaPreciI(0), m.GetSigmaPreciI(0) / 2.0);
    EXPECT_DOUBLE_EQ(m.GetDsigmaDislo(), m.GetSigmaDislo() / 2.0);
    EXPECT_DOUBLE_EQ(m.GetDsigmaSS(), m.GetSigmaSS() / 2.0);
    double const flow = m.GetsigmaFlowMicro();

    // The same microstructure again: nothing changes, every rate is 0.
    (m.*c.evaluate)(matrix, elements, phases, 2.0, 3.0);
    EXPECT_EQ(m.GetsigmaFlowMicro(), flow);
    for (double rate : Rates(m)) EXPECT_EQ(rate, 0.0);

    // A step of length 0 has rates 0 and the same strength.
    phases[0].DefineInitialDistribution({1.5e-9, 3e-9}, {1e22, 2e21});
    Mechanical once = m;
    (once.*c.evaluate)(matrix, elements, phases, 5.0, 1.0);
    (m.*c.evaluate)(matrix, elements, phases, 5.0, 0.0);
    EXPECT_EQ(m.GetsigmaFlowMicro(), once.GetsigmaFlowMicro());
    EXPECT_NE(m.GetsigmaFlowMicro(), flow);
    for (double rate : Rates(m)) EXPECT_EQ(rate, 0.0);
  }
}

// sigma0 + sigmaG + sigmaSS + sigmaD, with sigmaG added by models 0, 5, 6.
double YieldWithoutPrecipitates(Mechanical const& m, int model) {
  double const grain = (model == 0 || model == 5 || model == 6) ? m.GetSigmaGrain() : 0.0;
  return 1e7 + grain + m.GetSigmaSS() + m.GetSigmaDislo();
}

TEST(StrengthModels, PhasesWithoutClassesOrWithEmptyClassesAddNothing) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  for (ModelCase const& c : allModels) {
    SCOPED_TRACE(c.model);
    std::vector<Precipitate> phases = {Phase(elements, "P", c.shape)};
    Mechanical m = Model(c.model, elements, phases);
    for (std::vector<double> const& number : {std::vector<double>{}, std::vector<double>{0.0, 0.0}}) {
      std::vector<double> const radius = number.empty() ? std::vector<double>{} : std::vector<double>{1e-9, 3e-9};
      phases[0].DefineInitialDistribution(radius, number);
      (m.*c.evaluate)(matrix, elements, phases, 0.0, 1.0);
      EXPECT_EQ(m.GetSigmaPreci(), 0.0);
      EXPECT_EQ(m.GetSigmaPreciI(0), 0.0);
      EXPECT_EQ(m.GetSigmaPreciIsh(0), 0.0);
      EXPECT_EQ(m.GetSigmaPreciIbp(0), 0.0);
      // Rounding of the order of the sums only.
      EXPECT_NEAR(m.GetsigmaFlowMicro(), YieldWithoutPrecipitates(m, c.model), 1e-8);
      for (double rate : Rates(m)) EXPECT_TRUE(std::isfinite(rate));
    }
  }
  // Model 1 without number on either side: no spacing at all.
  std::vector<Precipitate> rods = {Phase(elements, "P", "rod 10")};
  Mechanical m = Model(1, elements, rods);
  rods[0].DefineInitialDistribution({1e-9, 3e-9}, {0.0, 0.0});
  m.ModelOne(matrix, elements, rods, 0.0, 1.0);
  EXPECT_EQ(Access::distanceBetweenPPT(m)[0], 1e300);
  EXPECT_EQ(Access::distanceBetweenPPT_sh(m)[0], 1e300);
  EXPECT_EQ(Access::distanceBetweenPPT_mean(m)[0], 1e300);
}

TEST(StrengthModels, PhasesCombineInQuadrature) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "A", "sphere"), Phase(elements, "B", "sphere")};
  for (Precipitate& phase : phases) phase.DefineInitialDistribution({1e-9, 3e-9}, {1e22, 1e21});
  Mechanical m = Model(6, elements, phases);
  m.ModelVeskSphere(matrix, elements, phases, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(m.GetSigmaPreciI(0), m.GetSigmaPreciI(1));
  EXPECT_DOUBLE_EQ(m.GetSigmaPreci(), std::sqrt(2.0) * m.GetSigmaPreciI(0));
  // Within a phase, the sheared and by-passed parts combine the same way.
  double const sh = m.GetSigmaPreciIsh(0), bp = m.GetSigmaPreciIbp(0);
  EXPECT_GT(sh, 0.0);
  EXPECT_GT(bp, 0.0);
  EXPECT_DOUBLE_EQ(m.GetSigmaPreciI(0), std::sqrt(sh * sh + bp * bp));
}

TEST(StrengthModels, DerivedShearConstantsAreStoredOnceAndGivenOnesKept) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  struct {
    int model;
    Evaluation evaluate;
    char const* shape;
    double derived;  // from beta = 0.5, b = 2.86e-10 m, rt = 2e-9 m, A = 10
  } const cases[] = {
      // 2 beta b sqrt(sqrt(2/3) A) / rt
      {0, &Mechanical::ModelVesk, "cylinderFunction 10 0 0 0 0 1 1", 0.40861398144692834},
      // 2 beta b / (rt 3^(1/4))
      {1, &Mechanical::ModelOne, "rod 10", 0.10865650304817773},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<Precipitate> phases = {Phase(elements, "P", c.shape)};
    phases[0].DefineInitialDistribution({1e-9}, {1e22});
    Mechanical derived = Model(c.model, elements, phases);
    (derived.*c.evaluate)(matrix, elements, phases, 0.0, 1.0);
    EXPECT_NEAR(derived.GetshearConstantStrength(0), c.derived, 1e-15 * c.derived);
    double const strength = derived.GetSigmaPreci();
    (derived.*c.evaluate)(matrix, elements, phases, 1.0, 1.0);
    EXPECT_EQ(derived.GetSigmaPreci(), strength);

    // A constant given in the data is used as it is.
    Mechanical given = Model(c.model, elements, phases, "triangularPath", "0.2");
    (given.*c.evaluate)(matrix, elements, phases, 0.0, 1.0);
    EXPECT_EQ(given.GetshearConstantStrength(0), 0.2);
    EXPECT_NE(given.GetSigmaPreci(), strength);
  }
  // Model 6 derives its constant afresh and ignores the given one.
  std::vector<Precipitate> spheres = {Phase(elements, "P", "sphere")};
  spheres[0].DefineInitialDistribution({1e-9}, {1e22});
  Mechanical zero = Model(6, elements, spheres);
  Mechanical given = Model(6, elements, spheres, "triangularPath", "0.2");
  zero.ModelVeskSphere(matrix, elements, spheres, 0.0, 1.0);
  given.ModelVeskSphere(matrix, elements, spheres, 0.0, 1.0);
  EXPECT_EQ(given.GetSigmaPreci(), zero.GetSigmaPreci());
  EXPECT_EQ(given.GetshearConstantStrength(0), 0.2);
}

TEST(StrengthModels, ModelFiveSkipsAPhaseOnTheRegularPath) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "P", "cylinderFunction 10 0 0 0 0 1 1")};
  phases[0].DefineInitialDistribution({1e-9, 3e-9}, {1e22, 1e21});
  Mechanical m = Model(5, elements, phases, "regularPath");
  m.ModelTolm(matrix, elements, phases, 0.0, 1.0);
  EXPECT_EQ(m.GetSigmaPreci(), 0.0);
  EXPECT_EQ(m.GetSigmaPreciIsh(0), 0.0);
  EXPECT_EQ(m.GetSigmaPreciIbp(0), 0.0);
  EXPECT_EQ(Access::fv_bp(m)[0], 0.0);
}

// Model 5 mixes its two stresses by the share fv / f of the phase's volume
// held by by-passed classes, each plate with the aspect ratio of its own
// radius. Plates of aspect ratio 10 below 2.5 nm and 2e9 r + 5 above (11 at
// 3 nm, 13 at 4 nm); five classes, three of them (from 2 nm = rt on)
// by-passed. Worked out apart from the code, with mu = E / (2 (1 + nu)):
//   f = 2 pi / 10 sum N R^3, fv = pi sum_bp N R^2 (2 R / A(R)),
//   Rmean = sum N R / sum N = 1.397 nm, fv / f = 0.6155,
//   sigma_bp = sqrt(6 / pi) beta M mu b sqrt(f) / Rmean,
//   sigma_sh = sqrt(1.5 / pi) (2 beta b / rt) M mu sqrt(f).
TEST(StrengthModels, ModelFiveWeighsByThePhaseVolumeOfTheByPassedClasses) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "P", "cylinderFunction 10 1e9 5 0 0 2.5e-9 1")};
  phases[0].DefineInitialDistribution({1e-9, 1.5e-9, 2e-9, 3e-9, 4e-9}, {2e22, 1e22, 4e21, 2e21, 5e20});
  Mechanical m = Model(5, elements, phases);
  m.ModelTolm(matrix, elements, phases, 0.0, 1.0);
  double const bypassing = 121044159.80428384;   // Pa
  double const shearing = 84565097.945458561;    // Pa
  double const fv = 6.6417223149179471e-05;
  double const f = 1.079137076508094e-4;
  double const weight = fv / f;
  double const tol = 1e-12;  // products of a few roundings
  EXPECT_NEAR(Access::fv_bp(m)[0], fv, tol * fv);
  EXPECT_NEAR(m.GetSigmaPreciIbp(0), bypassing, tol * bypassing);
  EXPECT_NEAR(m.GetSigmaPreciIsh(0), shearing, tol * shearing);
  double const mixed = weight * bypassing + (1.0 - weight) * shearing;
  EXPECT_NEAR(m.GetSigmaPreciI(0), mixed, tol * mixed);
  EXPECT_NEAR(m.GetSigmaPreciI(0), 107016721.97444862, tol * mixed);
}

// Model 1's mean spacing weighs the sheared and by-passed spacings by the
// numbers of rods on each side. Rods of aspect ratio 10: 4e22 per m3 below
// rt (1 and 1.5 nm) and 3e21 at or above it (2 and 3 nm). Worked out apart
// from the code: L = sqrt(2 / sum N l) on each side, l = 10 r, so
// L_sh = 66.67 nm, L_bp = 169.0 nm and L_mean = 73.81 nm; sigma_i from
// sigma_bp = 2 M Gamma / (b L_bp) and
// sigma_sh = 3^(1/8) M mu sqrt(sum_sh N l / (2 beta b)) (k r_sh)^1.5.
TEST(StrengthModels, ModelOneMeanSpacingWeighsBothSidesByTheirNumbers) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "P", "rod 10")};
  phases[0].DefineInitialDistribution({1e-9, 1.5e-9, 2e-9, 3e-9}, {3e22, 1e22, 2e21, 1e21});
  Mechanical m = Model(1, elements, phases);
  m.ModelOne(matrix, elements, phases, 0.0, 1.0);
  double const tol = 1e-12;  // products of a few roundings
  EXPECT_NEAR(Access::distanceBetweenPPT_sh(m)[0], 6.6666666666666668e-08, tol * 6.7e-8);
  EXPECT_NEAR(Access::distanceBetweenPPT_bp(m)[0], 1.690308509457033e-07, tol * 1.7e-7);
  EXPECT_NEAR(Access::distanceBetweenPPT_mean(m)[0], 7.3808353941948288e-08, tol * 7.4e-8);
  EXPECT_NEAR(m.GetSigmaPreciI(0), 212372156.05260372, tol * 2.1e8);
}

// Models 2 to 4 on one phase of rods (aspect ratio 10) with classes on both
// sides of rt = 2 nm: 1 and 1.5 nm (3e22 and 1e22 per m3), 3 and 4 nm (1e21
// and 5e20). The mean radius, 1.205 nm, lies below rt. Models 2 and 3 take
// the mean obstacle strength over the classes, F_mean = 0.578 (2 Gamma);
// model 4 the strength of one rod of the mean radius, 2 Gamma r_mean / rt =
// 0.602 (2 Gamma). Worked out apart from the code:
//   model 2: M F_mean^1.5 / b sqrt(sum N r A / (2 sqrt3 Gamma));
//   models 3, 4: M F / (L b) with L = r_mean sqrt(4 pi Gamma / (3 F fv))
//   (regular) or r_mean sqrt(2 sqrt3 pi Gamma / (F fv)) (triangular),
//   fv = pi (10 - 2/3) sum N r^3.
TEST(StrengthModels, RodModelsTwoToFourOnSeveralClasses) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "P", "rod 10")};
  phases[0].DefineInitialDistribution({1e-9, 1.5e-9, 3e-9, 4e-9}, {3e22, 1e22, 1e21, 5e20});
  struct {
    int model;
    char const* path;
    double stress;  // Pa
  } const cases[] = {
      {2, "triangularPath", 176060348.68755829},
      {3, "triangularPath", 221199319.49584308},
      {3, "regularPath", 356541206.50509298},
      {4, "triangularPath", 235167302.17694733},
      {4, "regularPath", 379055567.80111289},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " " + c.path);
    Mechanical m = Model(c.model, elements, phases, c.path);
    (m.*allModels[c.model].evaluate)(matrix, elements, phases, 0.0, 1.0);
    EXPECT_NEAR(m.GetSigmaPreciI(0), c.stress, 1e-12 * c.stress);  // products of a few roundings
  }
}

// A mean radius exactly at rt takes the by-passing strength 2 Gamma. The
// sheared branch 2 Gamma r / rt meets it there only up to rounding, so the
// stress must equal, bit for bit, that of the same phase whose transition
// radius lies just below. 2^70 rods per m3 keep r_mean = N r / N exact.
TEST(StrengthModels, ModelFourAtTheTransitionRadiusTakesTheByPassingStrength) {
  Matrix matrix;
  std::vector<Element> const elements = Elements();
  std::vector<Precipitate> phases = {Phase(elements, "P", "rod 10")};
  phases[0].DefineInitialDistribution({2e-9}, {std::ldexp(1.0, 70)});
  ASSERT_EQ(phases[0].MeanRadius(), 2e-9);
  Mechanical atTransition = Model(4, elements, phases);
  Mechanical below = Model(4, elements, phases);
  Access::transitionRadius(below)[0] = 2e-9 * (1.0 - 1e-9);
  atTransition.ModelFour(matrix, elements, phases, 0.0, 1.0);
  below.ModelFour(matrix, elements, phases, 0.0, 1.0);
  EXPECT_EQ(atTransition.GetSigmaPreciI(0), below.GetSigmaPreciI(0));
}

// Runs model on one phase of the given shape and path and expects message.
void ExpectRefusal(ModelCase const& c, std::string const& shape, std::string const& path,
                   std::vector<double> const& radius, std::vector<double> const& number,
                   std::string const& message) {
  ExpectFatal(
      [&]() {
        Matrix matrix;
        std::vector<Element> const elements = Elements();
        std::vector<Precipitate> phases = {Phase(elements, "P", shape)};
        Mechanical m = Model(c.model, elements, phases, path);
        phases[0].DefineInitialDistribution(radius, number);
        (m.*c.evaluate)(matrix, elements, phases, 12.5, 1.0);
      },
      message);
}

TEST(StrengthModels, RefuseShapesAndPathsTheyDoNotHandle) {
  std::string const plate = "cylinderFunction 10 0 0 0 0 1 1";
  struct {
    int model;
    char const* shape;
    char const* path;
    char const* message;
  } const cases[] = {
      {0, "sphere", "triangularPath", "Mechanical model Vesk is just implemented for plates"},
      {0, plate.c_str(), "regularPath", "Just 'triangularPath' is implemented in mechanical model n°0"},
      {1, "cylinderFunction 10 0 0 0 0 1 1", "triangularPath",
       "Mechanical model 1 is just implemented for 'Rod' and 'RodFuction'"},
      {1, "rod 10", "regularPath", "Just 'triangularPath' is implemented in mechanical model 1"},
      {2, "RodFunction 0 10", "triangularPath", "Mechanical model n°2 is just implemented for rods"},
      {2, "rod 10", "regularPath", "Just 'triangularPath' is implemented in mechanical model n°2"},
      {3, "RodFunction 0 10", "triangularPath", "Mechanical model n°3 is just implemented for rods"},
      {4, "sphere", "triangularPath", "Mechanical model n°4 is just implemented for rods"},
      {5, "rod 10", "triangularPath", "Mechanical model n°5 is just implemented for plates"},
      {6, plate.c_str(), "triangularPath", "Mechanical model VeskModel for spheres is just implemented for spheres"},
      {6, "sphere", "regularPath", "Just 'triangularPath' is implemented in mechanical model n°6"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectRefusal(allModels[c.model], c.shape, c.path, {1e-9}, {1e22}, c.message);
  }
}

TEST(StrengthModels, RefuseSpacingsAndAspectRatiosOutsideTheirFormula) {
  // Plates or spheres of 4 nm at 1e26 per m3 overlap: the by-passed spacing
  // sqrt(3 / (4 sqrt2 N R)) - pi R / 4 - ... is below 0.
  ExpectRefusal(allModels[0], "cylinderFunction 10 0 0 0 0 1 1", "triangularPath", {4e-9}, {1e26},
                "Mechanical model 0, precipitate P, time 12.5 s: the spacing of the by-passed "
                "precipitates is not positive");
  ExpectRefusal(allModels[6], "sphere", "triangularPath", {4e-9}, {1e26},
                "Mechanical model 6, precipitate P, time 12.5 s: the spacing of the by-passed "
                "precipitates is not positive");
  // The rod function 10 / (1 - 1e8 R) is infinite at a mean radius of 10 nm
  // and negative beyond.
  for (double radius : {1e-8, 2e-8}) {
    ExpectRefusal(allModels[1], "RodFunction 1e8 10", "triangularPath", {radius}, {1e20},
                  "Mechanical model 1, precipitate P, time 12.5 s: the aspect ratio at the mean "
                  "radius is not finite and positive");
  }
}

}  // namespace
