/*
 * Tests how Element reads an "element" token line and what it derives from it. Accepted lines are
 * checked field by field along with the defaults of the fields no line sets. Refused lines are
 * built in a child process, which must exit with status 1 and write the same "FATAL ERROR" line to
 * the console and to log.log. Further tests cover the Arrhenius diffusion coefficient, an entry
 * with D0 of 0, the multiplying inflation factor, the molar-mass weighting of the weight percent,
 * and copy and assignment.
 */
#include "alloy/element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

namespace {

using Tokens = std::vector<std::string>;

// Expected values read from one accepted token list; the label names the case in the failure
// trace.
struct AcceptedLine {
  const char* label;
  Tokens tokens;
  double contentWtPc, molarMass, diffusionD0, diffusionQ;
};

// A token list that construction must refuse, with the message expected after "FATAL ERROR: ".
struct RefusedLine {
  const char* label;
  Tokens tokens;
  std::string message;
};

}  // namespace

TEST(ElementLine, AcceptedLayoutsStoreTheirValues) {
  const AcceptedLine cases[] = {
      {"ordinary line", {"element", "Cu", "1.5", "63.5", "1e-4", "1.3e5"}, 1.5, 63.5, 1e-4, 1.3e5},
      {"bounds are inclusive", {"element", "Al", "100", "0", "0", "0"}, 100, 0, 0, 0},
      {"content of 0", {"element", "Mg", "0", "24.3", "2e-5", "1e5"}, 0, 24.3, 2e-5, 1e5},
      {"extra tokens are not read", {"element", "Ti", "0.1", "47.9", "1e-5", "2e5", "-7"}, 0.1, 47.9, 1e-5, 2e5},
      {"missing tokens read 0", {"element", "V"}, 0, 0, 0, 0},
  };
  for (const AcceptedLine& c : cases) {
    SCOPED_TRACE(c.label);
    Element e(c.tokens, 4);
    EXPECT_EQ(e.GetName(), c.tokens[1]);
    EXPECT_EQ(e.GetContentWtPc(), c.contentWtPc);
    EXPECT_EQ(e.GetMolarMass(), c.molarMass);
    EXPECT_EQ(e.GetDiffusionD0(), c.diffusionD0);
    EXPECT_EQ(e.GetDiffusionQ(), c.diffusionQ);
    // These fields start at these defaults whatever the line holds, even one of only two tokens.
    EXPECT_EQ(e.GetContentAtFrac(), 0.0);
    EXPECT_EQ(e.GetSolidSolContent(), 0.0);
    EXPECT_TRUE(e.GetSimplifiedMassBalance());
    EXPECT_EQ(e.GetInflateDiffusionCoeff(), 1.0);
  }
}

TEST(ElementLine, RefusalsAreFatalWithTheirMessage) {
  const RefusedLine cases[] = {
      {"content above 100", {"element", "Cu", "101", "63.5", "1e-4", "1e5"}, "Invalid content in wt% for element: Cu"},
      {"number with trailing text", {"element", "Zn", "2wt", "65.4", "1e-5", "1e5"},
       "Incorrect value for element: '2wt' is not a number"},
      {"empty word", {"element", "Si", "1", "28", "", "1e5"}, "Incorrect value for element: '' is not a number"},
      {"nan", {"element", "X", "1", "28", "1e-5", "nan"}, "Incorrect value for element: 'nan' is not a finite number"},
      {"overflow", {"element", "X", "1", "1e400", "1e-5", "1e5"},
       "Incorrect value for element: '1e400' is not a finite number"},
      {"content just above 100", {"element", "Cu", "100.0000001", "63.5", "1e-4", "1e5"},
       "Invalid content in wt% for element: Cu"},
      {"negative content", {"element", "Cu", "-1", "63.5", "1e-4", "1e5"}, "Invalid content in wt% for element: Cu"},
      {"negative molar mass", {"element", "Mg", "1", "-24", "1e-4", "1e5"}, "Invalid molar mass for element: Mg"},
      {"negative D0", {"element", "Si", "1", "28", "-1e-4", "1e5"}, "Invalid diffusion D0 for element: Si"},
      {"negative Q", {"element", "Zn", "1", "65", "1e-4", "-1"}, "Invalid diffusion Q for element: Zn"},
      {"first failing check wins", {"element", "Fe", "-1", "-1", "-1", "-1"}, "Invalid content in wt% for element: Fe"},
      {"molar mass before D0", {"element", "Fe", "1", "-1", "-1", "-1"}, "Invalid molar mass for element: Fe"},
      // The matrix entry of an alloy whose element lines sum to 101 wt%.
      {"negative matrix balance", {"element", "Al", "-1", "27", "0", "0"}, "Invalid content in wt% for element: Al"},
  };
  for (const RefusedLine& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per case, so that the log.log read below holds only this child's output.
    ScopedTempDir dir;
    // Construction alone must end the child; the element is never used afterwards.
    auto result = runInChild([&] { Element e(c.tokens, 0); });
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.console, "FATAL ERROR: " + c.message + "\n");
    EXPECT_EQ(readFile("log.log"), "FATAL ERROR: " + c.message + "\n");
  }
}

TEST(Element, DiffusionCoefficientFollowsArrhenius) {
  Element e({"element", "Cu", "1", "63.5", "1e-4", "1e5"}, 0);
  // Reference 1e-4 exp(-1e5 / (8.314 * 800)) evaluated apart in double
  // precision; the tolerance covers a few ulps of exp.
  EXPECT_NEAR(e.GetDiffusionCoefficient(800.0), 2.954161124729344e-11, 1e-14 * 2.954161124729344e-11);
  Element mg({"element", "Mg", "1", "24.3", "2e-5", "1.5e5"}, 1);
  EXPECT_NEAR(mg.GetDiffusionCoefficient(700.0), 1.2808214372293585e-16, 1e-14 * 1.2808214372293585e-16);
  // Q = 0: D equals D0 whatever the temperature.
  Element flat({"element", "X", "1", "10", "3e-9", "0"}, 2);
  // With Q = 0 the exponential is exp(0) = 1 exactly, so an exact comparison holds.
  EXPECT_EQ(flat.GetDiffusionCoefficient(500.0), 3e-9);
}

TEST(Element, MatrixEntryDoesNotDiffuse) {
  Element matrixEntry({"element", "Al", "98.5", "27", "0", "0"}, 1);
  // D0 of 0 gives a coefficient of 0 at every temperature tried, 5000 K included.
  for (double T : {1.0, 300.0, 900.0, 5000.0}) EXPECT_EQ(matrixEntry.GetDiffusionCoefficient(T), 0.0);
}

TEST(Element, InflationFactorsAccumulate) {
  Element e({"element", "Cu", "1", "63.5", "1e-4", "1e5"}, 0);
  const double before = e.GetDiffusionCoefficient(800.0);
  // Factors multiply rather than replace: two calls with 10 record 100, and the coefficient scales
  // with them.
  e.SetInflateDiffusionCoeff(10.0);
  EXPECT_DOUBLE_EQ(e.GetDiffusionCoefficient(800.0), 10.0 * before);
  EXPECT_EQ(e.GetInflateDiffusionCoeff(), 10.0);
  e.SetInflateDiffusionCoeff(10.0);
  EXPECT_DOUBLE_EQ(e.GetDiffusionCoefficient(800.0), 100.0 * before);
  // The inter-node diffusion divides by the recorded factor to undo the
  // inflation: this must give back the original coefficient.
  EXPECT_EQ(e.GetInflateDiffusionCoeff(), 100.0);
  EXPECT_DOUBLE_EQ(e.GetDiffusionCoefficient(800.0) / e.GetInflateDiffusionCoeff(), before);
  // D0 itself is stored inflated, so dividing by the recorded factor gives back the 1e-4 read from
  // the line.
  EXPECT_DOUBLE_EQ(e.GetDiffusionD0() / e.GetInflateDiffusionCoeff(), 1e-4);
}

TEST(Element, SolidSolContentWtPercentWeighsByMolarMass) {
  std::vector<Element> list = {Element({"element", "A", "1", "1", "0", "0"}, 0),
                               Element({"element", "B", "1", "3", "0", "0"}, 1)};
  list[0].SetSolidSolContent(0.5);
  list[1].SetSolidSolContent(0.5);
  // Worked number: 0.5 * 1 / (0.5 * 1 + 0.5 * 3) = 0.25, that is 25 wt%; B gets 1.5 / 2 = 75 wt%.
  EXPECT_DOUBLE_EQ(list[0].SolidSolContentWtPercent(list), 25.0);
  EXPECT_DOUBLE_EQ(list[1].SolidSolContentWtPercent(list), 75.0);

  // Hand value: 0.01 * 63.5 / (0.01 * 63.5 + 0.99 * 27) = 0.635 / 27.365.
  std::vector<Element> alloy = {Element({"element", "Cu", "1", "63.5", "0", "0"}, 0),
                                Element({"element", "Al", "99", "27", "0", "0"}, 1)};
  alloy[0].SetSolidSolContent(0.01);
  alloy[1].SetSolidSolContent(0.99);
  EXPECT_NEAR(alloy[0].SolidSolContentWtPercent(alloy), 100.0 * 0.635 / 27.365, 1e-13);  // rounding of the sums
}

TEST(Element, SolidSolContentWtPercentOfAnEmptySolutionIsZero) {
  std::vector<Element> list = {Element({"element", "A", "1", "1", "0", "0"}, 0),
                               Element({"element", "B", "1", "3", "0", "0"}, 1)};
  // No solid-solution content was set, so the weighted sum is 0; the expected result is 0, not the
  // NaN of 0/0.
  EXPECT_EQ(list[0].SolidSolContentWtPercent(list), 0.0);
}

TEST(Element, CopiesKeepFlagsAndInflation) {
  Element original({"element", "Cu", "1", "63.5", "1e-4", "1e5"}, 0);
  original.SetImprovedMassBalance();
  original.SetInflateDiffusionCoeff(4.0);
  original.SetSolidSolContent(0.02);
  original.SetContentAtFrac(0.03);

  // Both the copy constructor and assignment are checked; the assigned element starts as Mg, so
  // every field listed must be overwritten.
  Element copy(original);
  Element assigned({"element", "Mg", "2", "24.3", "1e-5", "1e5"}, 1);
  assigned = original;
  for (const Element* e : {&copy, &assigned}) {
    EXPECT_EQ(e->GetName(), "Cu");
    EXPECT_FALSE(e->GetSimplifiedMassBalance());
    EXPECT_EQ(e->GetInflateDiffusionCoeff(), 4.0);
    // The D0 of 1e-4 from the line, inflated by the factor 4 set above, gives 4e-4.
    EXPECT_EQ(e->GetDiffusionD0(), 4e-4);
    EXPECT_EQ(e->GetSolidSolContent(), 0.02);
    EXPECT_EQ(e->GetContentAtFrac(), 0.03);
  }
}
