// The mechanical model's data: defaults and copies, the readers' stored
// values, and the laws that turn them into stresses, checked against hand
// computations and the closed forms of the Eshelby factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/precipitate.h"
#include "mechanical/mechanical.h"
#include "mechanical_test_access.h"
#include "support/lookup_queries.h"
#include "support/test_support.h"

using Access = MechanicalTestAccess;
using testsupport::ExpectFatal;

namespace {

using Line = std::vector<std::string>;

// Elements Mg, Si and the matrix Al, equal molar masses so that a weight
// percent is 100 X / sum X.
std::vector<Element> MgSiAl(double xMg, double xSi, double xAl) {
  std::vector<Element> elements = {Element({"element", "Mg", "0", "1", "0", "0"}, 0),
                                   Element({"element", "Si", "0", "1", "0", "0"}, 1),
                                   Element({"element", "Al", "0", "1", "0", "0"}, 2)};
  elements[0].SetSolidSolContent(xMg);
  elements[1].SetSolidSolContent(xSi);
  elements[2].SetSolidSolContent(xAl);
  return elements;
}

std::string ReadSS(Mechanical& m, std::vector<Line> const& lines, std::vector<Element> const& elements) {
  testing::internal::CaptureStdout();
  m.DefineSScontribution(lines, elements);
  return testing::internal::GetCapturedStdout();
}

std::vector<Element> ScAl() {
  return {Element({"element", "Sc", "0.2", "44.96", "5.31e-4", "164000"}, 0),
          Element({"element", "Al", "99.8", "26.98", "0", "0"}, 1)};
}

Precipitate Phase(std::string const& name, std::vector<std::string> shape) {
  Precipitate p(ScAl());
  Line tokens = {"precipitate", name, "1.7e-29", "0.12", "3326", "0.947"};
  tokens.insert(tokens.end(), shape.begin(), shape.end());
  for (char const* t : {"homogeneous", "Sc", "1", "Al", "3"}) tokens.push_back(t);
  p.DefinePrecipitate(tokens);
  return p;
}

// A model ready for the precipitate reader: crystal constants and both
// elastic tables of the example (E 7e10 Pa, nu 0.3, M 3.06, b 2.86e-10 m).
Mechanical ElasticModel(int hardeningModel = 1) {
  Mechanical m;
  m.SetHardeningModel(hardeningModel);
  m.SetVerboseMode(true);
  m.DefineCristalloConstant({"cristalloConstant", "1e7", "3.06", "2.86e-10", "cfc"});
  m.DefineYoungModulus({"young", "300", "7e10"});
  m.DefinePoissonCoeff({"poisson", "300", "0.3"});
  return m;
}

Line Constants(std::string const& name, std::string const& nPPT0 = "0") {
  return {"precipitateConstants", name, "2e-9", "regular", "2e11", "0.25", nPPT0, "10", "1", "0"};
}

}  // namespace

TEST(MechanicalData, ConstructionGivesTheDocumentedDefaults) {
  Mechanical m;
  EXPECT_EQ(m.GetModel(), 1);
  EXPECT_EQ(m.GetHardeningModel(), 1);
  EXPECT_EQ(m.GetIndexStructure(), 1);
  EXPECT_EQ(m.GetNameStructure(), "cfc");
  EXPECT_EQ(Access::taylorFactor(m), 3.06);
  EXPECT_EQ(Access::superpositionExponent(m), 2.0);
  for (bool flag : {Access::SScontributionLoaded(m), Access::PrecipitateConstantsLoaded(m),
                    Access::DislocationsConstantsLoaded(m), Access::CristalloConstantLoaded(m),
                    Access::YoungModulusLoaded(m), Access::PoissonCoeffLoaded(m),
                    Access::GrainSizeLoaded(m), m.GetMechanicalHardeningCoupling(),
                    m.GetMechanicalSemiHardeningCoupling(), Access::hardeningComputation(m)})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(Access::SSconstant(m).empty());
  EXPECT_TRUE(Access::transitionRadius(m).empty());
  EXPECT_EQ(m.GetNumberOfMechanicalTime(), 0u);
  EXPECT_EQ(m.GetNameExtensionHardeningFile(), (std::vector<std::string>{"", ""}));
  for (double value : {m.GetsigmaFlowMicro(), m.GetDsigmaFlowMicro(), m.GetSigmaSS(), m.GetDsigmaSS(),
                       m.GetSigmaDislo(), m.GetSigmaPreci(), m.GetSigmaGrain(), m.GetInitialYield(),
                       m.GetCurrentStressMechanic(), m.Get_n_ppt(), m.Get_nG()})
    EXPECT_EQ(value, 0.0);
  // Setters store without judging: the consistency check refuses 9 later.
  m.SetModel(9);
  EXPECT_EQ(m.GetModel(), 9);
}

TEST(MechanicalData, CopiesShareNothing) {
  testsupport::ScopedTempDir dir;  // the one-pair tables log a warning
  Mechanical source;
  source.DefineYoungModulus({"young", "300", "7e10", "600", "6e10"});
  Mechanical copy = source;
  copy.DefineYoungModulus({"young", "300", "5e10"});
  Access::epsP(copy) = 0.1;
  source.SetTemperature(450);
  copy.SetTemperature(450);
  EXPECT_DOUBLE_EQ(source.GetYoung(), 6.5e10);
  EXPECT_EQ(copy.GetYoung(), 5e10);
  EXPECT_EQ(Access::epsP(source), 0.0);
}

TEST(MechanicalData, CrystalDislocationAndGrainLinesStoreTheirValues) {
  Mechanical m;
  m.DefineCristalloConstant({"cristalloConstant", "1e7", "3.06", "2.86e-10", "cfc"});
  EXPECT_EQ(m.GetInitialYield(), 1e7);
  EXPECT_EQ(Access::taylorFactor(m), 3.06);
  EXPECT_EQ(Access::burgersVector(m), 2.86e-10);
  EXPECT_EQ(Access::superpositionExponent(m), 2.0);
  EXPECT_TRUE(Access::CristalloConstantLoaded(m));
  // A fifth argument is the exponent; a sixth is ignored.
  m.DefineCristalloConstant({"cristalloConstant", "1e7", "3.06", "2.86e-10", "cfc", "1.5", "junk"});
  EXPECT_EQ(Access::superpositionExponent(m), 1.5);

  m.DefineGrainSize({"grainSize", "5e-5", "0", "10", "0.1"});
  EXPECT_EQ(Access::grainSize(m), 5e-5);
  EXPECT_EQ(m.Get_nG(), 0.0);
  EXPECT_EQ(Access::nG_star(m), 10.0);
  EXPECT_EQ(Access::hallPetchConstant(m), 0.1);
  EXPECT_TRUE(Access::GrainSizeLoaded(m));

  m.DefineDislocationsConstants({"dislocations", "1e12", "0.3", "0.5"});
  EXPECT_EQ(Access::initialDislocationDensity(m), 1e12);
  EXPECT_EQ(Access::dislocationDensity(m), 1e12);
  EXPECT_EQ(Access::alphaDislocation(m), 0.3);
  EXPECT_EQ(Access::betaLineTension(m), 0.5);
  EXPECT_TRUE(Access::DislocationsConstantsLoaded(m));
}

TEST(MechanicalData, ForestAndHallPetchStresses) {
  Mechanical m;
  // Absent dislocations line: density and alpha 0, no forest stress.
  EXPECT_EQ(m.ComputeDisloContributionModel1(), 0.0);
  m.DefineCristalloConstant({"cristalloConstant", "1e7", "3.06", "2.86e-10", "cfc"});
  m.DefineDislocationsConstants({"dislocations", "1e12", "0.3", "0.5"});
  Access::shearModulus(m) = 26e9;
  // 3.06 x 0.3 x 26e9 x 2.86e-10 x 1e6 = 6.826e6 Pa by hand.
  EXPECT_NEAR(m.ComputeDisloContributionModel1(), 6.826248e6, 1.0);
  Access::dislocationDensity(m) = 1e14;  // sqrt: a hundred times the density, ten times the stress
  EXPECT_NEAR(m.ComputeDisloContributionModel1(), 6.826248e7, 10.0);

  // Without a grainSize line the grain size is unknown: no Hall-Petch term.
  EXPECT_EQ(m.ComputeGrainContribution(), 0.0);
  m.DefineGrainSize({"grainSize", "1e-4", "0", "10", "4e4"});
  EXPECT_DOUBLE_EQ(m.ComputeGrainContribution(), 4e6);  // 4e4 / sqrt(1e-4)
}

TEST(MechanicalSolidSolution, LinesBecomeOneEntryPerElement) {
  Mechanical m;
  std::string const console =
      ReadSS(m, {{"SSconstant", "Si", "Pa_Xat", "5e7"}, {"SSconstant", "Mg", "MPa_Wpct", "20"},
                 {"SSconstant", "Cu", "bogus", "1"}},
             MgSiAl(0.01, 0.01, 0.98));
  EXPECT_EQ(Access::SSconstant(m), (std::vector<double>{20, 5e7, 0}));
  EXPECT_EQ(Access::SSunit(m), (std::vector<std::string>{"MPa_Wpct", "Pa_Xat", ""}));
  EXPECT_EQ(m.GetSSunitI(2), "");
  EXPECT_EQ(m.GetSSconstantI(2), 0.0);
  // Echoes in element-list order; the Cu line names no element and is not
  // even tested.
  EXPECT_EQ(console,
            "Mechanical model: element Mg taken into account in SScontribution\n"
            "Mechanical model: element Si taken into account in SScontribution\n"
            "The number of SS contributions is: 2\n");
  EXPECT_TRUE(Access::SScontributionLoaded(m));

  Mechanical twice;
  std::string const repeated =
      ReadSS(twice, {{"SSconstant", "Mg", "MPa_Wpct", "20"}, {"SSconstant", "Mg", "MPa_Wpct", "30"}},
             MgSiAl(0.01, 0.01, 0.98));
  EXPECT_EQ(Access::SSconstant(twice)[0], 30.0);
  EXPECT_NE(repeated.find("The number of SS contributions is: 2\n"), std::string::npos);

  Mechanical quiet;
  quiet.SetVerboseMode(true);
  EXPECT_EQ(ReadSS(quiet, {{"SSconstant", "Mg", "MPa_Wpct", "20"}}, MgSiAl(0.01, 0.01, 0.98)), "");
}

TEST(MechanicalSolidSolution, TwoThirdsAndSquareRootLawsInPa) {
  // Mg at 8 wt% (X 0.08 of equal molar masses): 8^(2/3) = 4, 8^(1/2) = 2 sqrt 2.
  std::vector<Element> const elements = MgSiAl(0.08, 0.0, 0.92);
  struct Case {
    std::string unit;
    double constant, twoThirds, root;
  };
  Case const cases[] = {
      {"MPa_Wpct", 20, 8e7, 20e6 * std::sqrt(8.0)},
      {"Pa_Wpct", 20, 80, 20 * std::sqrt(8.0)},
      {"MPa_Xat", 20, 20e6 * std::pow(0.08, 2.0 / 3.0), 20e6 * std::sqrt(0.08)},
      {"Pa_Xat", 5e7, 5e7 * std::pow(0.08, 2.0 / 3.0), 5e7 * std::sqrt(0.08)},
      {"MPa_Wpct", 0, 0, 0},    // zero constant: nothing
      {"MPa_Wpct", -20, 0, 0},  // negative constant: nothing
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.unit + " " + std::to_string(c.constant));
    Mechanical m;
    m.SetVerboseMode(true);
    m.DefineSScontribution({{"SSconstant", "Mg", c.unit, std::to_string(c.constant)}}, elements);
    // The exponent 0.6666666666666666 is 2/3 to the last bit: 1e-12 is
    // rounding, far below any physical difference.
    EXPECT_NEAR(m.ComputeSScontributionModel1(elements), c.twoThirds, 1e-12 * std::abs(c.twoThirds));
    EXPECT_NEAR(m.ComputeSScontributionModelVesk_sqrt(elements), c.root, 1e-12 * std::abs(c.root));
  }
  // A weight percent of 1 (X 0.01 among 1.0 in all): 20 MPa.
  Mechanical one;
  one.SetVerboseMode(true);
  std::vector<Element> const percent = MgSiAl(0.01, 0.0, 0.99);
  one.DefineSScontribution({{"SSconstant", "Mg", "MPa_Wpct", "20"}}, percent);
  EXPECT_NEAR(one.ComputeSScontributionModel1(percent), 2e7, 1e-5);
}

TEST(MechanicalSolidSolution, SingleConstantLawOnTheSummedContent) {
  std::vector<Element> const elements = MgSiAl(0.04, 0.04, 0.92);
  Mechanical m;
  m.SetVerboseMode(true);
  m.DefineSScontribution({{"SSconstant", "Mg", "Pa_Wpct", "10"}, {"SSconstant", "Si", "Pa_Wpct", "10"}},
                         elements);
  // 10 x (4 + 4)^(2/3) = 40 Pa.
  EXPECT_NEAR(m.ComputeSScontributionModelVesk(elements), 40.0, 1e-12);
  Mechanical mixed;
  mixed.SetVerboseMode(true);
  mixed.DefineSScontribution({{"SSconstant", "Mg", "Pa_Wpct", "10"}, {"SSconstant", "Si", "Pa_Wpct", "12"}},
                             elements);
  ExpectFatal([&] { mixed.ComputeSScontributionModelVesk(elements); },
              "All units and SSconstants must be the same");
}

TEST(MechanicalTables, YoungAndPoissonInsideAndOutsideTheirRange) {
  Mechanical m;
  m.DefineYoungModulus({"young", "300", "7e10", "600", "6e10", "900", "4e10"});
  m.DefinePoissonCoeff({"poisson", "300", "0.3", "600", "0.36"});
  EXPECT_EQ(Access::young(m), 7e10);  // the first value until a strength evaluation
  EXPECT_EQ(Access::poisson(m), 0.3);
  EXPECT_EQ(Access::numberOfYoungValues(m), 3u);
  struct Point {
    double T, E, nu;
  };
  Point const points[] = {{450, 6.5e10, 0.33}, {300, 7e10, 0.3}, {600, 6e10, 0.36},
                          {200, 7e10, 0.3},    {750, 5e10, 0.36}, {1000, 4e10, 0.36}};
  for (Point const& p : points) {
    m.SetTemperature(p.T);
    EXPECT_NEAR(m.GetYoung(), p.E, 1e-5) << p.T;
    EXPECT_NEAR(m.GetPoisson(), p.nu, 1e-15) << p.T;
  }
  // Table points are returned exactly, not interpolated.
  m.SetTemperature(600);
  EXPECT_EQ(m.GetYoung(), 6e10);
}

TEST(MechanicalTables, LongTablesGiveWhatAScanFromTheirStartGave) {
  // 400 uneven temperatures, each number written to 17 digits, which read
  // back exactly.
  std::vector<double> const temperatures = testsupport::IrregularRecord(400, 10.0, 6);
  std::vector<double> moduli;
  std::vector<double> coefficients;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> modulus(4e10, 8e10);
  std::uniform_real_distribution<double> coefficient(0.25, 0.4);
  Line young = {"young"};
  Line poisson = {"poisson"};
  char number[32];
  auto append = [&](Line& line, double value) {
    std::snprintf(number, sizeof number, "%.17g", value);
    line.push_back(number);
  };
  for (double T : temperatures) {
    moduli.push_back(modulus(random));
    coefficients.push_back(coefficient(random));
    append(young, T);
    append(young, moduli.back());
    append(poisson, T);
    append(poisson, coefficients.back());
  }
  Mechanical m;
  m.DefineYoungModulus(young);
  m.DefinePoissonCoeff(poisson);

  // A scan from the front with the same arithmetic: constant beyond the
  // table, linear inside it.
  auto scanned = [&](std::vector<double> const& values, double T) {
    std::size_t const n = values.size();
    if (T < temperatures[0]) return values[0];
    if (T > temperatures[n - 1]) return values[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
      if (T == temperatures[i]) return values[i];
      if (i + 1 < n && temperatures[i] < T && T < temperatures[i + 1])
        return values[i] + (values[i + 1] - values[i]) / (temperatures[i + 1] - temperatures[i]) *
                               (T - temperatures[i]);
    }
    return std::nan("");
  };
  using testsupport::QueryOrder;
  for (double T : testsupport::InOrder(testsupport::QueriesAround(temperatures, false), QueryOrder::Jumps)) {
    m.SetTemperature(T);
    ASSERT_EQ(m.GetYoung(), scanned(moduli, T)) << "at " << T;
    ASSERT_EQ(m.GetPoisson(), scanned(coefficients, T)) << "at " << T;
  }
}

TEST(MechanicalTables, OnePairIsConstantAndWarns) {
  testsupport::ScopedTempDir dir;
  Mechanical m;
  m.DefineYoungModulus({"young", "300", "7e10"});
  for (double T : {0.0, 300.0, 1e4}) {
    m.SetTemperature(T);
    EXPECT_EQ(m.GetYoung(), 7e10);
  }
  EXPECT_EQ(testsupport::readFile("log.log"),
            "WARNING: If you have only one couple temperature-Young modulus, Young modulus is "
            "independant of temperature\n");
  // A replacement table leaves nothing of the old one.
  m.DefineYoungModulus({"young", "300", "5e10", "600", "4e10"});
  EXPECT_EQ(Access::youngModulus(m), (std::vector<double>{5e10, 4e10}));
}

TEST(MechanicalTables, ATemperatureThatIsNotANumberFindsNoInterval) {
  Mechanical m;
  m.DefineYoungModulus({"young", "300", "7e10", "600", "6e10"});
  m.DefinePoissonCoeff({"poisson", "300", "0.3", "600", "0.36"});
  m.SetTemperature(std::nan(""));
  ExpectFatal([&] { m.GetYoung(); }, "Bad interpolation in GetYoung");
  ExpectFatal([&] { m.GetPoisson(); }, "Bad interpolation in GetPoisson");
}

TEST(MechanicalEshelby, FactorOfSpheresAndRods) {
  // Sphere: (7 - 5 nu) / (15 (1 - nu)).
  EXPECT_NEAR(Mechanical::EshelbySphere(0.3), 11.0 / 21.0, 1e-15);
  EXPECT_NEAR(Mechanical::EshelbySphere(0.25), 23.0 / 45.0, 1e-15);
  // Rods: about 0.53 at aspect ratio 10 and 0.55 at 4; they tend to the
  // sphere as the ratio falls to 2 and to 1/2 as it grows.
  EXPECT_NEAR(Mechanical::EshelbyRod(10, 0.3), 0.53, 0.005);
  EXPECT_NEAR(Mechanical::EshelbyRod(4, 0.3), 0.55, 0.005);
  EXPECT_NEAR(Mechanical::EshelbyRod(2.0001, 0.3), 11.0 / 21.0, 1e-4);
  EXPECT_NEAR(Mechanical::EshelbyRod(1e4, 0.3), 0.5, 1e-5);
}

TEST(MechanicalPrecipitates, ConstantsFollowThePhaseListAndGiveTheEshelbyConstant) {
  testsupport::ScopedTempDir dir;  // the one-pair tables log a warning
  Mechanical m = ElasticModel();
  std::vector<Precipitate> const phases = {Phase("A", {"sphere"}), Phase("B", {"rod", "10"})};
  m.DefinePrecipitateConstants({Constants("B", "7"), Constants("A", "3"),
                                Constants("Unknown")},
                               phases);
  EXPECT_EQ(Access::numberOfPrecipitates(m), 2u);
  EXPECT_EQ(Access::initialNPPT(m), (std::vector<double>{3, 7}));
  EXPECT_EQ(m.Get_n_ppt(), 3.0);  // the first phase of the list, A
  EXPECT_EQ(Access::precipitatePath(m), (std::vector<int>{1, 1}));
  EXPECT_EQ(m.GetTransitionRadiusI(1), 2e-9);
  EXPECT_EQ(m.GetshearConstantStrength(0), 0.0);
  // mu = 7e10 / 2.6 = 2.69e10 Pa, mu_p = 2e11 / 2.5 = 8e10 Pa.
  EXPECT_NEAR(Access::shearModulus(m), 2.6923077e10, 1e3);
  EXPECT_EQ(Access::shearModulusPrecipitate(m)[0], 8e10);
  EXPECT_NEAR(Access::omegaEshelby(m)[0], 11.0 / 21.0, 1e-15);
  // M A mu omega mu_p b / (mu_p - omega (mu_p - mu)): 18.916 Pa m for the
  // sphere and 33.1 Pa m for the rod of ratio 10, to the figures given.
  EXPECT_NEAR(Access::eshelbyStressConstant(m)[0], 18.916, 5e-4);
  EXPECT_NEAR(Access::eshelbyStressConstant(m)[1], 33.1, 0.05);
  // The strength models' result vectors have one zero per phase.
  EXPECT_EQ(Access::fv_bp(m), (std::vector<double>{0, 0}));
  EXPECT_EQ(Access::distanceBetweenPPT_mean(m), (std::vector<double>{0, 0}));
  EXPECT_EQ(m.GetSigmaPreciI(1), 0.0);
  EXPECT_TRUE(Access::PrecipitateConstantsLoaded(m));
}

TEST(MechanicalPrecipitates, PathWordsAndEchoes) {
  testsupport::ScopedTempDir dir;  // the one-pair tables log a warning
  std::vector<Precipitate> const phases = {Phase("A", {"sphere"})};
  struct Case {
    std::string word;
    int code;
  };
  for (Case const& c : {Case{"regular", 1}, Case{"regularPath", 1}, Case{"triangular", 2},
                        Case{"triangularPath", 2}}) {
    Mechanical m = ElasticModel();
    Line line = Constants("A");
    line[3] = c.word;
    m.DefinePrecipitateConstants({line}, phases);
    EXPECT_EQ(Access::precipitatePath(m)[0], c.code) << c.word;
  }
  Mechanical verbose = ElasticModel();
  verbose.SetVerboseMode(false);
  testing::internal::CaptureStdout();
  verbose.DefinePrecipitateConstants({Constants("A")}, phases);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Mechanical model: precipitate A taken into account in 'precipitateConstants'\n");
}

TEST(MechanicalPrecipitates, NodeWithoutPhasesOnlyCountsArguments) {
  testsupport::ScopedTempDir dir;  // the one-pair tables log a warning
  Mechanical m = ElasticModel();
  m.DefinePrecipitateConstants({Constants("A")}, {});
  EXPECT_EQ(Access::numberOfPrecipitates(m), 0u);
  EXPECT_TRUE(Access::transitionRadius(m).empty());
  EXPECT_EQ(m.Get_n_ppt(), 0.0);
  EXPECT_TRUE(Access::PrecipitateConstantsLoaded(m));
}

TEST(MechanicalHardeningParameters, EachModelFillsItsRow) {
  using A = Access;
  using Member = double& (*)(Mechanical&);
  struct Row {
    std::vector<int> models;
    std::vector<Member> members;  // parameter k + 1 goes to members[k]
  };
  std::vector<Row> const rows = {
      {{1}, {A::linearIsotropicModulus}},
      {{2}, {A::linearKinematicModulus}},
      {{3}, {A::linearIsotropicModulus, A::linearKinematicModulus}},
      {{4}, {A::voceSaturation, A::voceRate}},
      {{5}, {A::afKinematicModulus, A::afRecovery}},
      {{6}, {A::afKinematicModulus, A::afRecoveryInitial, A::afRecoveryFinal, A::afRecoveryDecay}},
      {{7}, {A::afKinematicModulus, A::afRecovery, A::voceSaturation, A::voceRate}},
      {{8},
       {A::afKinematicModulus, A::afRecoveryInitial, A::afRecoveryFinal, A::afRecoveryDecay,
        A::voceSaturation, A::voceRate}},
      {{9, 10}, {A::k1, A::k2}},
      {{11, 12}, {A::k1, A::k2, A::grainStorageCoefficient, A::grainLoopCoefficient}},
      {{13, 14}, {A::k1, A::k2Matrix, A::k2PPT, nullptr, nullptr}},
      {{15},
       {A::k1, A::k2Matrix, A::k2PPT, nullptr, A::grainStorageCoefficient, A::grainLoopCoefficient,
        nullptr}},
      {{16},
       {A::k1, A::k2Matrix, A::k2PPT, A::grainStorageCoefficient, A::grainLoopCoefficient, nullptr,
        nullptr, nullptr, nullptr}},
  };
  for (Row const& row : rows) {
    for (int model : row.models) {
      Mechanical m;
      m.SetHardeningModel(model);
      Line line = {"parametersForHardening"};
      // Switches 0: model 16 refuses a reversibility switch that is on.
      for (std::size_t k = 0; k < row.members.size(); ++k)
        line.push_back(row.members[k] ? std::to_string(k + 1) : "0");
      m.DefineCoefficientsForHardeningModel(line);
      for (std::size_t k = 0; k < row.members.size(); ++k) {
        if (!row.members[k]) continue;
        EXPECT_EQ(row.members[k](m), double(k + 1)) << model << " " << k;
      }
    }
  }
}

TEST(MechanicalHardeningParameters, OtherParametersKeepTheirValues) {
  Mechanical m;
  m.SetHardeningModel(3);
  m.DefineCoefficientsForHardeningModel({"parametersForHardening", "1e8", "2e8"});
  m.SetHardeningModel(1);
  m.DefineCoefficientsForHardeningModel({"parametersForHardening", "5e7"});
  EXPECT_EQ(Access::linearIsotropicModulus(m), 5e7);
  EXPECT_EQ(Access::linearKinematicModulus(m), 2e8);
}

TEST(MechanicalHardeningParameters, SwitchesOfModels13To16) {
  auto read = [](Mechanical& m, Line values) {
    values.insert(values.begin(), "parametersForHardening");
    m.DefineCoefficientsForHardeningModel(values);
  };
  Mechanical m13;
  m13.SetHardeningModel(13);
  read(m13, {"1", "2", "3", "1", "1"});
  EXPECT_FALSE(Access::k2Constant(m13));
  EXPECT_FALSE(Access::noDisloPPT(m13));
  read(m13, {"1", "2", "3", "0", "0"});
  EXPECT_TRUE(Access::k2Constant(m13));
  EXPECT_TRUE(Access::noDisloPPT(m13));
  EXPECT_EQ(Access::k2PPT(m13), 3.0);
  read(m13, {"1", "2", "3", "1", "1"});  // switches are only ever set
  EXPECT_TRUE(Access::k2Constant(m13));
  EXPECT_TRUE(Access::noDisloPPT(m13));

  // Model 15 takes noDisloPPT from its seventh parameter, not its fifth.
  Mechanical m15;
  m15.SetHardeningModel(15);
  read(m15, {"1", "2", "3", "1", "0", "6", "1"});
  EXPECT_FALSE(Access::noDisloPPT(m15));
  EXPECT_EQ(Access::grainStorageCoefficient(m15), 0.0);
  EXPECT_EQ(Access::grainLoopCoefficient(m15), 6.0);
  read(m15, {"1", "2", "3", "1", "5", "6", "0"});
  EXPECT_TRUE(Access::noDisloPPT(m15));
  EXPECT_FALSE(Access::k2Constant(m15));

  // Model 16: distance_SS follows the latest line, both ways (its
  // reversibility switches must be 0, see the e2e refusals).
  Mechanical m16;
  m16.SetHardeningModel(16);
  read(m16, {"1", "2", "3", "4", "5", "1", "0", "0", "0"});
  EXPECT_EQ(Access::grainLoopCoefficient(m16), 5.0);
  EXPECT_TRUE(Access::distance_SS(m16));
  EXPECT_FALSE(Access::SSreversibility(m16));
  read(m16, {"1", "2", "3", "4", "5", "0", "0", "0", "0"});
  EXPECT_FALSE(Access::distance_SS(m16));
}

// The data sets that a precipitateConstants line already requires cannot be
// missing once it was read, so these refusals are reached only here.
TEST(MechanicalConsistency, EveryMissingDataSetIsNamed) {
  struct Case {
    bool& (*flag)(Mechanical&);
    std::string message;
  };
  Case const cases[] = {
      {Access::SScontributionLoaded, "for Model #3: SSconstant must be Loaded"},
      {Access::PrecipitateConstantsLoaded,
       "for Model #3: transRadius must be Loaded: give each phase its 'precipitateConstants' line"},
      {Access::DislocationsConstantsLoaded, "for Model #3: dislocations must be Loaded"},
      {Access::CristalloConstantLoaded, "for Model #3: cristalloConstant must be Loaded"},
      {Access::YoungModulusLoaded, "for Model #3: Young modulus must be Loaded"},
      {Access::PoissonCoeffLoaded, "for Model #3: Poisson coeff must be Loaded"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message);
    Mechanical m;
    m.SetModel(3);
    for (Case const& other : cases) other.flag(m) = true;
    c.flag(m) = false;
    ExpectFatal([&] { m.CheckMechanicalModel(); }, c.message);
  }
  Mechanical complete;
  complete.SetModel(3);
  for (Case const& c : cases) c.flag(complete) = true;
  complete.CheckMechanicalModel();  // model 3 needs no grain size
  complete.SetModel(5);
  ExpectFatal([&] { complete.CheckMechanicalModel(); }, "for Model #5: grainSize must be Loaded");
}
