// Accepted data files: defaults, stored values, console confirmations (the
// argument echoed as written) and log warnings of the node's readers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "node_test_fixture.h"

using namespace nodetest;
using testsupport::readFile;

namespace {

// A second phase with the same parameters as Al3Sc from kBase under the name P1, so a node built
// from kBase plus this line holds two phases and a per-phase setting can be checked on both.
std::string const kPhaseP1 = "precipitate P1 1.7293e-29 0.12 4250 2.0 sphere homogeneous Sc 1 Al 3\n";

// ---- Defaults ----------------------------------------------------------------

TEST(KalinorDefaults, FreshNodeHoldsTheDocumentedDefaults) {
  // Never initialised from a file, so these checks cover the constructor's values alone.
  Kalinor const node;
  EXPECT_TRUE(node.elements.empty());
  EXPECT_TRUE(node.precipitates.empty());
  EXPECT_TRUE(node.criterionValues.empty());
  EXPECT_TRUE(node.uncoupledHardeningResults.empty());
  EXPECT_EQ(node.time, 0.0);
  EXPECT_EQ(node.timeStep, 0.0);
  EXPECT_EQ(node.temperatureTimeIndex, 1u);
  EXPECT_EQ(node.mechanicalTimeIndex, 1u);
  EXPECT_EQ(node.nodeIndex, 0u);
  EXPECT_EQ(node.xPos, 0.0);
  EXPECT_EQ(node.yPos, 0.0);
  EXPECT_EQ(node.zPos, 0.0);
  // The volume is read through getVolume; setVolume in the state tests also passes the value on to
  // the matrix and to each phase.
  EXPECT_EQ(node.getVolume(), 1.0);
  EXPECT_EQ(node.initialTime, 0.0);
  EXPECT_EQ(node.criterion, 1);
  EXPECT_EQ(node.timeStepManagement, 3);
  EXPECT_EQ(node.increaseDT, 1.1);
  EXPECT_EQ(node.initialDT, 1e-6);
  EXPECT_EQ(node.maxCriterionIncrease, 0.01);
  EXPECT_EQ(node.smallestTimeStep, 1e-9);
  EXPECT_TRUE(node.precipitation);
  EXPECT_TRUE(node.simplifiedMassBalance);
  // The eight flags are copied into an initializer_list, so a failure message shows the value but
  // not which flag it came from.
  for (bool flag : {node.notVerbose, node.temperatureTimeReached, node.mechanicalTimeReached,
                    node.mechanicModel, node.onlyMechanic, node.hardeningComputation,
                    node.mechanicalHardeningCoupling, node.mechanicalSemiHardeningCoupling})
    EXPECT_FALSE(flag);
}

TEST_F(NodeTest, FileWithoutOptionalKeywordsKeepsEveryDefault) {
  Kalinor node;
  std::string const console = Build(node, kBase);
  // "changed to" ends most setting confirmations, and "criterion is:" is printed only for a
  // criterion line, so neither text may appear when kBase has no optional keyword.
  EXPECT_FALSE(Contains(console, "changed to"));
  EXPECT_FALSE(Contains(console, "criterion is:"));
  EXPECT_FALSE(node.notVerbose);
  EXPECT_EQ(node.criterion, 1);
  EXPECT_TRUE(node.simplifiedMassBalance);
  EXPECT_TRUE(node.precipitation);
  EXPECT_EQ(node.increaseDT, 1.1);
  EXPECT_EQ(node.initialDT, 1e-6);
  EXPECT_EQ(node.maxCriterionIncrease, 0.01);
  EXPECT_EQ(node.timeStepManagement, 3);
  for (Element const& element : node.elements) {
    // Each entry carries its own diffusion factor and mass-balance flag, and by default they match
    // the node: factor 1.0 and simplified balance on.
    EXPECT_EQ(element.GetInflateDiffusionCoeff(), 1.0);
    EXPECT_TRUE(element.GetSimplifiedMassBalance());
  }
  // kBase defines only Al3Sc, so exactly one phase is expected.
  ASSERT_EQ(node.precipitates.size(), 1u);
  Precipitate const& phase = node.precipitates[0];
  EXPECT_EQ(PrecipitateTestAccess::targetClassNumber(phase), 500u);
  EXPECT_EQ(PrecipitateTestAccess::classManagementType(phase), 1.0);
  EXPECT_EQ(PrecipitateTestAccess::nonLinearAlgorithm(phase), 1.0);
  EXPECT_EQ(PrecipitateTestAccess::diffusionCoefficientRatio(phase), 10000.0);
  EXPECT_EQ(PrecipitateTestAccess::limitOfpreciInClassForDissolution(phase), 0.0);
  EXPECT_EQ(PrecipitateTestAccess::changeNumberInClass(phase), 0.01);
  EXPECT_FALSE(PrecipitateTestAccess::unstationnaryNucleation(phase));
  EXPECT_EQ(PrecipitateTestAccess::minDissolutionLimit(phase), 1e-10);
  EXPECT_EQ(PrecipitateTestAccess::maxDissolutionLimit(phase), 2e-10);
  EXPECT_EQ(PrecipitateTestAccess::boost(phase), 1.0);
  EXPECT_EQ(node.output.GetOutputPrecision(), 15);
  EXPECT_FALSE(node.output.GetHeavyOuputs());
  // All three plot indices stay at -1 until a plot_ keyword names a node; plot_distrib 0, for
  // example, sets 0.
  EXPECT_EQ(node.output.GetNodeToPlotDistrib(), -1);
  EXPECT_EQ(node.output.GetNodeToPlotThermo(), -1);
  EXPECT_EQ(node.output.GetNodeToPlotFinal(), -1);
  // The log is read from the current directory, where Build writes "data", so it belongs to this
  // build alone.
  EXPECT_TRUE(Contains(readFile("log.log"), "WARNING: no initial distribution by default in inputFile\n"));
}

// ---- Single-value settings: stored value and echo as written -----------------

struct SettingCase {
  // Becomes the gtest test name through the name generator below, so it must be unique and made
  // only of letters and digits.
  std::string name;
  // Appended after kBase and kPhaseP1, and the test adds the newline that ends it.
  std::string line;  // the keyword line added to the base file
  // Searched for with a newline on each side, so it must match a whole console line.
  std::string echo;  // the expected console line
  // Runs on the built node; cases with nothing readable to check use the no-op `none`.
  std::function<void(Kalinor const&)> check;
};

// Test names and failure lines show the case by its line, not as bytes.
void PrintTo(SettingCase const& c, std::ostream* out) { *out << c.line; }

// Each phase of a two-phase node must hold the same setting.
template <typename Get, typename Value>
std::function<void(Kalinor const&)> EveryPhase(Get get, Value expected) {
  // Captures the getter and the expected value by copy, so the returned function stays usable
  // after SettingCases returns.
  return [get, expected](Kalinor const& node) {
    // ASSERT returns only from this lambda; two phases are expected because the node holds Al3Sc
    // from kBase and P1 from kPhaseP1.
    ASSERT_EQ(node.precipitates.size(), 2u);
    // Exact comparison: each case writes a value that parses to exactly the expected double, e.g.
    // "1e3" to 1000.0.
    for (Precipitate const& phase : node.precipitates) EXPECT_EQ(get(phase), expected);
  };
}

using A = PrecipitateTestAccess;

// The echo repeats the argument as written while the stored value is parsed: "0x20" stores 32,
// "010" is read as octal 8, and "2e2" gives 200. Words map to codes: NR, CNR, brent and dicho to 1
// through 4; no, old, lin, distrib, quad and oldWithLess to 1 through 6.
std::vector<SettingCase> SettingCases() {
  // Used for tolerance settings that have no accessor here, so those cases check only the echo and
  // the log.
  auto none = [](Kalinor const&) {};
  return {
      {"tolBrentDicho", "tol_Brent_Dicho 1e-12", "Brent or dichotomy tolerance changed to: 1e-12", none},
      {"tolNR", "tol_divideResidu_NR 500", "NewtonRaphson algorithm tolerance changed to: 500", none},
      {"NRmaximumCount", "NR_maximumCount 50.5", "NewtonRaphson maximumCount changed to: 50.5", none},
      {"nonLinearNR", "nonLinearAlgorithm NR", "nonLinearAlgorithm changed to: NR", EveryPhase(A::nonLinearAlgorithm, 1.0)},
      {"nonLinearCNR", "nonLinearAlgorithm CNR", "nonLinearAlgorithm changed to: CNR", EveryPhase(A::nonLinearAlgorithm, 2.0)},
      {"nonLinearBrent", "nonLinearAlgorithm brent", "nonLinearAlgorithm changed to: brent", EveryPhase(A::nonLinearAlgorithm, 3.0)},
      {"nonLinearDicho", "nonLinearAlgorithm dicho", "nonLinearAlgorithm changed to: dicho", EveryPhase(A::nonLinearAlgorithm, 4.0)},
      {"diffusionRatio", "diffusionCoefficientRatio 1e3", "diffusionCoefficientRatio changed to: 1e3",
       EveryPhase(A::diffusionCoefficientRatio, 1000.0)},
      {"targetHex", "targetClassNumber 0x20", "targetClassNumber changed to: 0x20", EveryPhase(A::targetClassNumber, 32u)},
      {"targetOctal", "targetClassNumber 010", "targetClassNumber changed to: 010", EveryPhase(A::targetClassNumber, 8u)},
      {"targetLowest", "targetClassNumber 2", "targetClassNumber changed to: 2", EveryPhase(A::targetClassNumber, 2u)},
      {"targetWrittenAsDouble", "targetClassNumber 2e2", "targetClassNumber changed to: 2e2",
       EveryPhase(A::targetClassNumber, 200u)},
      {"targetHighest", "targetClassNumber 1000000", "targetClassNumber changed to: 1000000",
       EveryPhase(A::targetClassNumber, 1000000u)},
      {"limitOfPreci", "limitOfpreciInClassForDissolution 1e10", "limitOfpreciInClassForDissolution changed to: 1e10",
       EveryPhase(A::limitOfpreciInClassForDissolution, 1e10)},
      {"changeNumberOne", "changeNumberInClass 1", "changeNumberInClass changed to: 1", EveryPhase(A::changeNumberInClass, 1.0)},
      {"classNo", "classManagementType no", "classManagementType changed to: no", EveryPhase(A::classManagementType, 1.0)},
      {"classOld", "classManagementType old", "classManagementType changed to: old", EveryPhase(A::classManagementType, 2.0)},
      {"classLin", "classManagementType lin", "classManagementType changed to: lin", EveryPhase(A::classManagementType, 3.0)},
      {"classDistrib", "classManagementType distrib", "classManagementType changed to: distrib",
       EveryPhase(A::classManagementType, 4.0)},
      {"classQuad", "classManagementType quad", "classManagementType changed to: quad", EveryPhase(A::classManagementType, 5.0)},
      {"classOldWithLess", "classManagementType oldWithLess", "classManagementType changed to: oldWithLess",
       EveryPhase(A::classManagementType, 6.0)},
      {"minDissolution", "minDissolutionLimit 5e-11", "minDissolutionLimit changed to: 5e-11",
       EveryPhase(A::minDissolutionLimit, 5e-11)},
      {"maxDissolution", "maxDissolutionLimit 3e-10", "maxDissolutionLimit changed to: 3e-10",
       EveryPhase(A::maxDissolutionLimit, 3e-10)},
      // minDissolutionLimit above maxDissolutionLimit is not tested against it.
      {"minAboveMax", "minDissolutionLimit 5e-10", "minDissolutionLimit changed to: 5e-10",
       EveryPhase(A::minDissolutionLimit, 5e-10)},
      {"increaseDTOne", "increaseDT 1", "increaseDT changed to: 1", [](Kalinor const& n) { EXPECT_EQ(n.increaseDT, 1.0); }},
      {"increaseDT", "increaseDT 1.25", "increaseDT changed to: 1.25", [](Kalinor const& n) { EXPECT_EQ(n.increaseDT, 1.25); }},
      {"initialDT", "initialDT 1e-4", "initialDT changed to: 1e-4", [](Kalinor const& n) {
         // The keyword sets both the stored setting and the current step.
         EXPECT_EQ(n.initialDT, 1e-4);
         // Under the default mode 3 the first step set up during Initialize is initialDT, so it
         // reads 1e-4 rather than the default 1e-6.
         EXPECT_EQ(n.timeStep, 1e-4);
       }},
      {"maxCriterion", "maxCriterionIncrease 0.2", "maxCriterionIncrease changed to: 0.2",
       [](Kalinor const& n) { EXPECT_EQ(n.maxCriterionIncrease, 0.2); }},
      {"mode3Written3p0", "timeStepManagement 3.0", "timeStepManagement changed to: 3.0",
       [](Kalinor const& n) { EXPECT_EQ(n.timeStepManagement, 3); }},
      {"outputPrecision", "outputPrecision 1e1", "outputPrecision changed to: 1e1",
       [](Kalinor const& n) { EXPECT_EQ(n.output.GetOutputPrecision(), 10); }},
  };
}

// Combines the fixture's temporary directory with the case parameter, so each case builds in a
// fresh directory.
class SettingTest : public NodeTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingTest, IsStoredAndEchoedAsWritten) {
  Kalinor node;
  // Every case adds its line after both phase lines, so a per-phase setting reaches Al3Sc and P1
  // alike.
  std::string const console = Build(node, kBase + kPhaseP1 + GetParam().line + "\n");
  // The newline on each side keeps a longer line such as "…changed to: 1e-120" from matching; the
  // whole console is printed on failure.
  EXPECT_TRUE(Contains(console, "\n" + GetParam().echo + "\n")) << console;
  GetParam().check(node);
  // An accepted value in range logs no warning of its own.
  EXPECT_FALSE(Contains(readFile("log.log"), "Incorrect value")) << readFile("log.log");
}

// Tests are named after each case's name field, and PrintTo shows the keyword line in failure
// messages.
INSTANTIATE_TEST_SUITE_P(All, SettingTest, ::testing::ValuesIn(SettingCases()),
                         [](::testing::TestParamInfo<SettingCase> const& info) { return info.param.name; });

// Each keyword gets one extra argument; only the first is stored, and a warning is logged for each
// name.
TEST_F(NodeTest, ExtraArgumentsAreWarnedAndOnlyTheFirstIsKept) {
  Kalinor node;
  std::string const console =
      Build(node, kBase + "minDissolutionLimit 2e-10 5\ninitialDT 1e-5 7\noutputPrecision 10 12\n");
  std::string const log = readFile("log.log");
  // Each string literal is copied into a std::string so it can be joined with + into the expected
  // warning.
  for (std::string const name : {"minDissolutionLimit", "initialDT", "outputPrecision"})
    EXPECT_TRUE(Contains(log, "WARNING: Too many arguments defined for " + name +
                                  ", only the first is taken into account.\n"))
        << name;
  // Index 0 is Al3Sc, the only phase kBase defines.
  EXPECT_EQ(A::minDissolutionLimit(node.precipitates[0]), 2e-10);
  EXPECT_EQ(node.initialDT, 1e-5);
  EXPECT_EQ(node.output.GetOutputPrecision(), 10);
  // The echo shows only the first argument, 10, and not the ignored 12.
  EXPECT_TRUE(Contains(console, "outputPrecision changed to: 10\n"));
}

// The range is ]0;1]: 1 and 0.5 lie inside, while 0, -2 and 1.5 lie outside. Every value is stored
// and echoed anyway; an outside value only adds a warning to the log.
TEST_F(NodeTest, ChangeNumberInClassOutsideItsRangeOnlyWarns) {
  struct Case {
    std::string value;
    double stored;
    bool warned;
  };
  for (Case const& c : std::vector<Case>{{"1.5", 1.5, true}, {"0", 0.0, true}, {"-2", -2.0, true}, {"1", 1.0, false},
                                          {"0.5", 0.5, false}}) {
    // Gives each case its own directory, so the log read below comes from this case's build alone.
    testsupport::ScopedTempDir local;
    Kalinor node;
    std::string const console = Build(node, kBase + "changeNumberInClass " + c.value + "\n");
    EXPECT_EQ(A::changeNumberInClass(node.precipitates[0]), c.stored) << c.value;
    EXPECT_TRUE(Contains(console, "changeNumberInClass changed to: " + c.value + "\n")) << c.value;
    // Comparing to the bool checks both directions: the warning appears for each outside value and
    // is absent for each inside one.
    EXPECT_EQ(Contains(readFile("log.log"), "WARNING: Incorrect value for changeNumberInClass (must be ]0;1])\n"),
              c.warned)
        << c.value;
  }
}

// The argument does not matter: even "false" switches unstationary nucleation on for every phase.
// The confirmation goes to the log as a warning and never to the console.
TEST_F(NodeTest, UnstationnaryNucleationIsASwitchConfirmedInTheLogOnly) {
  Kalinor node;
  std::string const console = Build(node, kBase + kPhaseP1 + "unstationnaryNucleation false\n");
  for (Precipitate const& phase : node.precipitates) EXPECT_TRUE(A::unstationnaryNucleation(phase));
  EXPECT_TRUE(Contains(readFile("log.log"), "WARNING: unstationnaryNucleation changed to: true\n"));
  EXPECT_FALSE(Contains(console, "unstationnaryNucleation"));
}

// ---- General options --------------------------------------------------------

TEST_F(NodeTest, CriterionWordsAndTheirUnmutedConfirmation) {
  struct Case {
    std::string word;
    int criterion;
  };
  // Both spellings of each word are accepted: Rstar and rstar select 1, solContent and solcontent
  // select 2.
  for (Case const& c : std::vector<Case>{{"Rstar", 1}, {"rstar", 1}, {"solContent", 2}, {"solcontent", 2}}) {
    testsupport::ScopedTempDir local;
    Kalinor node;
    // notVerbose follows the criterion line, and the criterion echo below still reaches the
    // console.
    std::string const console = Build(node, kBase + "criterion " + c.word + "\nnotVerbose\n");
    EXPECT_EQ(node.criterion, c.criterion) << c.word;
    EXPECT_TRUE(node.notVerbose);
    // Under notVerbose this is the only console line of a mode-3 node.
    EXPECT_EQ(console, "criterion is:" + c.word + "\n");
  }
}

TEST_F(NodeTest, NotVerboseArgumentsAreIgnoredAndSilenceEveryConfirmation) {
  Kalinor node;
  // notVerbose takes an argument without complaint. The other lines are ones that echo when
  // verbose: a tolerance, heavyOuputs, plot_final, a diffusion factor and boosts naming both
  // existing phases.
  std::string const console = Build(node, kBase + kPhaseP1 +
                                              "notVerbose please\ntol_Brent_Dicho 1e-12\nheavyOuputs\n"
                                              "plot_final 0 all\ninflateDiffusionCoeff Sc 2\n"
                                              "boostPrecipitateDiffusion Al3Sc 2\nboostPrecipitateDiffusion P1 3\n");
  EXPECT_TRUE(node.notVerbose);
  // An exactly empty console also shows that the section "OK" lines are muted.
  EXPECT_EQ(console, "");
}

// The order below follows the reading order: matrix, elements, the matrix entry appended to the
// elements, phases, profile, save options, plot and output options, then the mechanical data last.
TEST_F(NodeTest, VerboseConsoleListsTheSectionsInReadingOrder) {
  Kalinor node;
  std::string const console =
      Build(node, kBase + "plot_distrib 0 10 all\nplot_thermo 0 10 Al3Sc\nplot_final 0 all\n"
                          "outputPrecision 12\nheavyOuputs\n");
  std::string const expected =
      "Matrix: OK\n"
      "1 elements defined in the data file.\n"
      "Element Sc: OK\n"
      "Matrix added to list of Elements\n"
      "1 precipitate(s) defined in the data file.\n"
      "Precipitate Al3Sc: OK\n"
      "Temperature profile: OK\n"
      "Saving thermodynamics options: OK\n"
      "Saving distributions options: OK\n"
      "Plot distribution options: OK\n"
      "Plot thermodynamics options: OK\n"
      "Plot final output options: OK\n"
      "outputPrecision changed to: 12\n"
      "heavyOuputs changed to 'true'\n"
      "Load mechanical data: OK\n";
  // Exact equality also shows that kBase plus these lines prints nothing else.
  EXPECT_EQ(console, expected);
  // The node index given to plot_distrib and plot_final is stored as 0.
  EXPECT_EQ(node.output.GetNodeToPlotDistrib(), 0);
  EXPECT_EQ(node.output.GetNodeToPlotFinal(), 0);
  EXPECT_TRUE(node.output.GetHeavyOuputs());
}

// The reader's keyword is spelt "heavyOuputs", so "heavyOutputs" is not taken as that keyword and
// the flag keeps its default.
TEST_F(NodeTest, MisspeltHeavyOutputsIsNoKeyword) {
  Kalinor node;
  Build(node, kBase + "heavyOutputs\n");
  EXPECT_FALSE(node.output.GetHeavyOuputs());
}

// The matrix entry is appended last to the elements, with the wt% balance 100 minus the element
// contents and its molar mass from the matrix line, both rounded to six significant digits. In the
// first case 100 - 0.5 - 0.5 gives 99.0; in the second 99.8765433 becomes 99.8765.
TEST_F(NodeTest, MatrixEntryTakesTheBalanceRoundedToSixDigits) {
  struct Case {
    std::string elementLines;
    std::string matrixLine;
    double matrixContent;
    double matrixMolarMass;
  };
  std::vector<Case> const cases = {
      {"element Mg 0.5 24.305 1e-4 1.2e5\nelement Si 0.5 28.086 2e-4 1.3e5\n",
       "matrix Al 4.04e-10 1.6484816e-29 26.982\n", 99.0, 26.982},
      // 100 - 0.1234567 = 99.8765433 and 26.9815385 both keep six digits.
      {"element Mg 0.1234567 24.305 1e-4 1.2e5\n", "matrix Al 4.04e-10 1.6484816e-29 26.9815385\n", 99.8765,
       26.9815},
  };
  for (Case const& c : cases) {
    testsupport::ScopedTempDir local;
    Kalinor node;
    // Here the matrix line comes first in the file, yet the matrix entry still ends up after Mg.
    Build(node, c.matrixLine + c.elementLines +
                    "precipitate B 1.7e-29 0.1 100 1 sphere homogeneous Mg 1\n"
                    "temperatureProfile 0 623 36000 623\nsavethermodynamics th 10\nsavedistribution di 10\n");
    Element const& entry = node.elements.back();
    EXPECT_EQ(entry.GetName(), "Al");
    // Exact equality requires the rounding to land on the same double as the literal.
    EXPECT_EQ(entry.GetContentWtPc(), c.matrixContent);
    EXPECT_EQ(entry.GetMolarMass(), c.matrixMolarMass);
    // The matrix entry carries no diffusion data, so D0 and Q are both 0.
    EXPECT_EQ(entry.GetDiffusionD0(), 0.0);
    EXPECT_EQ(entry.GetDiffusionQ(), 0.0);
    EXPECT_EQ(node.elements[0].GetName(), "Mg");
  }
}

// "now" is ignored with a log warning. Two entries are expected: Sc and the appended matrix entry.
TEST_F(NodeTest, ImprovedMassBalanceSwitchesEveryEntryIncludingTheMatrix) {
  Kalinor node;
  std::string const console = Build(node, kBase + "improvedMassBalance now\n");
  EXPECT_FALSE(node.simplifiedMassBalance);
  ASSERT_EQ(node.elements.size(), 2u);
  for (Element const& element : node.elements) EXPECT_FALSE(element.GetSimplifiedMassBalance());
  EXPECT_TRUE(Contains(console, "Use of improved mass balance.\n"));
  EXPECT_TRUE(Contains(readFile("log.log"),
                       "WARNING: No arguements necessary for improvedMassBalance, extra arguments are neglected.\n"));
}

// Factors multiply the current D0 line by line: Sc's 5.31e-4 from kBase becomes 5.31e-3, then
// 1.062e-2. The word "extra" is ignored with a warning. DOUBLE_EQ absorbs rounding from the two
// multiplications.
TEST_F(NodeTest, InflateDiffusionCoeffMultipliesD0LineByLine) {
  Kalinor node;
  std::string const console =
      Build(node, kBase + "inflateDiffusionCoeff Sc 10 extra\ninflateDiffusionCoeff Sc 2\n");
  // Two factors applied in turn: 10 * 2 on the D0 of the line.
  EXPECT_DOUBLE_EQ(node.elements[0].GetDiffusionD0(), 5.31e-4 * 20.0);
  // Each line is echoed on its own, in file order.
  EXPECT_TRUE(Contains(console, "inflateDiffusionCoeff changed to: 10 for element Sc\n"
                                "inflateDiffusionCoeff changed to: 2 for element Sc\n"));
  EXPECT_TRUE(Contains(readFile("log.log"), "WARNING: Too many arguments defined for inflateDiffusionCoeff "
                                            "(element Sc only the 2 first are taken into account.\n"));
}

// The matrix entry can be named; its D0 is 0, so a factor of 5 leaves 0. Sc is multiplied only by
// its own factor of 3.
TEST_F(NodeTest, InflateDiffusionCoeffMayNameTheMatrixEntry) {
  Kalinor node;
  Build(node, kBase + "inflateDiffusionCoeff Al 5\ninflateDiffusionCoeff Sc 3\n");
  EXPECT_EQ(node.elements.back().GetDiffusionD0(), 0.0);
  EXPECT_DOUBLE_EQ(node.elements[0].GetDiffusionD0(), 5.31e-4 * 3.0);
}

TEST_F(NodeTest, NoVatSSKeepsTheMatrixAtomicVolume) {
  // Carbon in solution shrinks the solid-solution atomic volume unless noVatSS.
  std::string const steel =
      "matrix Fe 2.87e-10 1.18e-29 55.845\nelement C 0.1 12.011 2e-6 8e4\n"
      "precipitate Fe3C 1e-29 0.2 100 1 sphere homogeneous C 1 Fe 3\n"
      "temperatureProfile 0 700 100 700\nsavethermodynamics th 10\nsavedistribution di 10\n";
  Kalinor corrected;
  Build(corrected, steel);
  // Without noVatSS, carbon in solution brings the solid-solution atomic volume strictly below the
  // matrix value 1.18e-29.
  EXPECT_LT(corrected.matrix.GetAtomicVolumeSS(), 1.18e-29);

  Kalinor fixed;
  std::string const console = Build(fixed, steel + "noVatSS 1\n");
  // With noVatSS, the value stays exactly the matrix atomic volume, and the argument "1" is only
  // warned about.
  EXPECT_EQ(fixed.matrix.GetAtomicVolumeSS(), 1.18e-29);
  EXPECT_TRUE(Contains(console, "No computation of VatSS the choice is always VatSS=VatM\n"));
  EXPECT_TRUE(Contains(readFile("log.log"),
                       "WARNING: No arguments necessary for noVatSS, extra arguments are neglected.\n"));
}

// ---- Precipitate phases -------------------------------------------------------

TEST_F(NodeTest, NoPrecipitationIgnoresEvenMalformedPrecipitateLines) {
  Kalinor node;
  // The malformed phase line comes before noPrecipitation, yet the build succeeds. The second
  // noPrecipitation line has no argument, and the phase setting is read even with no phases.
  std::string const console = Build(node, kBase + "precipitate X\nnoPrecipitation 1\nnoPrecipitation\n"
                                                  "classManagementType lin\n");
  EXPECT_FALSE(node.precipitation);
  EXPECT_TRUE(node.precipitates.empty());
  std::string const log = readFile("log.log");
  std::string const warning = "WARNING: 'noPrecitation' by default in input file\n";
  ASSERT_TRUE(Contains(log, warning));
  // find and rfind meet only when the warning occurs once, though noPrecipitation appears twice.
  EXPECT_EQ(log.find(warning), log.rfind(warning));
  // Phase settings are still echoed with no phase defined.
  EXPECT_TRUE(Contains(console, "classManagementType changed to: lin\n"));
  // The phase-count line is not printed when precipitation is off.
  EXPECT_FALSE(Contains(console, "precipitate(s) defined"));
}

// A tolerance line before P1 does not disturb the phase lines: phases keep file order, Al3Sc from
// kBase first and P1 second.
TEST_F(NodeTest, PhasesKeepFileOrderAndBoostsGoByName) {
  Kalinor node;
  std::string const console =
      Build(node, kBase + "tol_Brent_Dicho 1e-10\n" + kPhaseP1 +
                      "boostPrecipitateDiffusion P1 5\nboostPrecipitateDiffusion P1 7\n");
  ASSERT_EQ(node.precipitates.size(), 2u);
  EXPECT_EQ(node.precipitates[0].GetName(), "Al3Sc");
  EXPECT_EQ(node.precipitates[1].GetName(), "P1");
  // The later line for P1 wins; Al3Sc is not named and keeps 1.
  EXPECT_EQ(A::boost(node.precipitates[1]), 7.0);
  EXPECT_EQ(A::boost(node.precipitates[0]), 1.0);
  EXPECT_TRUE(Contains(console, "2 precipitate(s) defined in the data file.\n"));
  EXPECT_TRUE(Contains(console, "boostPrecipitateDiffusion changed to: 5 for P1\n"
                                "boostPrecipitateDiffusion changed to: 7 for P1\n"));
}

// A boost naming no defined phase is neither echoed nor refused, and every phase keeps 1.
TEST_F(NodeTest, BoostNamingNoPhaseChangesNothing) {
  Kalinor node;
  std::string const console = Build(node, kBase + "boostPrecipitateDiffusion Q 4\n");
  EXPECT_EQ(A::boost(node.precipitates[0]), 1.0);
  EXPECT_FALSE(Contains(console, "boostPrecipitateDiffusion"));
}

TEST_F(NodeTest, ProfileStartSetsInitialTimeAndTime) {
  Kalinor node;
  // Without removes kBase's profile line, so only this three-point profile, starting at 100 s, is
  // read.
  Build(node, Without("temperatureProfile") + "temperatureProfile 100 623 200 700 300 700\n");
  EXPECT_EQ(node.initialTime, 100.0);
  // Both the initial time and the current time take the first profile time.
  EXPECT_EQ(node.time, 100.0);
  EXPECT_EQ(node.temperature.GetNumberOfTime(), 3u);
}

// Printed even though no mechanical model is enabled by default; the last console bytes must be
// this line.
TEST_F(NodeTest, LastConsoleLineIsTheMechanicalConfirmation) {
  Kalinor verbose;
  std::string const console = Build(verbose, kBase);
  std::string const last = "Load mechanical data: OK\n";
  ASSERT_GE(console.size(), last.size());
  EXPECT_EQ(console.substr(console.size() - last.size()), last);
  EXPECT_FALSE(verbose.mechanicModel);
  EXPECT_FALSE(verbose.hardeningComputation);

  // Gives the second node a fresh directory for its data and log.
  testsupport::ScopedTempDir local;
  Kalinor quiet;
  // notVerbose also mutes the mechanical confirmation.
  EXPECT_FALSE(Contains(Build(quiet, kBase + "notVerbose\n"), "Load mechanical data"));
}

}  // namespace
