#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "support/test_support.h"

using testsupport::ExpectFatal;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

namespace {

using Tokens = std::vector<std::string>;

const double pi = 3.14159265358979323846;

Element element(const std::string& name, const std::string& wtPc, const std::string& molarMass, int index) {
  return Element({"element", name, wtPc, molarMass, "1e-5", "1e5"}, index);
}

Matrix aluminium(const std::string& atomicVolume) {
  Matrix m;
  m.DefineMatrix({"matrix", "Al", "4.05e-10", atomicVolume, "27"});
  return m;
}

// A sphere phase of the given line tail (atomic volume, then the element
// pairs), with one class per (radius, number) pair.
Precipitate spherePhase(const std::vector<Element>& list, const std::string& name, const std::string& atomicVolume,
                        const Tokens& pairs, const std::vector<double>& radius, const std::vector<double>& number,
                        bool dormant = false) {
  Tokens tokens = {"precipitate", name};
  if (dormant) tokens.push_back("dormant");
  Tokens rest = {atomicVolume, "0.1", "1000", "1", "sphere", "homogeneous"};
  tokens.insert(tokens.end(), rest.begin(), rest.end());
  tokens.insert(tokens.end(), pairs.begin(), pairs.end());
  Precipitate p(list);
  p.DefinePrecipitate(tokens);
  p.DefineInitialDistribution(radius, number);
  return p;
}

// Number density that gives a sphere class of radius r the volume fraction f.
double numberForFraction(double f, double r) { return f / (4.0 * pi / 3.0 * r * r * r); }

void expectQuiet(const std::function<void()>& body) {
  ScopedTempDir dir;
  auto result = runInChild(body);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_FALSE(testsupport::fileExists("log.log"));
}

}  // namespace

TEST(MassBalance, InitializeConvertsWeightPercentToAtomicFraction) {
  std::vector<Element> list = {element("Cu", "1", "63.5", 0), element("Al", "99", "27", 1)};
  Matrix matrix = aluminium("1.66e-29");
  std::vector<Precipitate> none;
  for (Element& e : list) e.Initialize(list, matrix, none, true);
  // Hand value (1/63.5) / (1/63.5 + 99/27) = 0.0042765502494654314; the
  // tolerance covers the rounding of two quotients and a sum.
  EXPECT_NEAR(list[0].GetContentAtFrac(), 0.0042765502494654314, 1e-17);
  EXPECT_NEAR(list[0].GetContentAtFrac() + list[1].GetContentAtFrac(), 1.0, 1e-15);
  // Skipping the balance leaves the solid solution untouched.
  EXPECT_EQ(list[0].GetSolidSolContent(), 0.0);

  for (Element& e : list) e.Initialize(list, matrix, none, false);
  EXPECT_EQ(list[0].GetSolidSolContent(), list[0].GetContentAtFrac());
  EXPECT_EQ(list[1].GetSolidSolContent(), list[1].GetContentAtFrac());
}

TEST(MassBalance, PhasesWithoutClassesLeaveTheNominalContent) {
  std::vector<Element> list = {element("Sc", "0.2", "44.96", 0), element("Al", "99.8", "27", 1)};
  Matrix matrix = aluminium("1e-29");
  std::vector<Precipitate> phases = {spherePhase(list, "Al3Sc", "2e-29", {"Sc", "1", "Al", "3"}, {}, {})};
  for (bool improved : {false, true}) {
    SCOPED_TRACE(improved ? "generic" : "simplified");
    std::vector<Element> entries = list;
    for (Element& e : entries) {
      if (improved) e.SetImprovedMassBalance();
      e.Initialize(entries, matrix, phases, false);
      EXPECT_EQ(e.GetSolidSolContent(), e.GetContentAtFrac());
    }
  }
}

TEST(MassBalance, OnePhaseAgainstHandValues) {
  // xp = 1/4 (Al3Sc), rp = 1e-29 / 2e-29 = 1/2, fp = 0.01, X0 = 0.01.
  std::vector<Element> list = {element("Sc", "0.2", "44.96", 0), element("Al", "99.8", "27", 1)};
  Matrix matrix = aluminium("1e-29");
  std::vector<Precipitate> phases = {
      spherePhase(list, "Al3Sc", "2e-29", {"Sc", "1", "Al", "3"}, {1e-9}, {numberForFraction(0.01, 1e-9)})};
  // The number density is rounded once and the volume fraction sums once.
  ASSERT_NEAR(phases[0].VolumeFraction(), 0.01, 1e-17);

  Element simplified = list[0];
  simplified.SetContentAtFrac(0.01);
  simplified.MassBalance(matrix, phases, list);
  // (0.01 - 0.5*0.25*0.01) / (1 - 0.5*0.01); relative 1e-14 covers the
  // roundings of fp and of the few products.
  EXPECT_NEAR(simplified.GetSolidSolContent(), 0.008793969849246233, 1e-14 * 0.0088);

  Element generic = list[0];
  generic.SetContentAtFrac(0.01);
  generic.SetImprovedMassBalance();
  generic.MassBalance(matrix, phases, list);
  // (0.01 * (1 - 0.01 + 0.5*0.01) - 0.5*0.25*0.01) / (1 - 0.01)
  EXPECT_NEAR(generic.GetSolidSolContent(), 0.008787878787878789, 1e-14 * 0.0088);
}

TEST(MassBalance, BothFormsAgreeWhenAtomicVolumesAreEqual) {
  std::vector<Element> list = {element("Sc", "0.2", "44.96", 0), element("Al", "99.8", "27", 1)};
  Matrix matrix = aluminium("2e-29");
  std::vector<Precipitate> phases = {
      spherePhase(list, "Al3Sc", "2e-29", {"Sc", "1", "Al", "3"}, {2e-9, 3e-9}, {1e23, 5e22})};
  for (Element& e : list) e.Initialize(list, matrix, phases, true);
  for (size_t k = 0; k < list.size(); ++k) {
    Element simplified = list[k];
    Element generic = list[k];
    generic.SetImprovedMassBalance();
    simplified.MassBalance(matrix, phases, list);
    generic.MassBalance(matrix, phases, list);
    // Same value through two orders of operations: a few ulps.
    EXPECT_NEAR(simplified.GetSolidSolContent(), generic.GetSolidSolContent(), 1e-15);
  }
}

// Solute conservation over a four-entry alloy with three phases (one dormant)
// holding the matrix element too: for every entry, solute in solid solution
// plus solute in the precipitates gives back the nominal content, and the
// solid-solution fractions of the whole list still add up to 1.
TEST(MassBalance, SoluteIsConservedInBothForms) {
  std::vector<Element> base = {element("Mg", "0.6", "24.31", 0), element("Si", "0.8", "28.09", 1),
                               element("Cu", "0.3", "63.55", 2), element("Al", "98.3", "26.98", 3)};
  Matrix matrix = aluminium("1.66e-29");
  std::vector<Precipitate> phases = {
      spherePhase(base, "Mg5Si6", "1.9e-29", {"Mg", "5", "Si", "6"}, {1.5e-9, 3e-9, 4e-9}, {1e23, 4e22, 5e21}),
      spherePhase(base, "theta", "1.6e-29", {"Al", "2", "Cu", "1"}, {5e-9}, {2e21}),
      spherePhase(base, "Mg2Si", "2.3e-29", {"Mg", "2", "Si", "1"}, {6e-9}, {1e21}, true)};
  ASSERT_TRUE(phases[2].IsDormant());
  // atoms per formula unit of each phase, and the entry's share in it
  const double atoms[3] = {11.0, 3.0, 3.0};
  const double stoichiometry[4][3] = {{5, 0, 2}, {6, 0, 1}, {0, 1, 0}, {0, 2, 0}};

  for (bool improved : {false, true}) {
    SCOPED_TRACE(improved ? "generic" : "simplified");
    std::vector<Element> list = base;
    for (Element& e : list) {
      if (improved) e.SetImprovedMassBalance();
      e.Initialize(list, matrix, phases, true);
    }
    for (Element& e : list) e.MassBalance(matrix, phases, list);

    const double VatSS = matrix.GetAtomicVolumeSS();
    double sumSolidSolution = 0.0;
    for (size_t k = 0; k < list.size(); ++k) {
      SCOPED_TRACE(list[k].GetName());
      const double Xss = list[k].GetSolidSolContent();
      sumSolidSolution += Xss;
      // Precipitation drains the solutes and so enriches the matrix element.
      if (k + 1 < list.size()) {
        EXPECT_GT(Xss, 0.0);
        EXPECT_LT(Xss, list[k].GetContentAtFrac());
      } else {
        EXPECT_GT(Xss, list[k].GetContentAtFrac());
      }
      double recovered = 0.0;
      if (improved) {
        // Atoms per unit volume: the solid solution fills the volume the
        // phases leave, each phase packs its own atomic volume.
        double solutionVolume = 1.0;
        double atomsInPhases = 0.0, soluteInPhases = 0.0;
        for (size_t p = 0; p < phases.size(); ++p) {
          const double f = phases[p].VolumeFraction();
          solutionVolume -= f;
          atomsInPhases += f / phases[p].GetAtomicVolume();
          soluteInPhases += stoichiometry[k][p] / atoms[p] * f / phases[p].GetAtomicVolume();
        }
        recovered = (Xss * solutionVolume / VatSS + soluteInPhases) / (solutionVolume / VatSS + atomsInPhases);
      } else {
        // Sites of the solid solution: each phase takes VatSS/Vp * f of them.
        double freeSites = 1.0, soluteInPhases = 0.0;
        for (size_t p = 0; p < phases.size(); ++p) {
          const double sites = VatSS / phases[p].GetAtomicVolume() * phases[p].VolumeFraction();
          freeSites -= sites;
          soluteInPhases += stoichiometry[k][p] / atoms[p] * sites;
        }
        recovered = Xss * freeSites + soluteInPhases;
      }
      // Sums of a few terms of order 1e-2 around 1: relative 1e-13.
      EXPECT_NEAR(recovered, list[k].GetContentAtFrac(), 1e-13 * list[k].GetContentAtFrac());
    }
    EXPECT_NEAR(sumSolidSolution, 1.0, 1e-14);  // four terms, a few ulps each
  }
}

TEST(MassBalance, TheBalanceErrorMeasuresSoluteAgainstTheEntrysCurrentTotal) {
  std::vector<Element> base = {element("Mg", "0.6", "24.31", 0), element("Si", "0.8", "28.09", 1),
                               element("Al", "98.6", "26.98", 2)};
  Matrix matrix = aluminium("1.66e-29");
  std::vector<Precipitate> phases = {
      spherePhase(base, "Mg5Si6", "1.9e-29", {"Mg", "5", "Si", "6"}, {1.5e-9, 3e-9}, {1e23, 4e22})};
  const std::vector<double> fractions = {phases[0].VolumeFraction()};
  for (bool improved : {false, true}) {
    SCOPED_TRACE(improved ? "generic" : "simplified");
    std::vector<Element> list = base;
    for (Element& e : list) {
      if (improved) e.SetImprovedMassBalance();
      e.Initialize(list, matrix, phases, true);
    }
    for (Element& e : list) e.MassBalance(matrix, phases, list);
    // A balanced state: rounding of a few sums around 1.
    for (const Element& e : list) EXPECT_LT(e.SoluteBalanceError(matrix, phases, fractions), 1e-14) << e.GetName();

    // An exchange with a neighbour moves the total by 1e-6 of it; until the
    // balance runs again, the state misses the change, 1e-6 / (1 + 1e-6) of
    // the new total (1e-15: rounding of that difference of sums near 1).
    Element& mg = list[0];
    const double total = mg.GetContentAtFrac();
    mg.SetContentAtFrac(total * (1.0 + 1e-6));
    EXPECT_NEAR(mg.SoluteBalanceError(matrix, phases, fractions), 1e-6 / (1.0 + 1e-6), 1e-15);
    mg.MassBalance(matrix, phases, list);
    EXPECT_LT(mg.SoluteBalanceError(matrix, phases, fractions), 1e-14);
  }
}

TEST(MassBalance, FirstMassBalanceRefusesUnphysicalResults) {
  std::vector<Element> list = {element("Sc", "0.2", "44.96", 0), element("Al", "99.8", "27", 1)};
  Matrix matrix = aluminium("1e-29");
  // rp = 2 and fp = 0.1: more Sc in the phase than the alloy holds, and a
  // matrix entry whose generic balance exceeds 1 (0.99 * 1.1 / 0.9 = 1.21).
  std::vector<Precipitate> phases = {
      spherePhase(list, "ScX", "5e-30", {"Sc", "1"}, {1e-9}, {numberForFraction(0.1, 1e-9)})};
  list[0].SetContentAtFrac(0.01);
  list[1].SetContentAtFrac(0.99);

  ExpectFatal([&] {
    Element e = list[0];
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, phases, list);
  }, "X is not >0 for first massBalance, so initialDistrib have a problem");
  ExpectFatal([&] {
    Element e = list[1];
    e.SetImprovedMassBalance();
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, phases, list);
  }, "Initial Distribution leads to unphysical atomic fractions");
  ExpectFatal([&] {
    Element e = list[0];
    e.SetImprovedMassBalance();
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, phases, list);
  }, "Initial Distribution leads to unphysical atomic fractions");
  // A phase of atomic volume 0 (which the line refuses, but a setter can
  // give) makes rp infinite: not finite is refused.
  std::vector<Precipitate> degenerate = {spherePhase(list, "Zero", "1e-29", {"Sc", "1"}, {}, {})};
  degenerate[0].SetAtomicVolume(0.0);
  ExpectFatal([&] {
    Element e = list[0];
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, degenerate, list);
  }, "X is not >0 for first massBalance, so initialDistrib have a problem");
  // The flag travels with a copy.
  ExpectFatal([&] {
    Element e = list[0];
    e.SetFirstMassBalance(true);
    Element copy = e;
    copy.MassBalance(matrix, phases, list);
  }, "X is not >0 for first massBalance, so initialDistrib have a problem");
}

TEST(MassBalance, PhysicalOrLaterResultsPassSilently) {
  std::vector<Element> list = {element("Sc", "0.2", "44.96", 0), element("Mn", "0", "54.94", 1),
                               element("Al", "99.8", "27", 2)};
  Matrix matrix = aluminium("1e-29");
  std::vector<Precipitate> phases = {
      spherePhase(list, "ScX", "5e-30", {"Sc", "1"}, {1e-9}, {numberForFraction(0.1, 1e-9)})};
  list[0].SetContentAtFrac(0.01);
  list[1].SetContentAtFrac(0.0);
  list[2].SetContentAtFrac(0.99);

  // A result of exactly 0 passes the first balance (Mn is in no phase).
  expectQuiet([&] {
    Element e = list[1];
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, phases, list);
    if (e.GetSolidSolContent() != 0.0) exit(2);
  });
  // Above 1 passes the simplified first balance: 0.99 / (1 - 0.2) = 1.2375.
  expectQuiet([&] {
    Element e = list[2];
    e.SetFirstMassBalance(true);
    e.MassBalance(matrix, phases, list);
    if (!(e.GetSolidSolContent() > 1.2)) exit(2);
  });
  // Outside the first balance a negative result is stored as it is.
  expectQuiet([&] {
    Element e = list[0];
    e.SetFirstMassBalance(true);
    e.SetFirstMassBalance(false);
    e.MassBalance(matrix, phases, list);
    if (!(e.GetSolidSolContent() < 0.0)) exit(2);
  });
}

TEST(MassBalance, UsesTheSolidSolutionAtomicVolumeOfTheMatrix) {
  std::vector<Element> list = {element("C", "0.2", "12.01", 0), element("Nb", "0.1", "92.9", 1),
                               element("Fe", "99.7", "55.85", 2)};
  Matrix matrix;
  matrix.DefineMatrix({"matrix", "Fe", "2.86e-10", "1.18e-29", "55.85"});
  std::vector<Precipitate> phases = {
      spherePhase(list, "NbC", "1.18e-29", {"Nb", "1", "C", "1"}, {2e-9}, {numberForFraction(0.002, 2e-9)})};
  for (Element& e : list) e.Initialize(list, matrix, phases, true);
  Element before = list[1];
  before.MassBalance(matrix, phases, list);
  // Carbon shrinks VatSS, so rp drops below 1 and the phase takes fewer sites.
  matrix.SetAtomicVolumeSS(list, true);
  ASSERT_LT(matrix.GetAtomicVolumeSS(), 1.18e-29);
  Element after = list[1];
  after.MassBalance(matrix, phases, list);
  const double rp = matrix.GetAtomicVolumeSS() / 1.18e-29;
  const double f = phases[0].VolumeFraction();
  const double X0 = list[1].GetContentAtFrac();
  EXPECT_NEAR(before.GetSolidSolContent(), (X0 - 0.5 * f) / (1 - f), 1e-15);
  EXPECT_NEAR(after.GetSolidSolContent(), (X0 - rp * 0.5 * f) / (1 - rp * f), 1e-15);
}
