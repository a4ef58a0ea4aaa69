// Work hardening through the binary: the hardening curves of a tensile or
// cyclic strain loading against the closed forms of uniaxial plasticity,
// uncoupled, strongly and semi coupled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;

double const E = 7e10;  // Pa, the Young modulus of the data files below

// Columns of a line of the hardening curves of models 1 to 8.
enum Column { kTime = 0, kStrain, kStress, kYield, kR, kX };

// Values carry 6 significant digits in the file.
double const digits = 1e-5;

// A node without precipitation: its microstructure, hence its yield
// strength, never changes. Hardening lines and the strain-load file vary.
std::string Data(std::string const& hardening, std::string const& profile = "0 623 100 623") {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 1 44.96 5.31e-4 173000\n"
         "noPrecipitation\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "notVerbose\n" +
         testsupport::alScStrengthLines +
         "strainLoad load .txt\n" +
         hardening;
}

// A strain-load file through the given (time, strain) points.
void WriteLoad(std::vector<std::pair<double, double>> const& points) {
  std::string text = "time eps\n";
  for (auto const& p : points) text += std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
  testsupport::writeFile("load.txt", text);
}

// Runs the data file; the lines of the hardening curves after the header.
std::vector<std::vector<double>> Curves(std::string const& data) {
  testsupport::ProcessResult const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  return e2e::numericRows("load_node0.dat", 1);
}

// The stress on the yield surface after monotonic tension: with p the
// plastic strain eps - sigma / E, sigma = sigmaY + hardening(p).
void ExpectOnTheCurve(std::vector<std::vector<double>> const& rows,
                      std::function<double(double)> const& hardeningMPa, int column) {
  ASSERT_FALSE(rows.empty());
  double const sigmaY = rows[0][kYield];
  for (std::vector<double> const& row : rows) {
    SCOPED_TRACE("strain " + std::to_string(row[kStrain]));
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[kYield], sigmaY);
    double const sigma = row[kStress];
    if (E * row[kStrain] * 1e-6 <= sigmaY) {
      EXPECT_NEAR(sigma, E * row[kStrain] * 1e-6, digits * sigmaY);
      continue;
    }
    double const p = row[kStrain] - sigma * 1e6 / E;
    EXPECT_NEAR(sigma, sigmaY + hardeningMPa(p), digits * sigma);
    EXPECT_NEAR(row[column], hardeningMPa(p), digits * sigma);
  }
}

TEST(Hardening, BilinearCurveWithCoarseStrainPoints) {
  ScopedTempDir dir;
  // The yield strain (about 4.7e-4) lies inside the first increment.
  WriteLoad({{0, 0}, {10, 1e-3}, {40, 4e-3}, {100, 1e-2}});
  std::vector<std::vector<double>> const rows = Curves(Data("hardeningModel 1\nparametersForHardening 5e8\n"));
  ASSERT_EQ(rows.size(), 4u);
  double const H = 5e8;
  // After yield: sigma = sigmaY + E H / (E + H) (eps - sigmaY / E).
  double const sigmaY = rows[0][kYield];
  for (std::size_t i = 1; i < rows.size(); ++i) {
    double const eps = rows[i][kStrain];
    EXPECT_NEAR(rows[i][kStress], sigmaY + E * H / (E + H) * (eps - sigmaY * 1e6 / E) * 1e-6,
                digits * rows[i][kStress]);
  }
  ExpectOnTheCurve(rows, [H](double p) { return H * p * 1e-6; }, kR);
}

TEST(Hardening, VoceAndBackStressLawsFollowTheirClosedForms) {
  ScopedTempDir dir;
  WriteLoad({{0, 0}, {5, 5e-4}, {10, 2e-3}, {30, 6e-3}, {60, 0.02}, {100, 0.05}});
  {
    SCOPED_TRACE("model 4, Voce: R = Q (1 - exp(-bV p))");
    std::vector<std::vector<double>> const rows =
        Curves(Data("hardeningModel 4\nparametersForHardening 4e7 40\n"));
    ExpectOnTheCurve(rows, [](double p) { return 40.0 * (1.0 - std::exp(-40.0 * p)); }, kR);
  }
  {
    SCOPED_TRACE("model 2, linear kinematic: X = K p");
    std::vector<std::vector<double>> const rows = Curves(Data("hardeningModel 2\nparametersForHardening 1e9\n"));
    ExpectOnTheCurve(rows, [](double p) { return 1e3 * p; }, kX);
  }
  {
    SCOPED_TRACE("model 5, Armstrong-Frederick: X = C / gamma (1 - exp(-gamma p))");
    std::vector<std::vector<double>> const rows =
        Curves(Data("hardeningModel 5\nparametersForHardening 3e9 60\n"));
    ExpectOnTheCurve(rows, [](double p) { return 3e3 / 60.0 * (1.0 - std::exp(-60.0 * p)); }, kX);
  }
}

// Model 3 loaded to 1 % and back to -1 %: the reverse yield comes at
// sigmaMax - 2 (sigmaY + R), then the reverse flow follows
// sigma = E (eps - p1 + q) with q the reverse plastic strain.
TEST(Hardening, CyclicLoadingShowsTheBauschingerEffect) {
  ScopedTempDir dir;
  WriteLoad({{0, 0}, {25, 0.005}, {50, 0.01}, {55, 0.0095}, {60, 0.009}, {70, 0.008}, {80, 0.0}, {100, -0.01}});
  std::vector<std::vector<double>> const rows =
      Curves(Data("hardeningModel 3\nparametersForHardening 5e8 2e9\n"));
  ASSERT_EQ(rows.size(), 8u);
  double const H = 5e8;
  double const K = 2e9;
  double const sigmaY = rows[0][kYield] * 1e6;
  double const p1 = (E * 0.01 - sigmaY) / (E + H + K);
  double const sigmaMax = E * (0.01 - p1);
  double const reverseYield = sigmaMax - 2.0 * (sigmaY + H * p1);
  EXPECT_NEAR(rows[2][kStress] * 1e6, sigmaMax, digits * sigmaMax);
  for (std::size_t i = 3; i < rows.size(); ++i) {
    double const eps = rows[i][kStrain];
    double const elastic = sigmaMax - E * (0.01 - eps);
    double expected = elastic;
    if (elastic < reverseYield) {
      double const q = ((K - H) * p1 - sigmaY - E * (eps - p1)) / (E + H + K);
      expected = E * (eps - p1 + q);
      EXPECT_NEAR(rows[i][kR] * 1e6, H * (p1 + q), digits * H * (p1 + q));
      EXPECT_NEAR(rows[i][kX] * 1e6, K * (p1 - q), digits * std::fabs(K * (p1 - q)) + 1.0);
    }
    EXPECT_NEAR(rows[i][kStress] * 1e6, expected, digits * std::fabs(expected) + 1.0) << "at " << eps;
  }
  // Back to 0.95 % and 0.9 % is elastic, 0.8 % already flows in reverse:
  // the reverse yield comes while the stress is still well above -sigmaMax.
  EXPECT_GT(sigmaMax - E * 0.001, reverseYield);
  EXPECT_LT(sigmaMax - E * 0.002, reverseYield);
  EXPECT_GT(reverseYield, -sigmaMax + sigmaY);
}

TEST(Hardening, ScalingTheLoadingTimesChangesOnlyTheTimeColumn) {
  ScopedTempDir dir;
  std::vector<std::pair<double, double>> const points = {{0, 0}, {10, 3e-3}, {20, 0.02}, {30, -0.01}};
  std::string const data = Data("hardeningModel 7\nparametersForHardening 3e9 60 4e7 40\n");
  WriteLoad(points);
  std::vector<std::vector<double>> const fast = Curves(data);
  std::vector<std::pair<double, double>> slow = points;
  for (auto& p : slow) p.first *= 1000.0;
  WriteLoad(slow);
  std::vector<std::vector<double>> const stretched = Curves(data);
  ASSERT_EQ(fast.size(), points.size());
  ASSERT_EQ(stretched.size(), fast.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(stretched[i][kTime], 1000.0 * fast[i][kTime]);
    for (std::size_t k = kStrain; k < fast[i].size(); ++k) {
      EXPECT_NEAR(stretched[i][k], fast[i][k], digits * std::fabs(fast[i][k])) << "row " << i;
    }
  }
}

// On a microstructure that does not change, one increment per step (strong),
// per interval (semi) or per interval after the run (uncoupled) give one
// curve at the strain-load points.
TEST(Hardening, StrongSemiAndUncoupledAgreeOnAConstantMicrostructure) {
  ScopedTempDir dir;
  WriteLoad({{0, 0}, {2.5, 2.5e-4}, {10, 1e-3}, {50, 5e-3}, {100, 1e-2}});
  std::string const voce = "hardeningModel 4\nparametersForHardening 4e7 40\n";
  std::vector<std::vector<double>> const uncoupled = Curves(Data(voce));
  std::vector<std::vector<double>> const strong = Curves(Data(voce + "couplingHardening strong\n"));
  std::vector<std::string> const mechanicalLines = readLines("resultsThermoMechanic_0.dat");
  std::vector<std::vector<double>> const semi = Curves(Data(voce + "couplingHardening semi\n"));

  // The coupled files start with the set-up line at 0 s, then one line per
  // strain-load point reached.
  ASSERT_EQ(uncoupled.size(), 5u);
  for (auto const* coupled : {&strong, &semi}) {
    ASSERT_EQ(coupled->size(), uncoupled.size());
    for (std::size_t i = 0; i < uncoupled.size(); ++i) {
      EXPECT_EQ((*coupled)[i][kTime], uncoupled[i][kTime]);
      for (std::size_t k = kStrain; k <= kX; ++k) {
        EXPECT_NEAR((*coupled)[i][k], uncoupled[i][k], digits * std::fabs(uncoupled[i][k])) << i << " " << k;
      }
    }
  }
  // Under strong coupling the mechanical results file carries the state.
  ASSERT_GE(mechanicalLines.size(), 4u);
  std::string const titles = mechanicalLines[2];
  std::string const hardeningTitles = "strain[] flowStress[MPa] isotropHard[MPa] kinematicHard[MPa]";
  ASSERT_GT(titles.size(), hardeningTitles.size());
  EXPECT_EQ(titles.substr(titles.size() - hardeningTitles.size()), hardeningTitles);
  std::vector<double> last;
  for (std::string const& word : e2e::tokens(mechanicalLines.back())) last.push_back(std::stod(word));
  ASSERT_EQ(last.size(), 12u);
  EXPECT_EQ(last[8], 0.01);
  EXPECT_NEAR(last[9], uncoupled.back()[kStress], digits * uncoupled.back()[kStress]);
}

// An Al-Mg-Si solid solution under noPrecipitation: it yields at 35.178 MPa,
// a yield strain of 5.0254e-4 at 70 GPa.
std::string SolidSolution(std::string const& hardening) {
  return "matrix Al 4.05e-10 1.66e-29 26.98\n"
         "element Mg 0.5 24.305 1.49e-5 120500\n"
         "element Si 0.7 28.086 1.38e-5 117600\n"
         "noPrecipitation\n"
         "temperatureProfile 0 293 20 293\n"
         "savethermodynamics resultsThermo 10\n"
         "savedistribution distribution 1000\n"
         "nodes 1\n"
         "notVerbose\n"
         "mechanicModel 1\n"
         "young 293 7.0e10\n"
         "poisson 293 0.33\n"
         "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
         "dislocations 1e12 0.3 0.5\n"
         "SSconstant Mg MPa_Wpct 29.0\n"
         "precipitateConstants BetaDP 1.5e-9 triangularPath 1.2e11 0.17 0 5 1 0.05\n"
         "strainLoad load .txt\n" +
         hardening;
}

// A loading that starts strained, at 2e-4, from the reset state (stress 0):
// the first increment is elastic from the stress of that strain up to the
// yield strain and plastic from there, under each coupling mode and however
// the loading is cut. The bilinear closed form gives 39.8931 MPa and
// R = 4.71505 MPa at 1 % for the yield strength of this Al-Mg-Si solid
// solution, 35.178 MPa.
TEST(Hardening, LoadingThatStartsStrainedYieldsAtTheYieldStrain) {
  ScopedTempDir dir;
  std::string const data = SolidSolution("hardeningModel 1\nparametersForHardening 5e8\n");
  double const H = 5e8;
  std::vector<std::vector<std::pair<double, double>>> const loadings = {
      {{0, 2e-4}, {10, 0.01}, {20, 0.02}},
      // A point just past the yield strain cuts the first increment there.
      {{0, 2e-4}, {1, 0.00118}, {10, 0.01}, {20, 0.02}},
  };
  std::vector<double> atOnePercent;  // stress and R at 1 %, from every run
  for (auto const& points : loadings) {
    WriteLoad(points);
    std::vector<std::vector<double>> first;
    for (std::string const mode : {"", "couplingHardening strong\n", "couplingHardening semi\n"}) {
      SCOPED_TRACE(std::to_string(points.size()) + " points, " + (mode.empty() ? "uncoupled" : mode));
      std::vector<std::vector<double>> const rows = Curves(data + mode);
      ASSERT_EQ(rows.size(), points.size());
      double const sigmaY = rows[0][kYield];
      for (std::size_t i = 1; i < rows.size(); ++i) {
        double const eps = rows[i][kStrain];
        double const sigma = sigmaY + E * H / (E + H) * (eps - sigmaY * 1e6 / E) * 1e-6;
        EXPECT_NEAR(rows[i][kStress], sigma, digits * sigma) << "at " << eps;
        double const R = H * (eps - sigma * 1e6 / E) * 1e-6;
        EXPECT_NEAR(rows[i][kR], R, digits * sigma) << "at " << eps;
        EXPECT_EQ(rows[i][kX], 0.0);
        if (eps == 0.01) {
          atOnePercent.push_back(rows[i][kStress]);
          atOnePercent.push_back(rows[i][kR]);
        }
      }
      // The modes agree to the printed digits.
      if (first.empty()) first = rows;
      for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = kStrain; k <= kX; ++k)
          EXPECT_NEAR(rows[i][k], first[i][k], digits * std::fabs(first[i][k])) << i << " " << k;
    }
  }
  ASSERT_EQ(atOnePercent.size(), 12u);
  for (std::size_t i = 0; i < atOnePercent.size(); i += 2) {
    EXPECT_NEAR(atOnePercent[i], 39.8931, digits * 39.8931);
    EXPECT_NEAR(atOnePercent[i + 1], 4.71505, digits * 39.8931);
  }
}

// A loading whose first strain lies beyond the yield strain, in tension or
// in compression, reaches it from the unloaded state as any increment does:
// elastic up to the yield surface, hardening beyond it, so that the
// material unloads elastically from the hardened state. The reference is
// rate-independent bilinear isotropic plasticity by hand, from strain 0 and
// stress 0 through every point: an elastic trial, and beyond sigmaY + R the
// remaining strain at the slope E H / (E + H), with R growing by
// E H / (E + H) times that strain. A first strain just below the yield
// strain keeps the curve that yields at the yield strain; one just above
// starts on the surface there, barely hardened.
TEST(Hardening, LoadingThatStartsBeyondTheYieldStrainFlowsOnTheYieldSurface) {
  ScopedTempDir dir;
  double const H = 5e8;
  double const slope = E * H / (E + H);
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> points;
  };
  std::vector<Case> const cases = {
      {"tension from 0.2 %", {{0, 0.002}, {5, 0.0021}, {10, 0.0022}, {20, 0.003}}},
      {"compression from -0.2 %", {{0, -0.002}, {5, -0.003}, {20, -0.006}}},
      {"tension from 0.6 %, unloading, reverse flow", {{0, 0.006}, {5, 0.01}, {10, 0.0095}, {20, -0.01}}},
      {"first strain just below the yield strain", {{0, 5.0e-4}, {10, 0.001}, {20, 0.01}}},
      {"first strain just above the yield strain", {{0, 5.06e-4}, {10, 0.001}, {20, 0.01}}},
  };
  for (Case const& c : cases) {
    WriteLoad(c.points);
    for (std::string const mode : {"", "couplingHardening strong\n", "couplingHardening semi\n"}) {
      SCOPED_TRACE(c.name + ", " + (mode.empty() ? "uncoupled" : mode));
      std::vector<std::vector<double>> const rows =
          Curves(SolidSolution("hardeningModel 1\nparametersForHardening 5e8\n" + mode));
      ASSERT_EQ(rows.size(), c.points.size());
      double const sigmaY = rows[0][kYield] * 1e6;
      ASSERT_NEAR(sigmaY, 35.178e6, 1e3);
      EXPECT_EQ(rows[0][kStress], 0.0);  // the reset state
      double sigma = 0.0;
      double R = 0.0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        double const eps = c.points[i].second;
        double const trial = sigma + E * (eps - (i == 0 ? 0.0 : c.points[i - 1].second));
        bool const plastic = std::fabs(trial) > sigmaY + R;
        if (plastic) {
          double const beyond = (std::fabs(trial) - sigmaY - R) / E;
          R += slope * beyond;
          sigma = (trial > 0.0 ? 1.0 : -1.0) * (sigmaY + R);
        } else {
          sigma = trial;
        }
        if (i == 0) continue;  // the line of the reset state
        // The printed stress and the printed yield strength that the
        // reference starts from, each to half a unit of its sixth digit.
        EXPECT_NEAR(rows[i][kStress] * 1e6, sigma, digits * (std::fabs(sigma) + sigmaY)) << "at " << eps;
        EXPECT_NEAR(rows[i][kR] * 1e6, R, digits * sigmaY) << "at " << eps;
        // On the surface: the integrator holds it to about 1e-10 of the
        // stress, far below the six printed digits of sigma and R.
        if (plastic) {
          EXPECT_NEAR(std::fabs(rows[i][kStress]), rows[i][kYield] + rows[i][kR], digits * std::fabs(rows[i][kStress]))
              << "at " << eps;
        }
      }
    }
  }
}

// The aged Al-Sc alloy of the tensile example, strained from 0.6 %, beyond
// its yield strain of 3.4e-3: the stress follows the Voce law of a loading
// from 0, R = Q (1 - exp(-bV p)) with p the whole plastic strain,
// eps - sigma / E, the plastic strain taken on the way to 0.6 % included.
TEST(Hardening, TensileExampleStartedBeyondTheYieldStrainFollowsTheVoceLaw) {
  ScopedTempDir dir;
  WriteLoad({{0, 0.006}, {10, 0.01}, {20, 0.02}});
  std::string const example = testsupport::readFile(e2e::examplesDir() + "AlSc_tensile.txt");
  testsupport::ProcessResult const result =
      e2e::runData(e2e::replaced(example, "strainLoad AlSc_tensile_load .txt", "strainLoad load .txt"));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("load_node0.dat", 1);
  ASSERT_EQ(rows.size(), 3u);
  double const sigmaY = rows[0][kYield];
  ASSERT_GT(0.006 * E * 1e-6, sigmaY);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE("strain " + std::to_string(rows[i][kStrain]));
    double const p = rows[i][kStrain] - rows[i][kStress] * 1e6 / E;
    // Six printed digits, as above.
    EXPECT_NEAR(rows[i][kR], 60.0 * (1.0 - std::exp(-15.0 * p)), digits * rows[i][kStress]);
    EXPECT_NEAR(rows[i][kStress], sigmaY + rows[i][kR], digits * rows[i][kStress]);
  }
}

// With precipitation the steps are rejected and retried; under semi
// coupling every strain-load point is reached once, at its own time, in
// order, whatever the retries.
TEST(Hardening, SemiCouplingReachesEachStrainPointOnceDuringAnAgeing) {
  ScopedTempDir dir;
  testsupport::writeFile("tensile.txt", "time eps\n0 0\n100 0.001\n350 0.004\n1000 0.02\n3600 0.05\n");
  std::string const data =
      "matrix Al 4.04e-10 1.6484e-29 26.98\n"
      "element Sc 0.2 44.96 5.31e-4 173000\n"
      "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
      "classManagementType lin\n"
      "targetClassNumber 100\n"
      "temperatureProfile 0 623 3600 623\n"
      "savethermodynamics resultsThermo 20\n"
      "savedistribution distribution 1000\n"
      "nodes 1\n"
      "mechanicModel 6\n"
      "SSconstant Sc MPa_Wpct 20\n"
      "young 300 6.83e10 623 5.65e10\n"
      "poisson 300 0.345\n"
      "dislocations 1e12 0.3 0.5\n"
      "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
      "grainSize 1e-4 0 10 4e4\n"
      "precipitateConstants Al3Sc 2.1e-9 triangularPath 1.64e11 0.2 0 10 1 0\n"
      "hardeningModel 1\n"
      "parametersForHardening 5e8\n"
      "strainLoad tensile .txt\n"
      "couplingHardening semi\n";
  testsupport::ProcessResult const result = e2e::runData(data);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const console = e2e::splitLines(result.console);
  ASSERT_EQ(e2e::countLines(console, "Rejected time steps: 0"), 0u) << "the run should retry steps";

  std::vector<std::vector<double>> const rows = e2e::numericRows("tensile_node0.dat", 1);
  std::vector<double> const times = {0, 100, 350, 1000, 3600};
  std::vector<double> const strains = {0, 0.001, 0.004, 0.02, 0.05};
  ASSERT_EQ(rows.size(), times.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][kTime], times[i]);
    EXPECT_EQ(rows[i][kStrain], strains[i]);
  }
  // The yield strength rises with the ageing from point to point; each
  // interval is elastic up to the yield surface of its end point and
  // plastic from there, so every point lies on its own surface.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GT(rows[i][kYield], rows[i - 1][kYield]);
    EXPECT_GT(rows[i][kR], rows[i - 1][kR]);
    EXPECT_NEAR(rows[i][kStress], rows[i][kYield] + rows[i][kR], digits * rows[i][kStress]) << i;
  }
}

}  // namespace
