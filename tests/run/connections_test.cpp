// Solute exchange between connected nodes, on nodes whose contents the tests
// set directly: relaxation rates of slab chains, the two stability bounds,
// the range test, and conservation of the solute over precipitating nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "run/nodekalinor.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

double const eps = std::numeric_limits<double>::epsilon();

// A chain of slabs 0.25 m apart, each of volume 0.25 m3, joined through 1 m2
// (s d = V). D0 = 2^-20 m2/s with Q = 0, so D is the same at every
// temperature and k = D s / (V d) = 2^-16 per s; every number is a power of
// two, so the bounds d^2 / (2 D) = 1 / (2 k) = 32768 s are exact.
std::string SlabChain(int count, std::string const& element = "Cu 1 63.55 9.5367431640625e-07 0") {
  std::string data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element " + element + "\n"
      "noPrecipitation\n"
      "temperatureProfile 0 600 1e5 600\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 1\n"
      "notVerbose\n"
      "nodes " + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    data += "node " + std::to_string(i) + " " + std::to_string(0.25 * i) + " 0 0 0.25\n";
  }
  for (int i = 0; i + 1 < count; ++i) {
    data += "connect " + std::to_string(i) + " " + std::to_string(i + 1) + " 1\n";
  }
  return data;
}
double const k = std::ldexp(1.0, -16);

class Connections : public testing::Test {
protected:
  // The nodes' elements and matrices as they stand, and from them the amount
  // of each solute over the nodes that the run keeps as its start.
  void RecordSoluteAtStart(std::vector<std::vector<Element>>& start, std::vector<Matrix>& startMatrices) {
    for (Kalinor const& node : run->nodes) {
      start.push_back(node.elements);
      startMatrices.push_back(node.matrix);
    }
    run->SoluteAmounts(start, startMatrices, run->soluteAtStart);
  }

  void Build(std::string const& data) {
    testsupport::writeFile("data", data);
    char const* argv[] = {"kalinor", "-file", "data"};
    run = std::make_unique<NodeKalinor>();
    testing::internal::CaptureStdout();
    run->Initialize(3, argv);
    testing::internal::GetCapturedStdout();
  }

  // Solute content x[i] of node i, nominal and in solid solution (nodes
  // without precipitates), the matrix entry holding the rest.
  void SetContents(std::vector<double> const& x) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      std::vector<Element>& list = run->nodes[i].elements;
      for (std::size_t e = 0; e < list.size(); ++e) {
        double const value = e + 1 == list.size() ? 1.0 - x[i] : x[i];
        list[e].SetContentAtFrac(value);
        list[e].SetSolidSolContent(value);
      }
    }
  }

  // One flux step over dt from work copies of the nodes.
  bool Flux(double dt) {
    std::size_t const count = run->nodes.size();
    elements.clear();
    matrices.clear();
    precipitates.clear();
    for (Kalinor& node : run->nodes) {
      node.timeStep = dt;
      elements.push_back(node.elements);
      matrices.push_back(node.matrix);
      precipitates.push_back(node.precipitates);
    }
    if (temperatures.size() != count) temperatures.assign(count, 600.0);
    run->commonTimeStep = dt;
    return run->validFluxManagement(run->nodes, elements, matrices, precipitates, temperatures);
  }

  // Steps forced through below smallestTimeStep, as "log.log" counts them.
  std::size_t ForcedSteps() const {
    std::size_t count = 0;
    for (std::string const& line : testsupport::readLines("log.log")) {
      count += line.find("Time step < lowerLimite") != std::string::npos;
    }
    return count;
  }

  // Nominal solute content of node i after the flux step.
  double Content(std::size_t i) const { return elements[i][0].GetContentAtFrac(); }

  ScopedTempDir dir;
  std::unique_ptr<NodeKalinor> run;
  std::vector<std::vector<Element>> elements;
  std::vector<Matrix> matrices;
  std::vector<std::vector<Precipitate>> precipitates;
  std::vector<double> temperatures;
};

TEST_F(Connections, ChainOfSlabsRelaxesTheMiddleDeviationByOneMinusThreeKDt) {
  Build(SlabChain(3));
  SetContents({0.01, 0.04, 0.01});
  double const dt = 4096.0;  // k dt = 1/16
  ASSERT_TRUE(Flux(dt));
  EXPECT_TRUE(run->soluteExchanged);
  double const sum = Content(0) + Content(1) + Content(2);
  // Each content carries a few roundings of about eps times itself.
  EXPECT_NEAR(sum, 0.06, 8 * eps * 0.06);
  // The deviation of 0.02 is 3.4e16 roundings of 0.04; 1e-12 leaves them room.
  EXPECT_NEAR(Content(1) - sum / 3.0, 0.02 * (1.0 - 3.0 * k * dt), 1e-12 * 0.02);
  EXPECT_EQ(Content(0), Content(2));
  for (std::size_t i = 0; i < 3; ++i) {
    // Re-balanced: without precipitates the solid solution is the nominal content.
    EXPECT_EQ(elements[i][0].GetSolidSolContent(), Content(i));
    EXPECT_NEAR(elements[i][1].GetContentAtFrac(), 1.0 - Content(i), 4 * eps);
  }
}

TEST_F(Connections, TwoNodesRelaxAtTwiceKWhateverTheirInflationFactors) {
  for (double inflation : {1.0, 4.0}) {
    SCOPED_TRACE(inflation);
    Build(SlabChain(2));
    // The factor speeds up node 0's own kinetics, not its exchange.
    run->nodes[0].elements[0].SetInflateDiffusionCoeff(inflation);
    SetContents({0.01, 0.03});
    double const dt = 4096.0;
    ASSERT_TRUE(Flux(dt));
    EXPECT_NEAR(Content(1) - Content(0), 0.02 * (1.0 - 2.0 * k * dt), 1e-12 * 0.02);
  }
}

TEST_F(Connections, StepsAtOrAboveEitherStabilityBoundAreRejected) {
  struct Case {
    char const* name;
    double area;      // m2; s d = V for an area of 1
    double dt;        // s
    double smallest;  // the run's smallestTimeStep, s
    bool accepted;
  };
  // k dt < 1 per connection at each node, and dt < d^2 / (2 D) = 32768 s.
  Case const cases[] = {
      {"slabs at both bounds", 1.0, 32768.0, 1e-9, false},
      {"slabs below both bounds", 1.0, 32767.0, 1e-9, true},
      {"narrow contact at the distance bound", 1.0 / 64, 32768.0, 1e-9, false},
      {"narrow contact below it", 1.0 / 64, 32767.0, 1e-9, true},
      {"wide contact at the bound of the scheme (512 s)", 64.0, 512.0, 1e-9, false},
      {"wide contact below it", 64.0, 511.0, 1e-9, true},
      {"wide contact, a step the distance bound alone lets through", 64.0, 4096.0, 1e-9, false},
      {"no bound at the smallest time step", 64.0, 1000.0, 1000.0, true},
  };
  Build(SlabChain(3));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SetContents({0.01, 0.012, 0.01});
    run->connectionCoefficients.assign(2, c.area);
    run->smallestTimeStep = c.smallest;
    ASSERT_EQ(Flux(c.dt), c.accepted);
    if (!c.accepted || c.smallest >= c.dt) continue;
    // Within the bounds each new content lies between the old contents of
    // the node and its neighbours: no oscillation, no growth.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_GE(Content(i), 0.01);
      EXPECT_LE(Content(i), 0.012);
    }
  }
}

// Two slabs alone: the difference of their contents relaxes by
// 1 - dt (r0 + r1), r_i = D s / (V_i d) = (s / V_i) k in these units, and
// changes sign past 1. Where V = s d that is the bound d^2 / (2 D) = 1 / (2 k);
// through a wider contact or into a smaller node it is below that and below
// each node's own bound, 1 / r_i, which let the pair reach 2. The node with
// the larger rate is named.
TEST_F(Connections, APairIsBoundedByTheRelaxationOfItsDifference) {
  struct Case {
    char const* name;
    double area;     // m2
    double volume1;  // m3, node 1; node 0 holds 0.25
    double dt;       // s
    bool accepted;
    std::size_t limiting;  // named on a refusal
  };
  Case const cases[] = {
      {"s d = V, at the bound", 1.0, 0.25, 32768.0, false, 0},
      {"s d = V, below it", 1.0, 0.25, 32767.0, true, 0},
      {"s d = 64 V: the pair at its bound of 512 s", 64.0, 0.25, 512.0, false, 0},
      {"s d = 64 V, below it", 64.0, 0.25, 511.0, true, 0},
      {"s d = 64 V: a step each node's bound (1024 s) let through", 64.0, 0.25, 1023.0, false, 0},
      {"node 1 a quarter of s d: 1 / (5 k) = 13107.2 s", 1.0, 0.0625, 13108.0, false, 1},
      {"node 1 a quarter of s d, below it", 1.0, 0.0625, 13107.0, true, 0},
      {"s d = V / 64: the distance bound alone", 1.0 / 64, 0.25, 32767.0, true, 0},
  };
  Build(SlabChain(2));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    run->connectionCoefficients.assign(1, c.area);
    run->nodes[1].volume = c.volume1;
    run->fluxLimitingNode = 7;
    SetContents({0.01, 0.012});
    ASSERT_EQ(Flux(c.dt), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(run->fluxLimitingNode, c.limiting);
      continue;
    }
    double const rate = c.area * k * (1.0 + 0.25 / c.volume1);
    // The contents, not powers of two, carry a few roundings of 1e-2 each.
    EXPECT_NEAR(Content(1) - Content(0), 0.002 * (1.0 - rate * c.dt), 16 * eps * 0.01);
    EXPECT_GE(Content(1) - Content(0), 0.0);
  }
}

TEST_F(Connections, AFactorAboveOneBoundsTheStepAsOneDoes) {
  struct Case {
    double coefficient;  // coeffCFLcondition
    double dt;           // s
    bool accepted;
  };
  // Through 64 m2 the middle node relaxes at 2 x 64 k = 1/512 per s, while
  // d^2 / (2 D) stays 32768 s: above 1 the factor of the distance bound
  // grows, that of the scheme's bound stops at 1. Below 1 it is kept.
  Case const cases[] = {
      {3.0, 512.0, false}, {3.0, 511.0, true}, {1e6, 512.0, false},
      {1e6, 511.0, true},  {0.5, 256.0, false}, {0.5, 255.0, true},
  };
  Build(SlabChain(3));
  run->connectionCoefficients.assign(2, 64.0);
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coefficient << " " << c.dt);
    run->coeffCFLcondition = c.coefficient;
    SetContents({0.01, 0.012, 0.01});
    ASSERT_EQ(Flux(c.dt), c.accepted);
    if (!c.accepted) continue;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_GE(Content(i), 0.01);
      EXPECT_LE(Content(i), 0.012);
    }
  }
}

TEST_F(Connections, ContentsOutsideZeroToOneOrNotANumberRejectTheStep) {
  Build(SlabChain(3));
  run->connectionCoefficients.assign(2, 64.0);
  run->smallestTimeStep = 1e6;  // no stability bound: only the range test
  // k dt = 4 drives the middle content far below 0.
  SetContents({0.01, 0.04, 0.01});
  EXPECT_FALSE(Flux(4096.0));
  // A node without volume (never read so) has no site: 0 / 0.
  run->nodes[2].volume = 0.0;
  SetContents({0.01, 0.02, 0.02});
  EXPECT_FALSE(Flux(1.0));
}

TEST_F(Connections, EqualContentsExchangeNothingAndLeaveTheTrialStateExactly) {
  Build(SlabChain(3));
  SetContents({0.02, 0.02, 0.02});
  // Different temperatures change D, not the concentrations.
  temperatures = {600.0, 700.0, 800.0};
  ASSERT_TRUE(Flux(4096.0));
  EXPECT_FALSE(run->soluteExchanged);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t e = 0; e < 2; ++e) {
      EXPECT_EQ(elements[i][e].GetContentAtFrac(), run->nodes[i].elements[e].GetContentAtFrac());
      EXPECT_EQ(elements[i][e].GetSolidSolContent(), run->nodes[i].elements[e].GetSolidSolContent());
    }
  }
  // A mechanics-only run moves nothing, whatever the contents.
  SetContents({0.01, 0.04, 0.01});
  run->onlyMechanic = true;
  ASSERT_TRUE(Flux(1e9));
  EXPECT_EQ(Content(1), 0.04);
}

TEST_F(Connections, InterstitialsMoveBetweenTheSitesAndLeaveTheMatrixAtoms) {
  Build(SlabChain(2, "C 0.1 12.01 9.5367431640625e-07 0"));
  SetContents({0.01, 0.03});
  std::vector<double> sites, matrixAtoms, carbonBefore;
  for (std::size_t i = 0; i < run->nodes.size(); ++i) {
    Kalinor const& node = run->nodes[i];
    // The atoms of the node, as the exchange counts them.
    sites.push_back(node.volume / run->meanVatNodeI(run->nodes, i));
    matrixAtoms.push_back(sites.back() * node.elements[1].GetContentAtFrac());
    carbonBefore.push_back(sites.back() * node.elements[0].GetContentAtFrac());
  }
  ASSERT_TRUE(Flux(4096.0));
  // With the matrix atoms of each node unchanged, the new fractions give the
  // carbon atoms of each node; their sum is the carbon there was.
  double carbonAfter = 0.0;
  for (std::size_t i = 0; i < 2; ++i) {
    carbonAfter += matrixAtoms[i] * elements[i][0].GetContentAtFrac() / elements[i][1].GetContentAtFrac();
  }
  double const carbon = carbonBefore[0] + carbonBefore[1];
  EXPECT_NEAR(carbonAfter, carbon, 1e-12 * carbon);
  EXPECT_LT(Content(1), 0.03);
}

TEST_F(Connections, PrecipitatingNodesConserveTheSolute) {
  // Three Al-Sc nodes 1 um apart, of different volumes, holding Al3Sc.
  Build(
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 164000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "temperatureProfile 0 623 1e5 623\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 1\n"
      "notVerbose\n"
      "nodes 3\n"
      "node 0 0 0 0 1e-18\nnode 1 1e-6 0 0 2e-18\nnode 2 2e-6 0 0 0.5e-18\n"
      "connect 0 1 1e-12\nconnect 1 2 1e-12\n");
  double const nominal[] = {0.002, 0.001, 0.0015};
  // Solid solutions of about 1.4e-3, 0.8e-3 and 1.1e-3.
  double const radii[][2] = {{2e-9, 3e-9}, {1e-9, 2e-9}, {2e-9, 2.5e-9}};
  for (std::size_t i = 0; i < 3; ++i) {
    Kalinor& node = run->nodes[i];
    node.precipitates[0].DefineInitialDistribution({radii[i][0], radii[i][1]}, {1e22, 2e22});
    node.elements[0].SetContentAtFrac(nominal[i]);
    node.elements[1].SetContentAtFrac(1.0 - nominal[i]);
    for (Element& element : node.elements) element.MassBalance(node.matrix, node.precipitates, node.elements);
  }
  temperatures.assign(3, 623.0);
  // sum_i V_i X0_i of entry e over the given element lists.
  auto solute = [&](auto const& lists, std::size_t e) {
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) sum += run->nodes[i].volume * lists[i][e].GetContentAtFrac();
    return sum;
  };
  std::vector<std::vector<Element>> before;
  for (Kalinor const& node : run->nodes) before.push_back(node.elements);
  // k dt is about 0.1 for the smallest node: a large exchange.
  ASSERT_TRUE(Flux(1e4));
  ASSERT_TRUE(run->soluteExchanged);
  // The sums add three terms of one sign: 1e-12 is rounding with room.
  for (std::size_t e = 0; e < 2; ++e) EXPECT_NEAR(solute(elements, e), solute(before, e), 1e-12 * solute(before, e));
  EXPECT_LT(Content(0), nominal[0]);
  // The solid solution of each node is balanced against its precipitates:
  // X0 = Xss (1 - a f) + a x f, a = VatSS / Vat(Al3Sc), x = 1/4 for Sc.
  for (std::size_t i = 0; i < 3; ++i) {
    double const f = precipitates[i][0].VolumeFraction();
    double const a = matrices[i].GetAtomicVolumeSS() / 1.7268e-29;
    double const xss = elements[i][0].GetSolidSolContent();
    EXPECT_NEAR(xss * (1.0 - a * f) + a * 0.25 * f, Content(i), 1e-12 * Content(i));
  }
}

TEST_F(Connections, AfterAnExchangeTheNextTrialIsMeasuredFromTheExchangedState) {
  // The contents change only through the exchange. Measured against the
  // contents before it, every trial after a large exchange would fail until
  // the step falls below smallestTimeStep.
  Build(SlabChain(2) + "criterion solContent\n");
  SetContents({0.01, 0.03});
  for (Kalinor& node : run->nodes) node.StoreCriterionValues(node.elements, node.precipitates, 600.0);
  testing::internal::CaptureStdout();
  run->Run();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ForcedSteps(), 0u);
  std::vector<double> contents;
  for (Kalinor const& node : run->nodes) {
    contents.push_back(node.elements[0].GetSolidSolContent());
    ASSERT_EQ(node.criterionValues.size(), 2u);
    EXPECT_EQ(node.criterionValues[0], node.elements[0].GetSolidSolContent());
  }
  // Over three relaxation times 1 / (2 k) the difference falls well below
  // a tenth of what it was.
  EXPECT_LT(contents[1] - contents[0], 0.002);
  EXPECT_GT(contents[1] - contents[0], 0.0);
}

TEST_F(Connections, AfterAnExchangeTheCriticalRadiiAreMeasuredFromTheExchangedState) {
  // Two precipitating Al-Sc nodes, one with half the scandium.
  Build(
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 164000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType lin\ntargetClassNumber 50\n"
      "temperatureProfile 0 623 1e4 623\n"
      "savethermodynamics resultsThermo 10\nsavedistribution distribution 100\nnotVerbose\n"
      "nodes 2\nnode 0 0 0 0 1e-18\nnode 1 1e-6 0 0 1e-18\nconnect 0 1 1e-12\n");
  Kalinor& node = run->nodes[1];
  node.elements[0].SetContentAtFrac(0.5 * node.elements[0].GetContentAtFrac());
  node.elements[1].SetContentAtFrac(1.0 - node.elements[0].GetContentAtFrac());
  for (Element& element : node.elements) element.MassBalance(node.matrix, node.precipitates, node.elements);
  double const start = node.elements[0].GetContentAtFrac();
  auto scandium = [&] {
    double sum = 0.0;
    for (Kalinor const& each : run->nodes) sum += each.volume * each.elements[0].GetContentAtFrac();
    return sum;
  };
  double const total = scandium();
  testing::internal::CaptureStdout();
  run->Run();
  testing::internal::GetCapturedStdout();
  // Node 0 precipitates more, so its solid solution is the leaner one and
  // draws scandium from node 1.
  EXPECT_LT(run->nodes[1].elements[0].GetContentAtFrac(), 0.97 * start);
  // Conserved over the whole run; 1e-9 bounds the rounding of its ~700 steps.
  EXPECT_NEAR(scandium(), total, 1e-9 * total);
  // Only the first step of each node, tried against a reference R* of 0
  // before any nucleation, goes down to smallestTimeStep.
  EXPECT_EQ(ForcedSteps(), 2u);
}

}  // namespace

// The amount of each solute over the nodes, against the amount recorded at
// the start: an exchange passes, a state that lost or gained solute is
// named, from just above the tolerance on.
TEST_F(Connections, ASoluteAmountThatChangedOverTheNodesIsCaught) {
  Build(SlabChain(3));
  SetContents({0.01, 0.02, 0.04});
  std::vector<std::vector<Element>> start;
  std::vector<Matrix> startMatrices;
  RecordSoluteAtStart(start, startMatrices);
  ASSERT_EQ(run->soluteAtStart.size(), 1u);
  // Equal volumes: the Cu atoms are 0.07 V / Vat.
  double const atoms = 0.25 / 1.6484e-29;
  EXPECT_NEAR(run->soluteAtStart[0], 0.07 * atoms, 1e-15 * 0.07 * atoms);

  ASSERT_TRUE(Flux(4096.0));
  ASSERT_TRUE(run->soluteExchanged);
  EXPECT_EQ(run->LostSolute(elements, matrices), "");

  // Node 2 holds 4/7 of the Cu: a relative change c of the total is a change
  // of 7/4 c of its content. The tolerance is 1e-9.
  struct Case {
    double change;
    bool caught;
  } const cases[] = {{0.0, false}, {0.9e-9, false}, {-0.9e-9, false}, {1.1e-9, true}, {-1.1e-9, true}, {0.1, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.change);
    std::vector<std::vector<Element>> changed = start;
    changed[2][0].SetContentAtFrac(0.04 * (1.0 + 1.75 * c.change));
    std::string const lost = run->LostSolute(changed, startMatrices);
    if (!c.caught) {
      EXPECT_EQ(lost, "");
      continue;
    }
    EXPECT_EQ(lost.rfind("the amount of Cu over the 3 connected nodes differs from its amount at the start of the run "
                         "by a relative ",
                         0),
              0u)
        << lost;
    // The change printed to six digits.
    EXPECT_NEAR(std::stod(lost.substr(lost.rfind(' ') + 1)), std::fabs(c.change), 1e-5 * std::fabs(c.change));
  }
}

// Carbon takes no lattice site, so a node's atoms follow its nominal carbon:
// the atoms an exchange leaves a node are those the next exchange finds
// there, and the carbon and the copper over the nodes stay as they were
// through many exchanges (before, the count of the next step came from the
// solid solution's carbon and drifted).
TEST_F(Connections, InterstitialExchangesOneAfterTheOtherKeepTheSoluteOverTheNodes) {
  Build(SlabChain(3, "C 0.1 12.01 9.5367431640625e-07 0\nelement Cu 1 63.55 9.5367431640625e-07 0"));
  ASSERT_EQ(run->nodes[0].elements.size(), 3u);
  std::vector<double> const carbon = {0.01, 0.03, 0.02};
  std::vector<double> const copper = {0.02, 0.01, 0.005};
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<Element>& list = run->nodes[i].elements;
    double const values[] = {carbon[i], copper[i], 1.0 - carbon[i] - copper[i]};
    for (std::size_t e = 0; e < 3; ++e) {
      list[e].SetContentAtFrac(values[e]);
      // A solid solution poorer in carbon than the node, as when carbides
      // hold some: the atomic volume of the matrix follows it.
      list[e].SetSolidSolContent(e == 0 ? 0.5 * values[e] : values[e]);
    }
    run->nodes[i].matrix.SetAtomicVolumeSS(list, false);
  }
  std::vector<std::vector<Element>> start;
  std::vector<Matrix> startMatrices;
  RecordSoluteAtStart(start, startMatrices);
  for (int step = 0; step < 20; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(Flux(4096.0));
    ASSERT_TRUE(run->soluteExchanged);
    // Committed as the run commits an accepted step.
    for (std::size_t i = 0; i < 3; ++i) {
      run->nodes[i].elements = elements[i];
      run->nodes[i].matrix = matrices[i];
    }
    // Amounts counted independently: each node's lattice sites (V over
    // the matrix atomic volume) hold all but its carbon, so it holds
    // sites / (1 - X0 C) atoms.
    for (std::size_t e = 0; e < 2; ++e) {
      double before = 0.0;
      double after = 0.0;
      for (std::size_t i = 0; i < 3; ++i) {
        double const sites = 0.25 / 1.6484e-29;
        before += start[i][e].GetContentAtFrac() * sites / (1.0 - start[i][0].GetContentAtFrac());
        after += elements[i][e].GetContentAtFrac() * sites / (1.0 - elements[i][0].GetContentAtFrac());
      }
      // Each step rounds each content to some 1e-16.
      EXPECT_NEAR(after, before, 1e-13 * before);
    }
    EXPECT_EQ(run->LostSolute(elements, matrices), "");
  }
}
