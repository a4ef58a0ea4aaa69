// A strain loading whose first point lies beyond the yield strain, through
// the binary: the material reached that strain from the unloaded state, so
// every hardening law, uncoupled, semi and strongly coupled, gives the
// curve of the same path cut into small increments from strain 0.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

double const E = 7e10;  // Pa, the Young modulus of the data file below

// Each law with parameters that harden it visibly over a few per cent.
std::vector<std::string> const laws = {
    "1\nparametersForHardening 5e8",
    "2\nparametersForHardening 1e9",
    "3\nparametersForHardening 5e8 2e9",
    "4\nparametersForHardening 4e7 40",
    "5\nparametersForHardening 3e9 60",
    "6\nparametersForHardening 3e9 100 20 50",
    "7\nparametersForHardening 3e9 60 4e7 40",
    "8\nparametersForHardening 3e9 100 20 50 4e7 40",
    "9\nparametersForHardening 2e8 10",
    "10\nparametersForHardening 2e8 10",
    "11\nparametersForHardening 2e8 10 2e-8 1.9e-7",
    "12\nparametersForHardening 2e8 10 0 1",
    "13\nparametersForHardening 2e8 10 30 1 1",
    "14\nparametersForHardening 2e8 10 30 1 1",
    "15\nparametersForHardening 2e8 10 30 1 2e-8 1.9e-7 1",
    "16\nparametersForHardening 2e8 10 30 0 1.9e-7 0 0 0 0"};

std::vector<std::string> const couplings = {"", "couplingHardening semi\n", "couplingHardening strong\n"};

// Al-0.5Mg-0.7Si (wt%) with dormant beta'' rods of 3 nm, beyond the
// transition radius of 2.5 nm: by-passed, they keep loops (models 13 to 15)
// and a microstructure that does not change, so the couplings give the
// uncoupled curve. Few of them: a yield strength of about 50 MPa, well below
// the stresses of the loading, where a start that does not harden loses 2 to
// 45 % of the stress.
// The profile and the loading start at t0 (s).
std::string Data(std::string const& law, std::string const& coupling, double t0 = 0.0) {
  std::ostringstream profile;
  profile.precision(17);
  profile << "temperatureProfile " << t0 << " 453 " << t0 + 100.0 << " 453\n";
  return "matrix Al 4.05e-10 1.66e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-5 120500\n"
         "element Si 0.7 28.086 1.38e-5 117600\n"
         "precipitate BetaDP dormant 1.814e-29 0.065 4033 3.3 rod 20 homogeneous Mg 1 Si 1\n"
         "initialDistrib BetaDP rods.txt\n"
         "classManagementType lin\n"
         "targetClassNumber 100\n"
         + profile.str() +
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "notVerbose\n"
         "mechanicModel 1\n"
         "SSconstant Mg MPa_Wpct 29\n"
         "SSconstant Si MPa_Wpct 66.3\n"
         "young 300 7e10\n"
         "poisson 300 0.33\n"
         "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
         "dislocations 1e12 0.3 0.5\n"
         "precipitateConstants BetaDP 2.5e-9 triangularPath 1e11 0.3 0 5 1 0\n"
         "grainSize 2e-5 2 20 0.1\n"
         "strainLoad load .txt\n"
         "hardeningModel " + law + "\n" + coupling;
}

// A coupling line as the traces name it.
std::string Label(std::string const& coupling) {
  return coupling.empty() ? "uncoupled" : coupling.substr(0, coupling.size() - 1);
}

using Points = std::vector<std::pair<double, double>>;  // (time s, strain)

// The curve of the loading through the points.
std::vector<std::vector<double>> Curve(std::string const& data, Points const& points) {
  std::ostringstream load;
  load.precision(17);
  load << "time eps\n";
  for (auto const& p : points) load << p.first << " " << p.second << "\n";
  testsupport::writeFile("load.txt", load.str());
  testsupport::writeFile("rods.txt", "radius 3e-9\nnumber 2e20\nend\n");
  testsupport::ProcessResult const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  return e2e::numericRows("load_node0.dat", 1);
}

// A loading that starts at the strain `start` and goes on through `after`;
// with cuts > 0, the same loading reached from strain 0 in that many equal
// increments before the points of `after`. Times from t0 (s).
Points Loading(double start, Points const& after, int cuts = 0, double t0 = 0.0) {
  Points points = {{t0, cuts > 0 ? 0.0 : start}};
  for (int i = 1; i <= cuts; ++i) points.push_back({t0 + i * after.front().first / (cuts + 1), start * i / cuts});
  for (auto const& p : after) points.push_back({t0 + p.first, p.second});
  return points;
}

// At each point of `after` every printed value (stress, plastic strains, R,
// back stresses, densities and loops) of the curve that starts at once is
// that of the finely cut one. Both carry six digits and the integrator's
// error of about 1e-8 per step; 1e-4 of the value stays far below the 2 to
// 45 % that a start without hardening loses. Lines of coupled runs leave
// out the by-passed statistics at the end of the uncoupled ones.
void ExpectTheFinelyCutCurve(std::vector<std::vector<double>> const& started,
                             std::vector<std::vector<double>> const& cut, std::size_t after) {
  ASSERT_EQ(started.size(), after + 1);
  ASSERT_GE(cut.size(), after + 1);
  EXPECT_EQ(started[0][2], 0.0);  // the reset state
  for (std::size_t i = 1; i <= after; ++i) {
    std::vector<double> const& row = started[i];
    std::vector<double> const& reference = cut[cut.size() - 1 - after + i];
    SCOPED_TRACE("strain " + std::to_string(row[1]));
    ASSERT_LE(row.size(), reference.size());
    EXPECT_EQ(row[1], reference[1]);
    for (std::size_t k = 2; k < row.size(); ++k)
      EXPECT_NEAR(row[k], reference[k], 1e-4 * std::fabs(reference[k])) << "column " << k;
  }
}

// The models (1 to 16) in the three couplings, started at `start`, against
// the uncoupled loading cut into 8 increments up to the start: on the
// frozen microstructure the couplings give the uncoupled curve.
void ExpectTheFinelyCutCurves(std::string const& name, double start, Points const& after,
                              std::vector<int> const& models) {
  ScopedTempDir dir;
  for (int const model : models) {
    std::string const& law = laws[model - 1];
    std::vector<std::vector<double>> const cut = Curve(Data(law, ""), Loading(start, after, 8));
    for (std::string const& coupling : couplings) {
      SCOPED_TRACE(name + ", model " + std::to_string(model) + ", " + (coupling.empty() ? "uncoupled" : coupling));
      ExpectTheFinelyCutCurve(Curve(Data(law, coupling), Loading(start, after)), cut, after.size());
    }
  }
}

// Starts at 0.8 %, about four times the yield strain of the laws that yield
// highest.
TEST(StrainedStart, TensionBeyondTheYieldStrainHardensOnTheWayPhenomenologicalLaws) {
  ExpectTheFinelyCutCurves("tension", 0.008, {{10, 0.01}, {100, 0.02}}, {1, 2, 3, 4, 5, 6, 7, 8});
}

TEST(StrainedStart, TensionBeyondTheYieldStrainHardensOnTheWayDislocationLaws) {
  ExpectTheFinelyCutCurves("tension", 0.008, {{10, 0.01}, {100, 0.02}}, {9, 10, 11, 12, 13, 14, 15, 16});
}

// Each family: linear, Voce and both recoveries of the back stress; the
// density alone, with grain-boundary loops, with loops around rods, with
// both, and model 16.
std::vector<int> const representatives = {3, 7, 8, 9, 12, 13, 15, 16};

TEST(StrainedStart, CompressionBeyondTheYieldStrainHardensOnTheWay) {
  ExpectTheFinelyCutCurves("compression", -0.008, {{10, -0.01}, {100, -0.02}}, representatives);
}

// From 0.8 % down to 0.5 % is elastic from the hardened state; then the
// reverse flow in compression starts from the R and back stress the start
// built.
TEST(StrainedStart, UnloadingAfterAStartBeyondTheYieldStrainIsElasticFromTheHardenedState) {
  ExpectTheFinelyCutCurves("unloading and reverse flow", 0.008, {{10, 0.005}, {100, -0.01}}, representatives);
}

// A first strain 1 % below or above the yield strain of the law, from the
// surface of its reset state: |sigma - X| = radius, X and the radius from
// its printed line (models 1 to 8: X and the yield strength; 9 to 16: X_G
// plus Xppt, and sigma0 of 10 MPa plus R). Below it, the start is elastic;
// just above it, it barely hardens. The reference reaches
// the first strain in one increment from 0.
TEST(StrainedStart, FirstStrainNearTheYieldStrain) {
  ScopedTempDir dir;
  Points const after = {{10, 0.01}, {100, 0.02}};
  for (int const model : {1, 4, 12, 16}) {
    std::string const data = Data(laws[model - 1], "");
    std::vector<std::vector<double>> const reset = Curve(data, Loading(0.0, after));
    ASSERT_FALSE(reset.empty());
    std::vector<double> const& line = reset[0];
    double surface = 0.0;  // MPa
    if (model <= 8) surface = line[5] + line[3];
    else if (model == 16) surface = line[7] + 10.0 + line[8];
    else surface = line[8] + line[10] + 10.0 + line[11];
    double const yieldStrain = surface * 1e6 / E;
    for (double const factor : {0.99, 1.01}) {
      SCOPED_TRACE("model " + std::to_string(model) + ", first strain " + std::to_string(factor) +
                   " times the yield strain " + std::to_string(yieldStrain));
      double const start = factor * yieldStrain;
      ExpectTheFinelyCutCurve(Curve(data, Loading(start, after)), Curve(data, Loading(start, after, 1)), after.size());
    }
  }
}

// A loading from 0.8 % to 2 % over 100 s under strong coupling,
// started at t0 = 0, 1e6 and 1e9 s: the first precipitation steps last
// about 1e-6 s, which a double resolves at 1e9 s only to 1.2e-7 s. The way
// from the unloaded state takes no time of the loading, so each start gives
// the lines of the start at 0, which are those of the uncoupled run. Model
// 9 is the case reported (52.6979 MPa at 0, 52.6962 at 1e6 s), the others
// moved furthest with the clock: densities with the precipitate stress,
// loops at rods, and model 16 in compression.
TEST(StrainedStart, CurveDoesNotDependOnWhenTheLoadingStarts) {
  ScopedTempDir dir;
  Points const after = {{10, 0.01}, {100, 0.02}};
  struct Case {
    int model;
    double sign;  // +1 tension, -1 compression
  };
  for (Case const& c : {Case{9, 1.0}, Case{12, 1.0}, Case{13, -1.0}, Case{16, -1.0}}) {
    std::string const& law = laws[c.model - 1];
    Points signedAfter;
    for (auto const& p : after) signedAfter.push_back({p.first, c.sign * p.second});
    std::vector<std::vector<double>> const uncoupled = Curve(Data(law, ""), Loading(c.sign * 0.008, signedAfter));
    std::vector<std::vector<double>> atZero;
    for (double const t0 : {0.0, 1e6, 1e9}) {
      for (std::string const& coupling : couplings) {
        // The other couplings time each increment by the loading's points,
        // 10 s and more: they are looked at from the last start only.
        if (coupling != couplings[2] && (t0 == 0.0 || t0 == 1e6)) continue;
        SCOPED_TRACE("model " + std::to_string(c.model) + (c.sign > 0 ? ", tension, " : ", compression, ") +
                     Label(coupling) + " from t0 = " + std::to_string(t0) + " s");
        std::vector<std::vector<double>> const rows =
            Curve(Data(law, coupling, t0), Loading(c.sign * 0.008, signedAfter, 0, t0));
        ExpectTheFinelyCutCurve(rows, uncoupled, after.size());
        if (coupling != couplings[2]) continue;
        if (t0 == 0.0) {
          atZero = rows;
          continue;
        }
        // The time aside, each value is that of the start at 0 to one unit
        // of its sixth printed digit, a rounding of the printing: the steps
        // after the way there still run at the absolute time, rounded to
        // 1.2e-7 s at 1e9 s, which moves the values far less. A way timed
        // at the absolute time moved them by 4e-5 of the value and more.
        ASSERT_EQ(rows.size(), atZero.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
          ASSERT_EQ(rows[i].size(), atZero[i].size());
          for (std::size_t k = 1; k < rows[i].size(); ++k)
            EXPECT_NEAR(rows[i][k], atZero[i][k], 1e-5 * std::fabs(atZero[i][k])) << "line " << i << ", column " << k;
        }
      }
    }
  }
}

// Hardening model 1 on a microstructure whose yield strength is the
// sigma0 of 250 MPa alone (no forest, no solid solution, no Hall-Petch
// term, no precipitate), E = 70 GPa and H = 500 MPa: a first strain whose
// stress E strain is 250 MPa exactly, or one rounding away on either side,
// in tension and compression, then one increment to 1 %. Every one gives
// the bilinear stress sigma0 + E H / (E + H) (1 % - sigma0 / E), about
// 253.19 MPa; a start on the surface that flowed from the reset stress 0
// would give 3.19 MPa.
TEST(StrainedStart, FirstStrainOnTheYieldSurface) {
  ScopedTempDir dir;
  double const sigma0 = 2.5e8;  // Pa
  double const H = 5e8;         // Pa
  double const onSurface = sigma0 / E;
  ASSERT_EQ(E * onSurface, sigma0);
  double const bilinear = (sigma0 + E * H / (E + H) * (0.01 - sigma0 / E)) * 1e-6;  // MPa
  auto data = [](std::string const& coupling, double t0) {
    std::ostringstream profile;
    profile.precision(17);
    profile << "temperatureProfile " << t0 << " 623 " << t0 + 100.0 << " 623\n";
    return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
           "element Sc 1 44.96 5.31e-4 173000\n"
           "noPrecipitation\n" +
           profile.str() +
           "savethermodynamics resultsThermo 10\n"
           "savedistribution distribution 1000\n"
           "nodes 1\n"
           "notVerbose\n"
           "mechanicModel 6\n"
           "SSconstant Sc MPa_Wpct 0\n"
           "young 300 7e10\n"
           "poisson 300 0.3\n"
           "dislocations 0 0.3 0.5\n"
           "cristalloConstant 2.5e8 3.06 2.86e-10 cfc\n"
           "grainSize 1e-4 0 10 0\n"
           "precipitateConstants Al3Sc 2e-9 triangularPath 2e11 0.25 0 10 1 0\n"
           "strainLoad load .txt\n"
           "hardeningModel 1\n"
           "parametersForHardening 5e8\n" +
           coupling;
  };
  for (double const sign : {1.0, -1.0}) {
    struct First {
      double strain;
      char const* where;
    };
    for (First const& first : {First{std::nextafter(onSurface, 0.0), "one rounding inside"},
                               First{onSurface, "on the surface"},
                               First{std::nextafter(onSurface, 1.0), "one rounding outside"}}) {
      for (std::string const& coupling : couplings) {
        for (double const t0 : {0.0, 1e9}) {
          if (t0 != 0.0 && coupling != couplings[2]) continue;  // only strong coupling steps by the clock
          SCOPED_TRACE(std::string(sign > 0 ? "tension, " : "compression, ") + first.where + ", " +
                       Label(coupling) + " from t0 = " + std::to_string(t0) + " s");
          std::vector<std::vector<double>> const rows =
              Curve(data(coupling, t0), {{t0, sign * first.strain}, {t0 + 100.0, sign * 0.01}});
          ASSERT_EQ(rows.size(), 2u);
          EXPECT_EQ(rows[0][3], 250.0);  // the yield strength, sigma0 alone
          EXPECT_EQ(rows[0][2], 0.0);    // the reset state
          // Six printed digits.
          EXPECT_NEAR(rows[1][2], sign * bilinear, 1e-5 * bilinear);
        }
      }
    }
  }
}

}  // namespace
