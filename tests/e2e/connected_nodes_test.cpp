// Connected nodes run through the binary: nodes that are copies of one node
// have no gradient, so connecting them changes nothing but the loop; nodes
// that nodeProperty lines make different relax towards each other as the
// diffusion between them prescribes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

TEST(ConnectedNodes, IdenticalNodesWriteTheRowsOfUnconnectedNodes) {
  ScopedTempDir dir;
  std::string const nodes = "nodes 3\nnode 0 0 0 0 1e-9\nnode 1 1e-3 0 0 1e-9\nnode 2 2e-3 0 0 1e-9\n";
  std::string const profile = "0 623 1e3 623";
  ASSERT_EQ(e2e::runData(e2e::alscData(profile, "", nodes)).exitStatus, 0);
  std::vector<std::vector<std::vector<double>>> separate;
  for (int i = 0; i < 3; ++i) {
    separate.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3));
  }

  auto const result = e2e::runData(e2e::alscData(profile, "connect 0 1 1e-6\nconnect 2 1 1e-6\n", nodes));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const console = e2e::splitLines(result.console);
  std::size_t line = 0;
  while (line < console.size() && console[line] != "2 connections") ++line;
  ASSERT_LT(line + 2, console.size());
  EXPECT_EQ(console[line + 1], "Connection 0 in NodeKalinor: OK");
  EXPECT_EQ(console[line + 2], "Connection 1 in NodeKalinor: OK");
  EXPECT_EQ(result.console.find("Computation ended"), std::string::npos);
  EXPECT_EQ(console[console.size() - 4].compare(0, 12, "Time steps: "), 0);

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3);
    // All but the forced final row, which only the node-by-node loop writes.
    ASSERT_GT(separate[i].size(), 10u);
    EXPECT_EQ(rows, std::vector<std::vector<double>>(separate[i].begin(), separate[i].end() - 1));
  }
}

// A chain of slabs 0.25 m apart, each of volume 0.25 m3, joined through 1 m2
// (s d = V), without precipitates. D0 = 2^-20 m2/s with Q = 0, so that
// k = D s / (V d) = 2^-16 per s at every temperature and the profile ends at
// t = 1/k. The last node starts twice as rich in Cu. The stability factor
// 0.005 keeps k dt small, so that the explicit steps follow the exponential:
// the error of their product, about the sum of (rate dt)^2 / 2, stays near 1 %.
std::string RichEndSlabs(int count) {
  std::string data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Cu 1 63.55 9.5367431640625e-07 0\n"
      "noPrecipitation\n"
      "temperatureProfile 0 600 65536 600\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 1\n"
      "notVerbose\n"
      "coeffCFLcondition 0.005\n"
      "nodes " + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) data += "node " + std::to_string(i) + " " + std::to_string(0.25 * i) + " 0 0 0.25\n";
  for (int i = 0; i + 1 < count; ++i) data += "connect " + std::to_string(i) + " " + std::to_string(i + 1) + " 1\n";
  return data;
}

double const k = std::ldexp(1.0, -16);
enum Column { kTime = 0, kStep, kT, kXCu };

// Runs the slab chain with node `rich` given 2 wt% Cu and checks that its
// deviation from the mean decays as the eigenmode of the given rate (in
// units of k): each row multiplies it by 1 - rate k dt of the row's step,
// and at t = 1/k it is e^-rate of its start. The rows of all nodes.
std::vector<std::vector<std::vector<double>>> RelaxesAsEigenmode(int count, int rich, double rate) {
  std::string const data =
      RichEndSlabs(count) + "nodeProperty " + std::to_string(rich) + " " + std::to_string(rich) +
      " element Cu 2 63.55 9.5367431640625e-07 0\n";
  auto const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<std::vector<double>>> rows;
  for (int i = 0; i < count; ++i) rows.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3));
  std::size_t const n = rows[0].size();
  for (std::vector<std::vector<double>> const& node : rows) EXPECT_EQ(node.size(), n);
  EXPECT_GT(n, 100u);
  if (testing::Test::HasFailure()) return rows;

  auto sum = [&](std::size_t row) {
    double total = 0.0;
    for (int i = 0; i < count; ++i) total += rows[i][row][kXCu];
    return total;
  };
  auto deviation = [&](std::size_t row) { return rows[rich][row][kXCu] - sum(row) / count; };
  double const total0 = sum(0);
  double const deviation0 = deviation(0);
  for (std::size_t r = 1; r < n; ++r) {
    SCOPED_TRACE(r);
    for (int i = 0; i < count; ++i) EXPECT_EQ(rows[i][r][kTime], rows[0][r][kTime]);
    // Every step exchanges atoms, never creates them: what remains is the
    // rounding of the contents over some hundred steps and of their 15
    // printed digits, far below 1e-12.
    EXPECT_NEAR(sum(r), total0, 1e-12 * total0);
    // The deviation is known to a few 1e-17 (printed digits) against at
    // least 1e-4 of the content: 1e-10 of the factor is ample.
    double const dt = rows[0][r][kStep];
    EXPECT_NEAR(deviation(r) / deviation(r - 1), 1.0 - rate * k * dt, 1e-10);
  }
  EXPECT_EQ(rows[0][n - 1][kTime], 1.0 / k);
  EXPECT_NEAR(deviation(n - 1) / deviation0, std::exp(-rate), 0.03 * std::exp(-rate));
  return rows;
}

TEST(ConnectedNodes, ThreeSlabsWithARicherMiddleRelaxAsThePureEigenmode) {
  ScopedTempDir dir;
  std::vector<std::vector<std::vector<double>>> const rows = RelaxesAsEigenmode(3, 1, 3.0);
  ASSERT_EQ(rows.size(), 3u);
  // The two ends see the same middle node: equal to the last bit.
  EXPECT_EQ(rows[0], rows[2]);
}

TEST(ConnectedNodes, TwoSlabsRelaxAtTwiceK) {
  ScopedTempDir dir;
  RelaxesAsEigenmode(2, 1, 2.0);
}

// Two Al-0.2 wt% Sc slabs 0.1 um apart (s d = V), held at 623 K and 673 K:
// k = D/d^2 is about 1e-3 per s at 623 K, so solute moves within the run.
TEST(ConnectedNodes, AlScNodesAtTwoTemperaturesConserveTheirSoluteAndFeedTheColderOne) {
  ScopedTempDir dir;
  std::string const nodes = "nodes 2\nnode 0 0 0 0 1e-21\nnode 1 1e-7 0 0 1e-21\nconnect 0 1 1e-14\n";
  std::string const profiles = "nodeProperty 0 0 temperatureProfile 0 623 500 623\n"
                               "nodeProperty 1 1 temperatureProfile 0 673 500 673\n";
  auto const result = e2e::runData(e2e::alscData("0 600 500 600", "notVerbose\n" + profiles, nodes));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const cold = e2e::numericRows("resultsThermo_0.dat", 3);
  std::vector<std::vector<double>> const hot = e2e::numericRows("resultsThermo_1.dat", 3);
  ASSERT_EQ(cold.size(), hot.size());
  ASSERT_GT(cold.size(), 50u);
  EXPECT_EQ(cold.front()[kT], 623.0);
  EXPECT_EQ(hot.front()[kT], 673.0);

  // The nominal Sc content that a node's balance holds, from its printed
  // solid solution X and Al3Sc fraction f: X (1 - r f) + r f / 4, with
  // r = Vat(Al) / Vat(Al3Sc).
  double const r = 1.6484e-29 / 1.7268e-29;
  enum { kX = 3, kFv = 7 };
  auto nominal = [&](std::vector<double> const& row) { return row[kX] * (1.0 - r * row[kFv]) + 0.25 * r * row[kFv]; };
  double const total0 = nominal(cold.front()) + nominal(hot.front());
  for (std::size_t i = 0; i < cold.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(cold[i][kTime], hot[i][kTime]);
    // Equal volumes: the sum of the nominal contents is the solute of the
    // pair. 15 printed digits reproduce each term to about 1e-14.
    EXPECT_NEAR(nominal(cold[i]) + nominal(hot[i]), total0, 1e-9 * total0);
  }
  // At 673 K less Al3Sc forms and more Sc stays in solution: Sc diffuses
  // to the colder node, whose precipitates take it up.
  EXPECT_GT(cold.back()[kFv], 2.0 * hot.back()[kFv]);
  EXPECT_GT(nominal(cold.back()), 1.1 * nominal(cold.front()));
  EXPECT_LT(nominal(hot.back()), 0.9 * nominal(hot.front()));
}

// Three Al-Sc nodes 1 mm apart without precipitation, the middle one richer:
// each node relaxes towards its neighbours at D s / (V d) = 1e-3 per s per
// connection, so the middle node's own content keeps a positive weight in
// an explicit step only below 500 s, far below the 1500 s of the distance
// bound with a factor of 3.
std::string ThreeNodeExchange(std::string const& coefficient) {
  return "matrix Al 4.05e-10 1.6608e-29 26.982\n"
         "element Sc 0.2 44.956 1e-09 0\n"
         "noPrecipitation\n"
         "temperatureProfile 0 623 100000 623\n"
         "savethermodynamics resultsThermo 1\n"
         "savedistribution distribution 100\n"
         "nodes 3\n"
         "node 0 0 0 0 1e-09\nnode 1 0.001 0 0 1e-09\nnode 2 0.002 0 0 1e-09\n"
         "connect 0 1 1e-06\nconnect 1 2 1e-06\n"
         "nodeProperty 1 1 element Sc 0.5 44.956 1e-09 0\n"
         "coeffCFLcondition " + coefficient + "\n";
}

TEST(ConnectedNodes, AnExchangeFactorAboveOneNeverLetsAContentOvershootItsNeighbours) {
  struct Case {
    char const* coefficient;
    char const* shown;  // as the warning writes it, with six significant digits
    bool overridden;
  };
  Case const cases[] = {{"3", "3", true}, {"1e6", "1e+06", true}, {"1", "1", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.coefficient);
    ScopedTempDir dir;
    auto const result = e2e::runData(ThreeNodeExchange(c.coefficient));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::string const warning = std::string("WARNING: coeffCFLcondition (") + c.shown +
                                ") is above the stable limit of the exchange between connected nodes (1): "
                                "the common step is bounded as with 1.";
    std::size_t const expected = c.overridden ? 1u : 0u;
    EXPECT_EQ(e2e::countLines(e2e::splitLines(result.console), warning), expected);
    EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), warning), expected);
    if (!c.overridden) {
      EXPECT_EQ(result.console.find("WARNING: coeffCFLcondition"), std::string::npos);
    }

    std::vector<std::vector<std::vector<double>>> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 2));
    std::size_t const n = rows[0].size();
    ASSERT_GT(n, 10u);
    for (std::vector<std::vector<double>> const& node : rows) ASSERT_EQ(node.size(), n);
    std::size_t const kX = 3;  // X_Sc
    double const mean = (rows[0][0][kX] + rows[1][0][kX] + rows[2][0][kX]) / 3.0;
    for (std::size_t r = 1; r < n; ++r) {
      SCOPED_TRACE(r);
      for (int i = 0; i < 3; ++i) {
        // The contents before the step of node i and its neighbours.
        double low = rows[i][r - 1][kX];
        double high = low;
        for (int j = std::max(i - 1, 0); j <= std::min(i + 1, 2); ++j) {
          low = std::min(low, rows[j][r - 1][kX]);
          high = std::max(high, rows[j][r - 1][kX]);
        }
        // 15 printed digits and a few roundings per step: 1e-12 of the
        // content, against an overshoot of the order of the difference.
        EXPECT_GE(rows[i][r][kX], low - 1e-12 * high);
        EXPECT_LE(rows[i][r][kX], high + 1e-12 * high);
      }
    }
    // Equal volumes: the uniform end is the mean of the starting contents
    // (1.80e-3); 1 % is the tolerance the relaxation has to meet by then.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rows[i][n - 1][kTime], 1e5);
      EXPECT_NEAR(rows[i][n - 1][kX], mean, 0.01 * mean);
    }
  }
}

// Two precipitating Al-Sc nodes 2 nm apart, at 723 and 623 K, in contact
// through 1e-15 m2: the distance bound of their connection, d^2 / (2 D) =
// 0.212 s with the Sc diffusion coefficient of the colder node, holds the
// common step; the relaxation bound of their 1e-21 m3 lies a thousand times
// higher.
TEST(ConnectedNodes, AnExchangeFactorAboveOneBoundsTheConnectionAsOneDoes) {
  struct Case {
    char const* coefficient;  // coeffCFLcondition
    double factor;            // the factor the bound takes
  };
  Case const cases[] = {{"0.5", 0.5}, {"1", 1.0}, {"10", 1.0}, {"100", 1.0}};
  double const diffusion = 5.31e-4 * std::exp(-164000.0 / (8.314 * 623.0));
  double const bound = 2e-9 * 2e-9 / 2.0 / diffusion;
  std::vector<std::string> const files = {"resultsThermo_0.dat", "resultsThermo_1.dat", "distributionAl3Sc_0.dat",
                                          "distributionAl3Sc_1.dat"};
  std::vector<std::string> ofOne;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.coefficient);
    ScopedTempDir dir;
    auto const result = e2e::runData(e2e::alscData(
        "0 723 100 723",
        "notVerbose\nnodeProperty 1 1 temperatureProfile 0 623 100 623\ncoeffCFLcondition " +
            std::string(c.coefficient) + "\n",
        "nodes 2\nnode 0 0 0 0 1e-21\nnode 1 2e-9 0 0 1e-21\nconnect 0 1 1e-15\n"));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_1.dat", 2);
    ASSERT_GT(rows.size(), 100u);
    double longest = 0.0;
    for (std::size_t r = 1; r < rows.size(); ++r) longest = std::max(longest, rows[r][kTime] - rows[r - 1][kTime]);
    // Halved after a refusal and grown by 1.1 after an acceptance, the step
    // that the bound holds comes within a tenth of it from below; the times
    // carry 15 digits.
    EXPECT_LT(longest, c.factor * bound);
    EXPECT_GT(longest, 0.5 * c.factor * bound);
    if (c.factor != 1.0) continue;
    std::vector<std::string> written;
    for (std::string const& file : files) written.push_back(testsupport::readFile(file));
    if (ofOne.empty()) {
      ofOne = written;
      continue;
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
      EXPECT_TRUE(written[f] == ofOne[f]) << files[f] << " differs from that of coeffCFLcondition 1";
    }
  }
}

// Two Al-Cu nodes 1 mm apart through 1e-6 m2 (s d = 1e-9 m3), node 1 twice as
// rich, D = 1e-12 m2/s at 600 K. Alone, the pair relaxes the difference of its
// contents at k = D s (1 / V0 + 1 / V1) / d, exp(-k t) for two well-mixed
// volumes, and an explicit step multiplies it by 1 - k dt: past k dt = 1 the
// contents swap their order. With V = s d, k is 2 D / d^2 and the bound
// d^2 / (2 D) = 5e5 s of the connection holds k dt below 1; with V below
// s d it does not, and each node's own bound, D s / (V d) dt < 1, only holds
// k dt below 2. Under that bound alone, a first step of 9e4 s (k dt = 1.8)
// makes the difference of nodes of 1e-10 m3 change sign at each step, and one
// of 4.95e5 s makes that of nodes 2 % below s d change sign by 1 % of
// itself; the run must shorten both. Just above s d the step of 4.95e5 s
// (k dt = 0.97) keeps the order and is let through. A heating ramp of nodes
// of 1e-12 m3, 0.1 mm apart (s d = 1e-10 m3), from the default first step,
// keeps the order too while D grows with the temperature.
TEST(ConnectedNodes, TwoConnectedNodesNeverSwapTheOrderOfTheirContents) {
  struct Case {
    char const* name;
    char const* volume;      // m3, both nodes
    char const* distance;    // m
    char const* element;     // Cu content (wt%), molar mass, D0, Q
    char const* profile;     // temperatureProfile
    char const* initialDT;   // s; empty for the default
    double k;                // per s; 0 where D changes along the ramp
    double firstStep;        // s, the first step taken; 0 where not checked
  };
  Case const cases[] = {
      {"nodes a tenth of s d", "1e-10", "0.001", "63.55 1e-12 0", "0 600 4e5 600", "9e4", 2e-5, 4.5e4},
      {"nodes 2 % below s d", "0.98e-9", "0.001", "63.55 1e-12 0", "0 600 2e6 600", "4.95e5", 2e-6 / 0.98,
       2.475e5},
      {"nodes of s d", "1e-9", "0.001", "63.55 1e-12 0", "0 600 2e6 600", "4.95e5", 2e-6, 4.95e5},
      {"nodes 2 % above s d", "1.02e-9", "0.001", "63.55 1e-12 0", "0 600 2e6 600", "4.95e5", 2e-6 / 1.02,
       4.95e5},
      {"heating ramp, nodes a hundredth of s d", "1e-12", "0.0001", "63.55 6.5e-5 135000", "0 400 1e4 900", "",
       0.0, 0.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::string const initial = *c.initialDT == '\0' ? "" : std::string("initialDT ") + c.initialDT + "\n";
    auto const result = e2e::runData(
        "matrix Al 4.05e-10 1.6608e-29 26.982\n"
        "element Cu 1.0 " + std::string(c.element) + "\n"
        "noPrecipitation\n"
        "temperatureProfile " + c.profile + "\n" + initial +
        "savethermodynamics resultsThermo 1\n"
        "savedistribution distribution 1000\n"
        "notVerbose\n"
        "nodes 2\n"
        "node 0 0 0 0 " + c.volume + "\n"
        "node 1 " + c.distance + " 0 0 " + c.volume + "\n"
        "connect 0 1 1e-6\n"
        "nodeProperty 1 1 element Cu 2.0 " + c.element + "\n");
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::vector<double>> const rows0 = e2e::numericRows("resultsThermo_0.dat", 2);
    std::vector<std::vector<double>> const rows1 = e2e::numericRows("resultsThermo_1.dat", 2);
    ASSERT_EQ(rows0.size(), rows1.size());
    ASSERT_GT(rows0.size(), 5u);
    ASSERT_EQ(rows0[0][kTime], 0.0);
    auto difference = [&](std::size_t r) { return rows1[r][kXCu] - rows0[r][kXCu]; };
    double const start = difference(0);
    ASSERT_GT(start, 4e-3);
    if (c.firstStep > 0.0) {
      EXPECT_EQ(rows0[1][kStep], c.firstStep);
    }
    // Contents of ~5e-3 printed with 15 digits: the difference is known to
    // ~1e-17; the exchange itself rounds far below. The factor 1 - k dt of
    // a step holds to a few roundings: 1e-10 of the difference is ample.
    double const printed = 1e-16;
    for (std::size_t r = 1; r < rows0.size(); ++r) {
      SCOPED_TRACE(rows0[r][kTime]);
      double const before = difference(r - 1);
      double const after = difference(r);
      EXPECT_GE(after, -printed);
      EXPECT_LE(after, before + printed);
      if (c.k == 0.0) continue;
      double const dt = rows0[r][kStep];
      EXPECT_LE(c.k * dt, 1.0);
      EXPECT_NEAR(after, (1.0 - c.k * dt) * before, printed + 1e-10 * before);
      // 1 - k dt <= exp(-k dt): never above the exact relaxation.
      EXPECT_LE(after, start * std::exp(-c.k * rows0[r][kTime]) + printed);
    }
  }
}

// Three slabs 0.25 m apart, each of 0.0625 m3, joined through 1 m2, without
// precipitates; D0 = 2^-20 m2/s with Q = 0, so that each connection pulls
// the middle node at D s / (V d) = 2^-14 per s, and the two together at
// 2^-13. The ends hold no Sc, a content at its bound; the middle 0.8 wt%.
// The profile is one step of 2^13 (1 - 2^-53) s, one rounding short of the
// middle node's bound (2^-13 dt < 1): the middle node passes nearly all its
// Sc to the ends, keeping some 5e-19, and the sums of its atoms leave its
// Al content at 1.0000000000000002 by rounding alone. That content is the
// bound, and the step stands; were it refused, the profile would take two
// steps.
TEST(ConnectedNodes, AContentPastItsBoundByRoundingAfterTheExchangeIsTheBound) {
  ScopedTempDir dir;
  std::string const element = " 44.96 9.5367431640625e-07 0\n";
  auto const result = e2e::runData(
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0" + element +
      "noPrecipitation\n"
      "temperatureProfile 0 600 8191.9999999999991 600\n"
      "initialDT 8191.9999999999991\n"
      "savethermodynamics resultsThermo 1\n"
      "savedistribution distribution 1\n"
      "notVerbose\n"
      "outputPrecision 17\n"
      "nodes 3\n"
      "node 0 0 0 0 0.0625\nnode 1 0.25 0 0 0.0625\nnode 2 0.5 0 0 0.0625\n"
      "connect 0 1 1\nconnect 1 2 1\n"
      "nodeProperty 1 1 element Sc 0.8" + element);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(testsupport::fileExists("computation.end"));
  double const end = 8192.0 - std::ldexp(1.0, -40);
  enum { kXSc = 3, kXAl = 4 };
  std::vector<std::vector<std::vector<double>>> rows;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    rows.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 2));
    ASSERT_EQ(rows[i].size(), 2u) << "the step of the whole profile was refused and taken again shorter";
    ASSERT_EQ(rows[i][1].size(), 5u);
    EXPECT_EQ(rows[i][1][kTime], end);
    EXPECT_EQ(rows[i][1][kStep], end);
  }
  double const start = rows[1][0][kXSc];
  ASSERT_GT(start, 4e-3);
  // The middle node: what one rounding short of the bound leaves, X 2^-53,
  // about 5e-19; its Al content at the bound exactly.
  EXPECT_GE(rows[1][1][kXSc], 0.0);
  EXPECT_LT(rows[1][1][kXSc], 1e-17);
  EXPECT_EQ(rows[1][1][kXAl], 1.0);
  // The ends share the Sc, each half of it to a few roundings.
  for (int i : {0, 2}) {
    EXPECT_EQ(rows[i][0][kXSc], 0.0);
    EXPECT_NEAR(rows[i][1][kXSc], start / 2.0, 1e-14 * start);
  }
}

// Two Al-Sc nodes without precipitation, one richer, whose exchange would
// relax them in far less than smallestTimeStep: through an area of 1e30 m2,
// or into a node of 1e-30 m3; the node whose exchange refused the last step
// is named. A common step of 1e-10 s that never grows is refused by nothing:
// no node held it down. Nor is one just above smallestTimeStep, which
// nothing that follows the data cut short.
TEST(ConnectedNodes, ACommonStepThatStaysAtSmallestTimeStepEndsTheRun) {
  struct Case {
    char const* name;
    char const* nodes;
    char const* smallest;  // smallestTimeStep as written
    char const* subject;   // what the message names, as a pattern
  };
  Case const cases[] = {
      {"huge area", "node 0 0 0 0 1e-09\nnode 1 0.001 0 0 1e-09\nconnect 0 1 1e30\n", "1e-09", "Node [01]"},
      {"tiny volume", "node 0 0 0 0 1e-09\nnode 1 0.001 0 0 1e-30\nconnect 0 1 1e-06\n", "1e-06", "Node [01]"},
      {"unrefused step",
       "node 0 0 0 0 1e-09\nnode 1 0.001 0 0 1e-09\nconnect 0 1 1e-06\ninitialDT 1e-10\nincreaseDT 1\n", "1e-09",
       "The connected nodes"},
      {"unrefused step just above smallestTimeStep",
       "node 0 0 0 0 1e-09\nnode 1 0.001 0 0 1e-09\nconnect 0 1 1e-06\ninitialDT 1.0001e-09\nincreaseDT 1\n", "1e-09",
       "The connected nodes"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    testsupport::writeFile("data",
        "matrix Al 4.05e-10 1.6608e-29 26.982\n"
        "element Sc 0.2 44.956 1e-09 0\n"
        "noPrecipitation\n"
        "temperatureProfile 0 623 100 623\n"
        "savethermodynamics resultsThermo 1000\n"
        "savedistribution distribution 1000\n"
        "notVerbose\n"
        "nodes 2\n" + std::string(c.nodes) +
        "nodeProperty 1 1 element Sc 0.5 44.956 1e-09 0\n"
        "smallestTimeStep " + c.smallest + "\n");
    // Under a time limit, so that a run that crawls on fails the test
    // instead of holding up the suite; it ends within a second.
    auto const result = testsupport::runProgram("/usr/bin/timeout", {"60", KALINOR_BINARY});
    EXPECT_EQ(result.exitStatus, 1) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    ASSERT_FALSE(console.empty());
    std::regex const fatal(
        "FATAL ERROR: " + std::string(c.subject) +
        " at time [-+.e0-9]+ s: its last 10000 steps gained [-+.e0-9]+ s \\(last time step [-+.e0-9]+ s, "
        "smallestTimeStep " + std::string(c.smallest) +
        " s\\), a pace at which the [-+.e0-9]+ s left to the end of the profile would take [-+.e0-9]+ more "
        "steps \\(more than 1e\\+09\\), and it has kept such a pace for 10000 steps; the run cannot advance");
    EXPECT_TRUE(std::regex_match(console.back(), fatal)) << console.back();
    std::vector<std::string> const log = testsupport::readLines("log.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), console.back());
    EXPECT_FALSE(testsupport::fileExists("computation.end"));
    // Ten thousand steps, a row every thousandth: the run ended at the bound.
    std::size_t const rows = e2e::numericRows("resultsThermo_0.dat", 2).size();
    EXPECT_GE(rows, 11u);
    EXPECT_LE(rows, 12u);
  }
}

// Seconds allowed to the crawl below: its run in a build with the
// sanitizers is some twenty times slower.
char const* const kCrawlLimit = testsupport::kSanitized ? "300" : "60";

// Node 0 holds a dormant phase of 95 % volume fraction (one Sc in a hundred
// atoms) between a reservoir of Sc and one without, a million times its
// volume each. With 5 % of its sites left to the solid solution, the
// solid solution moves twenty times as fast as the node's content: common
// steps that the exchange's bound lets through leave it below 0 after the
// exchange, one in a few, over the whole run. Node 0 refuses them, not the
// bound, and holds the steps down as its acceptance test would: the run
// crawls for crawlWindows windows before it ends naming the node (about a
// million steps of a second each, some seconds); were they the bound's
// refusals, the steps after them would follow the data and it would crawl
// on without end.
TEST(ConnectedNodes, ACommonStepThatTheExchangeKeepsBreakingInANodeCrawlsAsTheNodeHoldsItDown) {
  // At an accuracy finer than 1e-4 the crawl may last as many more steps as
  // the accuracy asks: 1e-4 / 9e-5 times a million.
  struct Case {
    char const* accuracy;  // a maxCriterionIncrease line, or none
    double crawl;          // judged steps allowed to the crawl
  };
  Case const cases[] = {{"", 1e6}, {"maxCriterionIncrease 9e-5\n", 1e-4 / 9e-5 * 1e6}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.accuracy);
    ScopedTempDir dir;
    // One class of 10 nm: 4/3 pi (1e-8 m)^3 2.268e23 m^-3 = 0.95.
    testsupport::writeFile("phase.txt", "1e-9 1e-8\n0 2.268e23\n0 0\n");
    testsupport::writeFile("data",
        "matrix Al 4.04e-10 1.6484e-29 26.98\n"
        "element Sc 1.5814 44.96 5e-14 0\n"
        "precipitate P dormant 1.6484e-29 0.1 3326 0.947 sphere homogeneous Sc 1 Al 99\n"
        "initialDistrib P phase.txt\n"
        "temperatureProfile 0 623 1e10 623\n"
        "savethermodynamics resultsThermo 100000\n"
        "savedistribution distribution 100000\n"
        "notVerbose\n"
        "nodes 3\n"
        "node 0 0 0 0 1e-18\nnode 1 -1e-6 0 0 1e-12\nnode 2 1e-6 0 0 1e-12\n"
        "connect 0 1 1e-12\nconnect 0 2 1e-12\n"
        "nodeProperty 1 2 noPrecipitation\n"
        "nodeProperty 1 1 element Sc 0.2 44.96 5e-14 0\n"
        "nodeProperty 2 2 element Sc 0 44.96 5e-14 0\n" +
        std::string(c.accuracy));
    // Under a time limit, so that a run that crawls on fails the test
    // instead of holding up the suite. The million steps take a few
    // seconds, and about a minute under the sanitizers, which get five
    // times that.
    auto const result = testsupport::runProgram("/usr/bin/timeout", {kCrawlLimit, KALINOR_BINARY});
    EXPECT_EQ(result.exitStatus, 1) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    ASSERT_FALSE(console.empty());
    std::regex const fatal(
        "FATAL ERROR: Node 0 at time [-+.e0-9]+ s: its last 10000 steps gained [-+.e0-9]+ s \\(last time step "
        "[-+.e0-9]+ s, smallestTimeStep 1e-09 s\\), a pace at which the [-+.e0-9]+ s left to the end of the "
        "profile would take [-+.e0-9]+ more steps \\(more than 1e\\+09\\), and it has kept such a pace for "
        "([0-9]+) steps; the run cannot advance");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(console.back(), match, fatal)) << console.back();
    // Counted every half window of 5000 steps.
    double const slowSteps = std::strtod(match[1].str().c_str(), nullptr);
    EXPECT_GE(slowSteps, c.crawl);
    EXPECT_LT(slowSteps, c.crawl + 5000);
    EXPECT_FALSE(testsupport::fileExists("computation.end"));
  }
}

// A connected run ends as a run of one node does: the last block of each
// distribution file is the state at the end time.
TEST(ConnectedNodes, IdenticalConnectedNodesEndWithTheDistributionFilesOfOneNodeAlone) {
  ScopedTempDir dir;
  std::string const profile = "0 623 1e3 623";
  ASSERT_EQ(e2e::runData(e2e::alscData(profile, "notVerbose\n")).exitStatus, 0);
  std::string const alone = testsupport::readFile("distributionAl3Sc_0.dat");
  std::vector<std::string> const lines = e2e::splitLines(alone);
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(e2e::tokens(lines[lines.size() - 2]).front(), "1000");

  std::string const nodes = "nodes 3\nnode 0 0 0 0 1e-9\nnode 1 1e-3 0 0 1e-9\nnode 2 2e-3 0 0 1e-9\n"
                            "connect 0 1 1e-6\nconnect 2 1 1e-6\n";
  auto const result = e2e::runData(e2e::alscData(profile, "notVerbose\n", nodes));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(testsupport::readFile("distributionAl3Sc_" + std::to_string(i) + ".dat"), alone);
  }
}

// Under timeStepManagement 1 a row is the start of a step: the end state
// is a row and a block of their own, written at the time the run ended.
TEST(ConnectedNodes, UnderTimeStepManagementOneTheLastRowAndBlockAreTheEndState) {
  ScopedTempDir dir;
  std::string const nodes = "nodes 2\nnode 0 0 0 0 1e-21\nnode 1 1e-7 0 0 1e-21\nconnect 0 1 1e-14\n"
                            "nodeProperty 1 1 element Sc 0.3 44.96 5.31e-4 164000\n";
  auto const result = e2e::runData(e2e::alscData("10 623 1e3 623", "notVerbose\ntimeStepManagement 1\n", nodes));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3);
    ASSERT_GT(rows.size(), 3u);
    // The last step ends past the last profile point, as in a run of one node.
    double const end = rows.back()[kTime];
    EXPECT_GE(end, 1e3);
    EXPECT_LT(rows[rows.size() - 2][kTime], 1e3);
    std::vector<std::string> const lines = testsupport::readLines("distributionAl3Sc_" + std::to_string(i) + ".dat");
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(std::strtod(e2e::tokens(lines[lines.size() - 2]).front().c_str(), nullptr), end);
  }
}

}  // namespace

namespace {

// Two Al-Sc nodes 0.1 um apart at 623 K, through 1e-12 m2: D s / (V d) is
// about 0.1 per s, so that a step of more than 10 s would exchange more
// than the difference of the solid solutions. Node 1 holds almost no Sc,
// node 0 precipitates most of its own.
std::string RichAndPoorNodes(std::string const& smallestTimeStep) {
  return e2e::alscData("0 623 2000 623", "notVerbose\nsmallestTimeStep " + smallestTimeStep +
                                             "\nnodeProperty 1 1 element Sc 0.0001 44.96 5.31e-4 164000\n",
                       "nodes 2\nnode 0 0 0 0 1e-21\nnode 1 1e-7 0 0 1e-21\nconnect 0 1 1e-12\n");
}

}  // namespace

// Above smallestTimeStep such a step is refused and taken again shorter;
// below it nothing refuses it, and the Sc that node 0 would give away is
// more than its solid solution holds: the run ends before that state is
// written, so that no row holds a negative content.
TEST(ConnectedNodes, AnExchangeThatEmptiesASolidSolutionIsNeverWritten) {
  struct Case {
    std::string smallest;
    bool ends;
  } const cases[] = {{"1e-9", false}, {"100", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.smallest);
    ScopedTempDir dir;
    auto const result = e2e::runData(RichAndPoorNodes(c.smallest));
    for (std::string const file : {"resultsThermo_0.dat", "resultsThermo_1.dat"}) {
      std::vector<std::vector<double>> const rows = e2e::numericRows(file, 3);
      ASSERT_GT(rows.size(), 10u);
      for (std::vector<double> const& row : rows) EXPECT_GE(row[3], 0.0) << file << " at " << row[0] << " s";
    }
    if (!c.ends) {
      EXPECT_EQ(result.exitStatus, 0) << result.console;
      EXPECT_TRUE(testsupport::fileExists("computation.end"));
      continue;
    }
    std::vector<std::string> const log = testsupport::readLines("log.log");
    ASSERT_FALSE(log.empty());
    std::regex const fatal(
        "FATAL ERROR: Node 0 at time [0-9.]+ s: solid-solution content of Sc out of \\[0, 1\\] \\(-[0-9.e-]+\\) "
        "after the exchange between nodes; check the areas of the connect lines, .*");
    EXPECT_TRUE(std::regex_match(log.back(), fatal)) << log.back();
    e2e::ExpectFatal(result, log.back().substr(std::string("FATAL ERROR: ").size()));
  }
}

// Carbon between the lattice sites moves between two Al-Sc nodes at 623 K
// and 673 K; the atoms of a node follow its carbon. The run's own check of
// the solute over the nodes lets it end, and the amounts rebuilt from the
// rows agree: each node's nominal contents from its printed solid solution
// X and Al3Sc fraction f, X0 = X (1 - r f) + x r f (x = 1/4 for Sc, 0 for
// C), r = (1 - X_C) Vat(Al) / Vat(Al3Sc), over its sites / (1 - X0_C) atoms.
TEST(ConnectedNodes, CarbonMovingBetweenNodesLeavesTheSoluteOverTheNodesAsItWas) {
  ScopedTempDir dir;
  std::string const profiles = "nodeProperty 0 0 temperatureProfile 0 623 500 623\n"
                               "nodeProperty 1 1 temperatureProfile 0 673 500 673\n";
  std::string data = e2e::alscData("0 600 500 600", "notVerbose\n" + profiles,
                                   "nodes 2\nnode 0 0 0 0 1e-21\nnode 1 1e-7 0 0 1e-21\nconnect 0 1 1e-14\n");
  // D of C about 2e-16 m2/s at 623 K: as fast as the exchange of Sc.
  data = e2e::replaced(data, "element Sc 0.2 44.96 5.31e-4 164000\n",
                       "element Sc 0.2 44.96 5.31e-4 164000\nelement C 0.05 12.01 2e-6 120000\n");
  auto const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  enum { kX = 3, kXC = 4, kFv = 8 };
  std::vector<std::vector<double>> const rows[] = {e2e::numericRows("resultsThermo_0.dat", 3),
                                                    e2e::numericRows("resultsThermo_1.dat", 3)};
  ASSERT_EQ(rows[0].size(), rows[1].size());
  ASSERT_GT(rows[0].size(), 50u);
  // Amounts of Sc and C over the two nodes, in sites of one node.
  auto amounts = [&](std::size_t r) {
    std::pair<double, double> sum(0.0, 0.0);
    for (auto const& node : rows) {
      std::vector<double> const& row = node[r];
      double const ratio = (1.0 - row[kXC]) * 1.6484e-29 / 1.7268e-29;
      double const scandium = row[kX] * (1.0 - ratio * row[kFv]) + 0.25 * ratio * row[kFv];
      double const carbon = row[kXC] * (1.0 - ratio * row[kFv]);
      sum.first += scandium / (1.0 - carbon);
      sum.second += carbon / (1.0 - carbon);
    }
    return sum;
  };
  std::pair<double, double> const start = amounts(0);
  for (std::size_t r = 0; r < rows[0].size(); ++r) {
    SCOPED_TRACE(rows[0][r][0]);
    std::pair<double, double> const now = amounts(r);
    // The balance took r from the solid solution of the step before: that
    // lag is about 1e-8 of the Sc here, 1e-10 of the C. The count of atoms
    // that followed the solid solution's carbon lost 3e-7 of the Sc.
    EXPECT_NEAR(now.first, start.first, 1e-7 * start.first);
    EXPECT_NEAR(now.second, start.second, 1e-9 * start.second);
  }
  // Carbon moved: the nominal carbon of the colder node fell.
  double const ratio = (1.0 - rows[0].back()[kXC]) * 1.6484e-29 / 1.7268e-29;
  EXPECT_LT(rows[0].back()[kXC] * (1.0 - ratio * rows[0].back()[kFv]), 0.999 * rows[0].front()[kXC]);
}

// Three Fe-0.02 wt% C nodes 0.1 mm apart at 402, 512 and 573 K, their Fe3C
// re-gridded on 50 classes. Held to the common steps of the hot nodes, the
// cold node nucleates a little at each and is re-gridded at almost every
// one, with a nucleus a sliver above the first class of the last grid. A
// re-grid that reads the number per unit radius over that sliver stretches
// the radii grid after grid, until a class lies far below an atom and the
// cold node's carbon is not a number: the carbon and the classes must stay
// sound over the whole run. The nodes hold 1e-8 of s d: the hot pair
// relaxes its difference at about twice the hottest node's own sum, so that
// a factor of 0.4 on the pair gives a common step within 0.5 % of a factor
// of 0.2 on that sum.
std::string FeCChain(std::string const& scheme) {
  return "matrix Fe 2.87e-10 1.18e-29 55.845\n"
         "element C 0.02 12.011 2e-6 84000\n"
         "precipitate Fe3C 9.7e-30 0.3 3500 0.7 sphere homogeneous C 1 Fe 3\n"
         "temperatureProfile 0 402 155.469 402\n"
         "classManagementType " + scheme + "\n"
         "targetClassNumber 50\n"
         "maxCriterionIncrease 0.01\n"
         "increaseDT 1.02\n"
         "minDissolutionLimit 1e-10\n"
         "savethermodynamics resultsThermo 20\n"
         "savedistribution distribution coupling\n"
         "notVerbose\n"
         "coeffCFLcondition 0.4\n"
         "nodes 3\n"
         "node 0 0 0 0 1e-18\nnode 1 0.0001 0 0 1e-18\nnode 2 0.0002 0 0 1e-18\n"
         "connect 0 1 1e-06\nconnect 1 2 1e-06\n"
         "nodeProperty 1 1 temperatureProfile 0 512 155.469 512\n"
         "nodeProperty 2 2 temperatureProfile 0 573 155.469 573\n";
}

TEST(ConnectedNodes, AColdFeCNodeReGriddedAtEveryStepKeepsItsCarbonAndItsClasses) {
  enum { kX = 3, kRadius = 5, kFv = 7, kNumber = 8 };
  std::vector<std::vector<double>> ends[2];  // last row of each node, quad then lin
  char const* const schemes[] = {"quad", "lin"};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(schemes[s]);
    ScopedTempDir dir;
    auto const result = e2e::runData(FeCChain(schemes[s]));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(testsupport::fileExists("computation.end"));
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    EXPECT_EQ(e2e::firstFractionOutOfRangeInFolder("."), "");
    std::vector<std::vector<double>> rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3);
    ASSERT_GT(rows[0].size(), 1000u);
    ASSERT_EQ(rows[1].size(), rows[0].size());
    ASSERT_EQ(rows[2].size(), rows[0].size());
    // Carbon atoms per site of a node, from its printed solid solution X and
    // Fe3C fraction f: X0 / (1 - X0), X0 = X (1 - r f) + r f / 4 its nominal
    // carbon, r = (1 - X) Vat(Fe) / Vat(Fe3C). The nodes have as many sites.
    auto carbon = [&](std::size_t r) {
      double sum = 0.0;
      for (auto const& node : rows) {
        std::vector<double> const& row = node[r];
        double const ratio = (1.0 - row[kX]) * 1.18e-29 / 9.7e-30;
        double const nominal = row[kX] * (1.0 - ratio * row[kFv]) + 0.25 * ratio * row[kFv];
        sum += nominal / (1.0 - nominal);
      }
      return sum;
    };
    double const start = carbon(0);
    for (std::size_t r = 0; r < rows[0].size(); ++r) {
      SCOPED_TRACE(rows[0][r][0]);
      // The balance took r from the solid solution of the step before: a lag
      // of about 1e-10 of the carbon here.
      EXPECT_NEAR(carbon(r), start, 1e-9 * start);
      for (auto const& node : rows) {
        std::vector<double> const& row = node[r];
        if (row[kNumber] == 0.0) continue;
        // The classes hold the fraction printed: fv = 4/3 pi <R^3> N, and
        // <R^3> is at least rmean^3 (Jensen); a size distribution as narrow
        // as these keeps it under twice that, where stretched grids put it
        // thousands of times over.
        double const ofMean = 4.0 / 3.0 * 3.14159265358979323846 * std::pow(row[kRadius], 3) * row[kNumber];
        EXPECT_GE(row[kFv], (1.0 - 1e-9) * ofMean);
        EXPECT_LE(row[kFv], 2.0 * ofMean);
      }
    }
    for (auto const& node : rows) ends[s].push_back(node.back());
  }
  // Two interpolations of the same densities, re-gridding at almost every
  // step, end a few per cent apart in number and volume fraction.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ends[1].size(), 3u);
    EXPECT_NEAR(ends[0][i][kX], ends[1][i][kX], 1e-3 * ends[1][i][kX]);
    EXPECT_NEAR(ends[0][i][kFv], ends[1][i][kFv], 0.05 * ends[1][i][kFv]);
    EXPECT_NEAR(ends[0][i][kNumber], ends[1][i][kNumber], 0.1 * ends[1][i][kNumber]);
  }
}
