// Every refusal of the node's data-file readers: exact message, exit status
// 1 and the same line in "log.log", each case run in a child process.

#include <gtest/gtest.h>

#include <ostream>

#include "node_test_fixture.h"

using namespace nodetest;

namespace {

// One refused data file: its name for the test, the full text, and the exact fatal message the
// child run must end with.
struct RefusalCase {
  std::string name;
  std::string text;     // the whole data file
  std::string message;  // the fatal message
};

// Test names and failure lines show the case by its name, not as bytes.
void PrintTo(RefusalCase const& c, std::ostream* out) { *out << c.name; }

std::string const kPhaseP1 = "precipitate P1 1.7293e-29 0.12 4250 2.0 sphere homogeneous Sc 1 Al 3\n";

std::vector<RefusalCase> GeneralCases() {
  return {
      {"notVerboseTwice", kBase + "notVerbose\nnotVerbose\n", "notVerbose defined twice."},
      {"criterionTwice", kBase + "criterion Rstar\ncriterion rstar\n", "criterion defined twice."},
      {"criterionNoArgument", kBase + "criterion\n", "criterion must have 1 argument. (Line 7)"},
      {"criterionTwoArguments", kBase + "criterion Rstar solContent\n", "criterion must have 1 argument. (Line 7)"},
      {"criterionUnknownWord", kBase + "criterion RStar\n",
       "This criterion is not active (valid: Rstar, rstar, solContent, solcontent) (Line 7: 'RStar')"},
      {"matrixMissing", Without("matrix"), "keyword matrix not found in datafile."},
      {"matrixTwice", kBase + "matrix Al 4.04e-10 1.6e-29 26.982\n", "More than one matrix information given"},
      {"matrixThreeArguments", Without("matrix") + "matrix Al 4.04e-10 1.6e-29\n",
       "matrix command needs 4 arguments and 3 were given. (Line 6)"},
      {"matrixNegativeLattice", Without("matrix") + "matrix Al -4.04e-10 1.6e-29 26.982\n",
       "Invalid lattice parameter for the matrix (Line 6: '-4.04e-10')"},
      {"elementMissing", Without("element"), "keyword element not found in datafile."},
      {"elementFourArguments", kBase + "element Mg 0.6 24.3 1e-4\n",
       "element command needs 5 arguments and 4 were given for element Mg (Line 7)"},
      {"elementNoArgument", kBase + "element\n",
       "element command needs 5 arguments and 0 were given for element  (Line 7)"},
      {"elementNamedLikeMatrix", kBase + "element Al 0.1 26.98 1e-4 1e5\n", "element Al defined twice."},
      {"elementTwice", kBase + "element Sc 0.1 44.956 1e-4 1e5\n", "element Sc defined twice."},
      // The matrix entry takes the balance of the alloy: 100 - 0.2 - 99.9 < 0.
      {"contentsAbove100", kBase + "element Mg 99.9 24.3 1e-4 1e5\n", "Invalid content in wt% for element: Al"},
      {"noVatSSTwice", kBase + "noVatSS\nnoVatSS\n", "noVatSS defined twice."},
      {"improvedMassBalanceTwice", kBase + "improvedMassBalance\nimprovedMassBalance x\n",
       "improvedMassBalance defined twice."},
      // Two entries (Sc and the matrix entry): three lines are one too many.
      {"inflateTooManyLines",
       kBase + "inflateDiffusionCoeff Sc 2\ninflateDiffusionCoeff Sc 2\ninflateDiffusionCoeff Al 2\n",
       "nb of inflateDiffusionCoeff cannot be greather than nbOfElement."},
      {"inflateUnknownElement", kBase + "inflateDiffusionCoeff Mg 2\n",
       "inflateDiffusionCoeff: this element Mg was not found (Line 7)"},
      {"inflateWithoutFactor", kBase + "inflateDiffusionCoeff Sc\n",
       "Too low nb of arguments defined for inflateDiffusionCoeff (2 required). (Line 7)"},
      // The exchange between nodes divides the coefficient by the factor again.
      {"inflateByZero", kBase + "inflateDiffusionCoeff Sc 0\n",
       "Incorrect value for inflateDiffusionCoeff (must be >0) (Line 7: '0')"},
      {"inflateNegative", kBase + "inflateDiffusionCoeff Sc -2\n",
       "Incorrect value for inflateDiffusionCoeff (must be >0) (Line 7: '-2')"},
  };
}

// Phase refusals. boostPrecipitateDiffusion needs one line per phase, so a single line is refused
// both with no phases and with two. A shape outside the listed ones is refused with the line it
// stands on.
std::vector<RefusalCase> PrecipitateCases() {
  return {
      {"precipitateMissing", Without("precipitate"), "keyword precipitate not found in datafile."},
      {"precipitateEightArguments", kBase + "precipitate P1 1e-29 0.1 100 1 sphere homogeneous Sc\n",
       "Insufficient number of arguments for precipitate P1 (Line 7)"},
      {"precipitateKeywordAlone", kBase + "precipitate\n",
       "Insufficient number of arguments for precipitate  (Line 7)"},
      {"precipitateTwice", kBase + "precipitate Al3Sc 1.7e-29 0.1 4250 2.0 sphere homogeneous Sc 1 Al 3\n",
       "precipitate Al3Sc defined twice."},
      {"precipitateLineRefused", kBase + "precipitate P1 1e-29 0.1 100 1 cube homogeneous Sc 1\n",
       "Undefined shape for precipitate: cube, should be sphere, rod, cylinder, cylinderFunction, RodFunction (Line 7)"},
      {"boostWithoutPhases", kBase + "noPrecipitation\nboostPrecipitateDiffusion Al3Sc 2\n",
       "nb of 'boostPrecipitateDiffusion' must be equal to the nb of precipitates"},
      {"boostOneLineTwoPhases", kBase + kPhaseP1 + "boostPrecipitateDiffusion Al3Sc 2\n",
       "nb of 'boostPrecipitateDiffusion' must be equal to the nb of precipitates"},
      {"boostWithoutFactor", kBase + "boostPrecipitateDiffusion Al3Sc\n",
       "Too low nb of arguments defined for boostPrecipitateDiffusion (2 required). (Line 7)"},
      {"boostThreeArguments", kBase + "boostPrecipitateDiffusion Al3Sc 2 3\n",
       "Too many arguments defined for boostPrecipitateDiffusion (2 required). (Line 7)"},
      {"nonLinearAlgorithmCapital", kBase + "nonLinearAlgorithm Brent\n",
       "This choice for nonLinearAlgorithm is not recognized (valid: NR, CNR, brent, dicho) (Line 7: 'Brent')"},
      {"classManagementUnknown", kBase + "classManagementType linear\n",
       "Unrecongnized type in 'classManagementType' choice (valid: no, old, lin, distrib, quad, oldWithLess) "
       "(Line 7: 'linear')"},
      {"unstationnaryTwice", kBase + "unstationnaryNucleation\nunstationnaryNucleation\n",
       "unstationnaryNucleation defined twice."},
  };
}

// The bounds that keep the root finders and the class management working.
std::vector<RefusalCase> SolverRangeCases() {
  // Built in loops, so each value appears once in both the case name and the message that must
  // quote it.
  std::vector<RefusalCase> cases;
  // Zero and a negative tolerance share the range message that quotes the value as written.
  for (std::string const value : {"0", "-1e-9"})
    cases.push_back({"tolBrentDicho_" + value, kBase + "tol_Brent_Dicho " + value + "\n",
                     "Incorrect value for BrentDichoTolerance (must be >0) (Line 7: '" + value + "')"});
  // nan and a word that is not a number each get their own message, apart from the range message.
  cases.push_back({"tolBrentDicho_nan", kBase + "tol_Brent_Dicho nan\n",
                   "Incorrect value for tol_Brent_Dicho: 'nan' is not a finite number (Line 7: 'nan')"});
  cases.push_back({"tolBrentDicho_abc", kBase + "tol_Brent_Dicho abc\n",
                   "Incorrect value for tol_Brent_Dicho: 'abc' is not a number (Line 7: 'abc')"});
  cases.push_back({"targetClassNumber_abc", kBase + "targetClassNumber abc\n",
                   "Incorrect value for targetClassNumber: 'abc' is not a number (Line 7: 'abc')"});
  // A fraction is refused as not an integer rather than rounded.
  cases.push_back({"targetClassNumber_half", kBase + "targetClassNumber 200.5\n",
                   "Incorrect value for targetClassNumber: '200.5' is not an integer (Line 7: '200.5')"});
  // -1 and -5 wrap round to huge unsigned values; -4294967196 keeps the low
  // 32 bits 100, refused for its sign alone.
  for (std::string const value :
       {"0", "1", "1000001", "-1", "-5", "-0x10", "0x100000000", "-4294967196"})
    cases.push_back({"targetClassNumber_" + value, kBase + "targetClassNumber " + value + "\n",
                     "Incorrect value for targetClassNumber (must be in [2;1000000]) (Line 7: '" + value + "')"});
  // Of the hex forms, -0x10 is refused for its sign and 0x100000000, which is 2^32 with low 32
  // bits all 0, for its size; both get the same range message as the decimal values.
  return cases;
}

// Profile and time-step refusals. The argument counts give two messages: 0 or 2 values need at
// least 4, while 1, 3 or 5 values are an incorrect number.
std::vector<RefusalCase> TimeCases() {
  std::string const noProfile = Without("temperatureProfile");
  // In the firstInterval cases the profile starts at 10 s with its next point at 11 s, an interval
  // of 1 s, shorter than initialDT 2. It is refused both without a timeStepManagement line and
  // with mode 1. mode1FromTime0 is refused because the base profile starts at time 0.
  return {
      {"profileMissing", noProfile, "keyword temperatureProfile not found in datafile."},
      {"profileTwice", kBase + "temperatureProfile 0 500 10 500\n",
       "More than one reference temperature profile given"},
      {"profileNoArgument", noProfile + "temperatureProfile\n",
       "you must have at least 4 arguments for temperature profile. (Line 6)"},
      {"profileOneArgument", noProfile + "temperatureProfile 0\n",
       "incorrect number of arguments for temperature profile. (Line 6)"},
      {"profileTwoArguments", noProfile + "temperatureProfile 0 623\n",
       "you must have at least 4 arguments for temperature profile. (Line 6)"},
      {"profileThreeArguments", noProfile + "temperatureProfile 0 623 10\n",
       "incorrect number of arguments for temperature profile. (Line 6)"},
      {"profileFiveArguments", noProfile + "temperatureProfile 0 623 10 623 20\n",
       "incorrect number of arguments for temperature profile. (Line 6)"},
      {"increaseDTBelow1", kBase + "increaseDT 0.99\n",
       "Incorrect value for increaseDT (must be >=1) (Line 7: '0.99')"},
      {"increaseDTNan", kBase + "increaseDT nan\n",
       "Incorrect value for increaseDT: 'nan' is not a finite number (Line 7: 'nan')"},
      {"increaseDTTwiceSame", kBase + "increaseDT 1.2\nincreaseDT 1.2\n", "increaseDT defined twice."},
      {"initialDTZero", kBase + "initialDT 0\n", "Incorrect value for initialDT (must be >0) (Line 7: '0')"},
      {"initialDTNegative", kBase + "initialDT -1e-6\n",
       "Incorrect value for initialDT (must be >0) (Line 7: '-1e-6')"},
      {"maxCriterionZero", kBase + "maxCriterionIncrease 0\n",
       "Incorrect value for maxCriterionIncrease (must be >=1e-15) (Line 7: '0')"},
      {"maxCriterionNegative", kBase + "maxCriterionIncrease -0.1\n",
       "Incorrect value for maxCriterionIncrease (must be >=1e-15) (Line 7: '-0.1')"},
      // Below the rounding of a double, as good as 0: every trial step would
      // be forced through at the smallest step.
      {"maxCriterionBelowRounding", kBase + "maxCriterionIncrease 1e-308\n",
       "Incorrect value for maxCriterionIncrease (must be >=1e-15) (Line 7: '1e-308')"},
      {"maxCriterionNoArgument", kBase + "maxCriterionIncrease\n",
       "Too low nb of arguments defined for maxCriterionIncrease. (Line 7)"},
      {"timeStepManagement2", kBase + "timeStepManagement 2\n",
       "Incorrect value for timeStepManagement (must be 1 or 3) (Line 7: '2')"},
      {"mode1FromTime0", kBase + "timeStepManagement 1\n",
       "Initial time must be non 0 for version 1 time step management"},
      {"firstIntervalShorterMode3", noProfile + "temperatureProfile 10 623 11 623 100 623\ninitialDT 2\n",
       "First time must be greather than initialDt to have good management of time's boundary"},
      {"firstIntervalShorterMode1",
       noProfile + "temperatureProfile 10 623 11 623 100 623\ninitialDT 2\ntimeStepManagement 1\n",
       "First time must be greather than initialDt to have good management of time's boundary"},
  };
}

// Output refusals: savethermodynamics and savedistribution are each required exactly once, the
// plot_ lines need their selection word, and heavyOuputs takes no argument.
std::vector<RefusalCase> OutputCases() {
  return {
      {"thermoMissing", Without("savethermodynamics"), "keyword savethermodynamics not found in datafile."},
      {"distributionMissing", Without("savedistribution"), "keyword savedistribution not found in datafile."},
      {"thermoTwice", kBase + "savethermodynamics a b\n", "More than one savethermodynamics command"},
      {"thermoOneArgument", Without("savethermodynamics") + "savethermodynamics th\n",
       "incorrect number of arguments for savethermodynamics. (Line 6)"},
      {"thermoThreeArguments", Without("savethermodynamics") + "savethermodynamics th 10 x\n",
       "incorrect number of arguments for savethermodynamics. (Line 6)"},
      {"distributionTwice", kBase + "savedistribution a 1\n", "More than one savedistribution command"},
      {"distributionThreeArguments", Without("savedistribution") + "savedistribution di 1 2\n",
       "incorrect number of arguments for savedistribution. (Line 6)"},
      {"plotDistribNoSelection", kBase + "plot_distrib 0 10\n", "incorrect number of arguments for plot_distrib. (Line 7)"},
      {"plotDistribTwice", kBase + "plot_distrib 0 10 all\nplot_distrib 0 10 all\n",
       "More than one plot_distrib command"},
      {"plotThermoNoSelection", kBase + "plot_thermo 0 10\n", "incorrect number of arguments for plot_thermo. (Line 7)"},
      {"plotThermoTwice", kBase + "plot_thermo 0 10 all\nplot_thermo 0 10 all\n", "More than one plot_thermo command"},
      {"plotFinalNoSelection", kBase + "plot_final 0\n", "incorrect number of arguments for plot_final. (Line 7)"},
      {"plotFinalTwice", kBase + "plot_final 0 all\nplot_final 0 all\n", "More than one plot_final command"},
      {"outputPrecisionTwice", kBase + "outputPrecision 8\noutputPrecision 8\n", "outputPrecision defined twice."},
      {"outputPrecisionNoArgument", kBase + "outputPrecision\n",
       "Too low nb of arguments defined for outputPrecision. (Line 7)"},
      {"heavyOuputsArgument", kBase + "heavyOuputs true\n", "heavyOuputs don't need arguments (Line 7)"},
      {"heavyOuputsTwice", kBase + "heavyOuputs\nheavyOuputs\n", "'heavyOuputs' defined twice."},
  };
}

// The two general single-value refusals, for every keyword of the pattern
// with the name its messages use.
std::vector<RefusalCase> PatternCases() {
  // keyword is the word in the data file and msg is the name the messages use for it, which can
  // differ (tol_Brent_Dicho is BrentDichoTolerance). value is a valid argument, so only the
  // duplicate or the missing argument is refused.
  struct Named {
    std::string keyword, msg, value;
  };
  // Sixteen settings at three cases each give 48 cases.
  std::vector<Named> const settings = {
      {"tol_Brent_Dicho", "BrentDichoTolerance", "1e-9"},
      {"tol_divideResidu_NR", "NRtolerance", "1000"},
      {"NR_maximumCount", "NR_maximumCount", "100"},
      {"nonLinearAlgorithm", "nonLinearAlgorithm", "NR"},
      {"diffusionCoefficientRatio", "diffusionCoefficientRatio", "1e4"},
      {"targetClassNumber", "targetClassNumber", "500"},
      {"limitOfpreciInClassForDissolution", "limitOfpreciInClassForDissolution", "0"},
      {"changeNumberInClass", "changeNumberInClass", "0.01"},
      {"classManagementType", "classManagementType", "no"},
      {"minDissolutionLimit", "minDissolutionLimit", "1e-10"},
      {"maxDissolutionLimit", "maxDissolutionLimit", "2e-10"},
      {"increaseDT", "increaseDT", "1.1"},
      {"initialDT", "initialDT", "1e-6"},
      {"maxCriterionIncrease", "maxCriterionIncrease", "0.01"},
      {"timeStepManagement", "timeStepManagement", "3"},
      {"outputPrecision", "outputPrecision", "15"},
  };
  // Three cases per setting: the keyword twice with a value, the keyword without an argument, and
  // the bare keyword twice.
  std::vector<RefusalCase> cases;
  for (Named const& s : settings) {
    // Even two identical valid lines are refused: each keyword may be given once.
    cases.push_back({s.keyword + "_twice", kBase + s.keyword + " " + s.value + "\n" + s.keyword + " " + s.value + "\n",
                     s.msg + " defined twice."});
    cases.push_back({s.keyword + "_noArgument", kBase + s.keyword + "\n",
                     "Too low nb of arguments defined for " + s.msg + ". (Line 7)"});
    // Two bare lines: the line count is tested before the arguments.
    cases.push_back({s.keyword + "_twiceBare", kBase + s.keyword + "\n" + s.keyword + "\n", s.msg + " defined twice."});
  }
  return cases;
}

std::vector<RefusalCase> DistributionCases() {
  return {
      {"distribTwice", kBase + "initialDistrib Al3Sc a.dat\ninitialDistrib Al3Sc a.dat\n",
       "More than one initial distribution is given"},
      {"distribOddArguments", kBase + "initialDistrib Al3Sc a.dat Al3Sc\n",
       "We must have pair number of arguments for initial distribution. (Line 7)"},
      {"distribTooManyPairs", kBase + "initialDistrib Al3Sc a.dat P1 b.dat\n",
       "Nb of arguments/2 for initialDistrib must be equal to nb of precipitates (Line 7)"},
      {"distribPhaseNotNamed", kBase + kPhaseP1 + "initialDistrib Al3Sc a.dat Al3Sc d.dat\n",
       "Each precipitates must have its distribution. (Line 8: no pair for P1)"},
      {"distribFileMissing", kBase + "initialDistrib Al3Sc missing.dat\n",
       "File missing.dat not found" + testsupport::lookedForInWorkingDirectory},
      {"distribFileIsDirectory", kBase + "initialDistrib Al3Sc .\n",
       "File . not found; it is a directory, not a distribution file"},
      // An absolute name needs no word on where it was looked for.
      {"distribAbsoluteFileMissing", kBase + "initialDistrib Al3Sc /nonexistent/d.dat\n",
       "File /nonexistent/d.dat not found"},
      {"distribWithoutPhasesWithPair", kBase + "noPrecipitation\ninitialDistrib Al3Sc a.dat\n",
       "Nb of arguments/2 for initialDistrib must be equal to nb of precipitates (Line 8)"},
  };
}

// Each case runs in a child process, since a refusal ends the run.
class RefusalTest : public NodeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, EndsTheRunWithItsMessage) {
  // A valid distribution file for the cases that name one.
  testsupport::writeFile("d.dat", "1e-9 1e-9\n0 1e20\n0 1e29\n");
  ExpectRefused(BuildInChild(GetParam().text), GetParam().message);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// tolBrentDicho_-1e-9 becomes tolBrentDicho__1e_9.
std::string CaseName(::testing::TestParamInfo<RefusalCase> const& info) {
  std::string name;
  // The cast to unsigned char keeps std::isalnum defined for characters with the high bit set.
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Seven suites share the one test body; gtest prefixes each name with its suite, so names stay
// distinct across them.
INSTANTIATE_TEST_SUITE_P(General, RefusalTest, ::testing::ValuesIn(GeneralCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Precipitates, RefusalTest, ::testing::ValuesIn(PrecipitateCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(SolverRanges, RefusalTest, ::testing::ValuesIn(SolverRangeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Pattern, RefusalTest, ::testing::ValuesIn(PatternCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Time, RefusalTest, ::testing::ValuesIn(TimeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Outputs, RefusalTest, ::testing::ValuesIn(OutputCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Distribution, RefusalTest, ::testing::ValuesIn(DistributionCases()), CaseName);

// ---- Order of the checks ---------------------------------------------------

TEST_F(NodeTest, ExtraArgumentsWarnBeforeTheRangeTestRefuses) {
  // The extra argument 7 is warned about first, and then the value -1 is refused. The log must
  // show the warning directly before the fatal line.
  ChildRun const run = BuildInChild(kBase + "initialDT -1 7\n");
  ExpectRefused(run, "Incorrect value for initialDT (must be >0) (Line 7: '-1')");
  EXPECT_TRUE(Contains(run.log,
                       "WARNING: Too many arguments defined for initialDT, only the first is taken into account.\n"
                       "FATAL ERROR: Incorrect value for initialDT (must be >0) (Line 7: '-1')\n"));
}

TEST_F(NodeTest, SettingsReadBeforeARefusalAreConfirmedFirst) {
  ChildRun const run = BuildInChild(kBase + "classManagementType linear\ntol_Brent_Dicho 1e-12\ntargetClassNumber 0x20\n");
  ExpectRefused(run, "Unrecongnized type in 'classManagementType' choice (valid: no, old, lin, distrib, quad, oldWithLess) "
                     "(Line 7: 'linear')");
  std::size_t const tolerance = run.console.find("Brent or dichotomy tolerance changed to: 1e-12\n");
  std::size_t const classes = run.console.find("targetClassNumber changed to: 0x20\n");
  ASSERT_NE(tolerance, std::string::npos);
  ASSERT_NE(classes, std::string::npos);
  // The confirmations must appear in file order.
  EXPECT_LT(tolerance, classes);
}

// kBase already holds Al3Sc. Both lines are confirmed before the duplicate is refused, so names
// are compared after all phase lines are read.
TEST_F(NodeTest, DuplicatePhaseIsConfirmedTwiceBeforeTheRefusal) {
  ChildRun const run = BuildInChild(kBase + "precipitate Al3Sc 1.7e-29 0.1 4250 2.0 sphere homogeneous Sc 1 Al 3\n");
  ExpectRefused(run, "precipitate Al3Sc defined twice.");
  EXPECT_TRUE(Contains(run.console, "Precipitate Al3Sc: OK\nPrecipitate Al3Sc: OK\nFATAL ERROR:"));
}

TEST_F(NodeTest, MalformedBoostLineIsFoundBeforeAnyFactorIsGiven) {
  ChildRun const run = BuildInChild(kBase + kPhaseP1 + "boostPrecipitateDiffusion P1 5\nboostPrecipitateDiffusion Al3Sc 2 3\n");
  ExpectRefused(run, "Too many arguments defined for boostPrecipitateDiffusion (2 required). (Line 9)");
  EXPECT_FALSE(Contains(run.console, "boostPrecipitateDiffusion changed to:"));
}

// The missing savedistribution keyword is reported only after the thermodynamics options are
// confirmed.
TEST_F(NodeTest, MissingDistributionKeywordComesAfterTheThermodynamicsConfirmation) {
  ChildRun const run = BuildInChild(Without("savedistribution"));
  ExpectRefused(run, "keyword savedistribution not found in datafile.");
  EXPECT_TRUE(Contains(run.console, "Saving thermodynamics options: OK\nFATAL ERROR:"));
}

// One faulty line per section: the section read first decides, in the order
// general, precipitates, profile, distributions, outputs, options, initial
// state, mechanics.
TEST_F(NodeTest, SectionsAreCheckedInTheirReadingOrder) {
  // Base text without the profile line. Stages 0 and 1 add no profile, and the fault of the
  // earlier section is reported before the missing profile.
  std::string const noProfile = Without("temperatureProfile");
  struct Stage {
    std::string fault;
    std::string message;
    std::string refused;  // the word the message names after the line, "-" for no line
  };
  // refused holds the quoted word after the line, "" for a line number alone, and "-" for a
  // message with no line part, as for the missing file and the time-step mode.
  std::vector<Stage> const stages = {
      {"criterion RStar\n", "This criterion is not active (valid: Rstar, rstar, solContent, solcontent)", "'RStar'"},
      {"classManagementType linear\n",
       "Unrecongnized type in 'classManagementType' choice (valid: no, old, lin, distrib, quad, oldWithLess)",
       "'linear'"},
      {"temperatureProfile 0 623 10\n", "incorrect number of arguments for temperature profile.", ""},
      {"initialDistrib Al3Sc missing.dat\n", "File missing.dat not found" + testsupport::lookedForInWorkingDirectory,
       "-"},
      {"heavyOuputs x\n", "heavyOuputs don't need arguments", ""},
      {"increaseDT 0.5\n", "Incorrect value for increaseDT (must be >=1)", "'0.5'"},
      {"timeStepManagement 1\n", "Initial time must be non 0 for version 1 time step management", "-"},
      {"mechanicModel 7\n", "The actived mechanical model # 7 is not implemented", ""},
  };
  // With the faults of stages i..end in the file, stage i is reported; its
  // line follows the 5 lines of noProfile, and the profile line from stage 3.
  for (std::size_t i = 0; i < stages.size(); ++i) {
    std::string text = noProfile;
    if (i > 2) text += "temperatureProfile 0 623 36000 623\n";
    // Only the faults from stage i on are present, so stage i is the earliest and must be the one
    // reported.
    for (std::size_t j = i; j < stages.size(); ++j) text += stages[j].fault;
    std::string message = stages[i].message;
    if (stages[i].refused != "-") {
      message += " (Line " + std::string(i > 2 ? "7" : "6") +
                 (stages[i].refused.empty() ? "" : ": " + stages[i].refused) + ")";
    }
    // Names the stage in any failure inside the loop.
    SCOPED_TRACE(message);
    ExpectRefused(BuildInChild(text), message);
  }
}

}  // namespace
