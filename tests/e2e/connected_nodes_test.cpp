// Connected nodes run through the binary: nodes that are copies of one node
// have no gradient, so connecting them changes nothing but the loop; nodes
// that nodeProperty lines make different relax towards each other as the
// diffusion between them prescribes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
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

}  // namespace
