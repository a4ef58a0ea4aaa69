// Strain-load history: the file format, interpolation and indexed access,
// and the hardening state that a load resets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mechanical/mechanical.h"
#include "mechanical_test_access.h"
#include "support/lookup_queries.h"
#include "support/test_support.h"

using Access = MechanicalTestAccess;
using testsupport::ExpectFatal;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

namespace {

// A model with hardening on, loaded from content written as "load.txt".
Mechanical Loaded(std::string const& content, int hardeningModel = 1) {
  // Each test that calls this helper declares a ScopedTempDir before it. The helper writes the
  // file under a relative name, so the name is resolved against the working directory at that
  // moment.
  writeFile("load.txt", content);
  Mechanical m;
  // The hardening model and the activation switch are set before the load. With hardening off,
  // loadStrainLoading stops with a fatal error (see the "off" model further down).
  m.SetHardeningModel(hardeningModel);
  m.SetActivedHardening(true);
  // The base name and the extension are passed apart. GetNameExtensionHardeningFile later returns
  // them as a two-element vector, {"load", ".txt"}.
  m.loadStrainLoading("load", ".txt");
  return m;
}

// Reads the times back through the indexed getter, bounded by the stored count, so a comparison
// checks the count and the indexed access together.
std::vector<double> Times(Mechanical const& m) {
  std::vector<double> times;
  for (std::size_t i = 0; i < m.GetNumberOfMechanicalTime(); ++i)
    times.push_back(m.GetMechanicalTimeWithIndex(i));
  return times;
}

std::vector<double> Strains(Mechanical const& m) {
  std::vector<double> strains;
  for (std::size_t i = 0; i < m.GetNumberOfMechanicalTime(); ++i)
    strains.push_back(m.GetStrainWithIndex(i));
  return strains;
}

}  // namespace

TEST(StrainLoad, AcceptedFilesAndTheirPoints) {
  ScopedTempDir dir;
  struct Case {
    std::string label, content;
    std::vector<double> times, strains;
  };
  // Each case gives the file text and the points expected from it. The first line is always a
  // legend and is skipped whatever its words. A line with a single word, such as "10", yields no
  // point. The last line is read even without a final line feed. Only the first two words of a
  // line count.
  Case const cases[] = {
      {"plain", "time eps\n0 0\n10 0.01\n20 0.02\n", {0, 10, 20}, {0, 0.01, 0.02}},
      {"CRLF line ends", "time eps\r\n0 0\r\n10 0.01\r\n20 0.02\r\n", {0, 10, 20}, {0, 0.01, 0.02}},
      {"no final line feed", "time eps\n0 0\n10 0.01", {0, 10}, {0, 0.01}},
      {"blank lines, blanks and a one-word line are skipped",
       "time eps\n\n0 0\n   \t\n10\n10 0.01\n\n", {0, 10}, {0, 0.01}},
      {"words after the strain are ignored", "time eps\n0 0\n10 0.01 extra\n", {0, 10}, {0, 0.01}},
      {"tabs and runs of blanks", "time\teps\n 0\t\t0 \n10   -0.01\n", {0, 10}, {0, -0.01}},
      {"legend temps def", "temps def\n5 1e-3\n", {5}, {1e-3}},
      {"legend temperature stress", "temperature stress\n5 1e-3\n", {5}, {1e-3}},
      {"legend words further on are ignored", "tim str more words\n5 1e-3\n", {5}, {1e-3}},
      {"byte-order mark before the legend", "\xEF\xBB\xBFtime eps\n0 0\n10 0.01\n", {0, 10}, {0, 0.01}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh model and a rewritten file for each case, so no case sees the history of the one
    // before.
    Mechanical const m = Loaded(c.content);
    EXPECT_EQ(m.GetNumberOfMechanicalTime(), c.times.size());
    EXPECT_EQ(Times(m), c.times);
    EXPECT_EQ(Strains(m), c.strains);
    EXPECT_EQ(m.GetFirstMechanicalTime(), c.times.front());
    EXPECT_EQ(m.GetEndMechanicalTime(), c.times.back());
    // After a load the current strain starts at the first strain of the history.
    EXPECT_EQ(m.GetCurrentStrain(), c.strains.front());
  }
}

TEST(StrainLoad, InterpolatesInsideTheHistoryOnly) {
  ScopedTempDir dir;
  Mechanical const m = Loaded("time eps\n0 0\n10 0.01\n20 0.02\n");
  // 5 lies halfway between the points at 0 and 10: 0 + (0.01 - 0) / (10 - 0) * 5 = 5e-3. The
  // division may round, hence the tolerance.
  EXPECT_NEAR(m.GetStrain(5), 5e-3, 1e-18);
  EXPECT_EQ(m.GetStrain(10), 0.01);  // points are returned exactly
  EXPECT_EQ(m.GetStrain(20), 0.02);
  // Time 0 is the first point itself, so the history is closed at both ends.
  EXPECT_EQ(m.GetStrain(0), 0.0);
  // 25 lies past the last time (20) and -1 before the first (0). Both give the range error.
  ExpectFatal([&] { m.GetStrain(25); }, "time out of range for 'strain'");
  ExpectFatal([&] { m.GetStrain(-1); }, "time out of range for 'strain'");
  // A NaN time fails every comparison, so it reaches a different error from the range check.
  ExpectFatal([&] { m.GetStrain(std::nan("")); }, "Bad interpolation in GetStrain");
}

TEST(StrainLoad, ADenseLoadingGivesWhatAScanFromItsStartGave) {
  // A cyclic loading of 1500 uneven points, as a finite-element model writes.
  std::vector<double> const times = testsupport::IrregularRecord(1500, 0.0, 4);
  std::vector<double> strains;
  // The fixed seed gives the same strains on every run, so a failure can be replayed.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> strain(-0.02, 0.02);
  for (std::size_t i = 0; i < times.size(); ++i) strains.push_back(strain(random));
  Mechanical m;
  Access::SetHistory(m, times, strains);

  // A scan from the front with the same arithmetic: the bisection must find
  // the same interval.
  auto scanned = [&](double t) {
    // The scan returns the stored strain on an exact hit. Otherwise it uses the same interpolation
    // expression in the same order, so ASSERT_EQ can demand bit-equal results. Past the last
    // interval it returns NaN, which never compares equal.
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (times[i] == t) return strains[i];
      if (i + 1 < times.size() && times[i] < t && t < times[i + 1])
        return strains[i] + (strains[i + 1] - strains[i]) / (times[i + 1] - times[i]) * (t - times[i]);
    }
    return std::numeric_limits<double>::quiet_NaN();
  };
  using testsupport::QueryOrder;
  for (double t : testsupport::InOrder(testsupport::QueriesAround(times, true), QueryOrder::Jumps)) {
    // ASSERT rather than EXPECT stops at the first mismatch, so one bad interval does not flood
    // the log with up to 1500 failures.
    ASSERT_EQ(m.GetStrain(t), scanned(t)) << "at " << t;
  }
}

TEST(StrainLoad, IndexChecksStopAtTheLastPoint) {
  ScopedTempDir dir;
  // Three points, so index 2 is the last valid one.
  Mechanical const m = Loaded("time eps\n0 0\n1800 0.01\n3600 0.02\n");
  EXPECT_EQ(m.GetMechanicalTimeWithIndex(2), 3600.0);
  EXPECT_EQ(m.GetStrainWithIndex(2), 0.02);
  // Index 3 is one past the end; the message names the last time, 3600.
  ExpectFatal([&] { m.GetMechanicalTimeWithIndex(3); },
              "Time index '3' just after the time'3600' is out of range for "
              "'GetMechanicalTimeWithIndex'");
  // Further out, the last time is shown too; no index wraps around.
  ExpectFatal([&] { m.GetMechanicalTimeWithIndex(std::size_t(-1)); },
              "Time index '18446744073709551615' just after the time'3600' is out of range for "
              "'GetMechanicalTimeWithIndex'");
  ExpectFatal([&] { m.GetStrainWithIndex(3); }, "Strain index out of range in 'GetStrainWithIndex'");
  // A default-constructed model has no history. Index 0 and every time are then out of range.
  Mechanical const empty;
  ExpectFatal([&] { empty.GetStrainWithIndex(0); }, "Strain index out of range in 'GetStrainWithIndex'");
  ExpectFatal([&] { empty.GetStrain(0); }, "time out of range for 'strain'");
}

TEST(StrainLoad, ASecondLoadReplacesTheHistoryAndResetsTheState) {
  ScopedTempDir dir;
  // Model 3, with a first strain of 0.001, so the later check of 0.5 shows that the second file
  // replaced it.
  Mechanical m = Loaded("time eps\n0 0.001\n10 0.01\n20 0.02\n", 3);
  EXPECT_EQ(m.GetNameExtensionHardeningFile(), (std::vector<std::string>{"load", ".txt"}));
  // Every state member gets a distinct non-zero value, so a member that the load resets and one it
  // keeps can be told apart.
  Access::epsP(m) = 0.01;
  Access::epsPcum(m) = 0.02;
  Access::currentStressMechanic(m) = 1e8;
  Access::isotropHardening(m) = 2e7;
  Access::kinematicHardening(m) = 3e7;
  Access::dislo(m) = 1e-4;
  Access::nG(m) = 5;
  Access::n_ppt(m) = 6;
  Access::X_G(m) = 7;
  Access::Xppt(m) = 8;
  Access::disloPPT(m) = 9;
  writeFile("second", "time eps\n100 0.5\n");
  // An empty extension is accepted; the file "second" is read under its bare name.
  m.loadStrainLoading("second", "");
  EXPECT_EQ(Times(m), (std::vector<double>{100}));
  EXPECT_EQ(m.GetCurrentStrain(), 0.5);
  EXPECT_EQ(m.GetNameExtensionHardeningFile(), (std::vector<std::string>{"second", ""}));
  // The load zeroes the plastic strains, the stress and both hardenings.
  for (double value : {m.Get_epsP(), m.Get_epsPcum(), m.GetCurrentStressMechanic(),
                       m.GetIsotropHardening(), m.GetKinematicHardening_phenomeno()})
    EXPECT_EQ(value, 0.0);
  // The dislocation variables are not part of the reset.
  EXPECT_EQ(Access::dislo(m), 1e-4);
  // The dislocation and precipitate state keeps the values written before the second load.
  EXPECT_EQ(m.Get_nG(), 5.0);
  EXPECT_EQ(m.Get_n_ppt(), 6.0);
  EXPECT_EQ(m.Get_X_G(), 7.0);
  EXPECT_EQ(m.Get_Xppt(), 8.0);
  EXPECT_EQ(Access::disloPPT(m), 9.0);
}

TEST(HardeningState, ResetKeepsTheKinematicHardeningOfDislocationModels) {
  Mechanical m;
  m.SetActivedHardening(true);
  // Model 12 is one of the dislocation models. Its reset zeroes the isotropic hardening but leaves
  // the kinematic hardening at 3e7.
  m.SetHardeningModel(12);
  Access::kinematicHardening(m) = 3e7;
  Access::isotropHardening(m) = 2e7;
  m.SetInitialHardeningValues();
  EXPECT_EQ(m.GetKinematicHardening_phenomeno(), 3e7);
  EXPECT_EQ(m.GetIsotropHardening(), 0.0);
  // 0 and 17 lie just outside the accepted range of 1 to 16.
  for (int model : {0, 17}) {
    m.SetHardeningModel(model);
    ExpectFatal([&] { m.SetInitialHardeningValues(); },
                "This hardening model is not implemented in 'SetInitialHardeningValues': 'hardeningModel " +
                    std::to_string(model) + "' is not a hardening model; write a number from 1 to 16");
  }
  Mechanical off;
  off.SetHardeningModel(17);
  // Hardening is off here. The activation check fires before the model number is looked at, so
  // model 17 brings the activation message, not the range message.
  ExpectFatal([&] { off.SetInitialHardeningValues(); },
              "Hardening computation is not activated in function 'SetInitialHardeningValues'");
  // With hardening off, the load is refused with this message even though a model number was set.
  ExpectFatal([&] { off.loadStrainLoading("load", ".txt"); },
              "If the 'hardeningModelChosen' have not been chosen we can't have the keyword "
              "'strainLoad': a 'strainLoad' line needs a 'hardeningModel' line with its model number");
}

TEST(HardeningState, DensitiesAreReturnedPerSquareMetre) {
  Mechanical m;
  Access::burgersVector(m) = 2e-10;
  Access::dislo(m) = 2e-4;
  Access::disloPPT(m) = 4e-4;
  // The getters divide the stored product by the Burgers vector: 2e-4 / 2e-10 = 1e6 and 4e-4 /
  // 2e-10 = 2e6 per square metre.
  EXPECT_DOUBLE_EQ(m.Get_dislo(), 1e6);
  EXPECT_DOUBLE_EQ(m.Get_disloPPT(), 2e6);
}

TEST(HardeningState, StateVectorOfEachModelFamily) {
  using A = Access;
  using Member = double& (*)(Mechanical&);
  struct Family {
    std::vector<int> models;
    std::vector<Member> components;
  };
  // For each family of models, the members that make up its state vector, in the order of the
  // vector.
  std::vector<Family> const families = {
      {{1, 4}, {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening}},
      {{2, 5, 6}, {A::epsP, A::epsPcum, A::currentStressMechanic, A::kinematicHardening}},
      {{3, 7, 8},
       {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening, A::kinematicHardening}},
      {{9, 10}, {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening, A::dislo}},
      {{11, 12, 16},
       {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening, A::dislo, A::nG, A::X_G}},
      {{13, 14},
       {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening, A::dislo, A::n_ppt,
        A::Xppt}},
      {{15},
       {A::epsP, A::epsPcum, A::currentStressMechanic, A::isotropHardening, A::dislo, A::n_ppt,
        A::Xppt, A::nG, A::X_G}},
  };
  for (Family const& family : families) {
    for (int model : family.models) {
      SCOPED_TRACE(model);
      Mechanical m;
      m.SetHardeningModel(model);
      std::vector<double> written;
      // Values 10, 11, 12, ... differ from each other, so two swapped components would show.
      for (std::size_t k = 0; k < family.components.size(); ++k) written.push_back(10.0 + k);
      m.SetHardeningState(written);
      // The vector reads back unchanged, and each element lands in the member listed at its
      // position.
      EXPECT_EQ(m.GetHardeningState(), written);
      for (std::size_t k = 0; k < family.components.size(); ++k)
        EXPECT_EQ(family.components[k](m), 10.0 + k) << "component " << k;
    }
  }
  // Model numbers outside 1 to 16 have a layout of size 0.
  EXPECT_EQ(Mechanical::HardeningStateLayout(0).size, 0u);
  EXPECT_EQ(Mechanical::HardeningStateLayout(17).size, 0u);
}
