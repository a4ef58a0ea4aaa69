// nodeProperty lines through the binary: every refusal with its exact fatal
// line, the report lines and warnings, and the fixed order in which the
// lines are applied whatever their order in the file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

// Base profile for every run in this file: 623 K held from 0 to 100 s. A node's own profile is
// judged against its first and last times, 0 and 100.
std::string const profile = "0 623 100 623";
// Four nodes numbered from 0, spaced 1e-3 apart along one axis. A nodeProperty range must stay
// within 0 to 3, which is why 4 is refused both as a first and as a second node number.
std::string const fourNodes = "nodes 4\nnode 0 0 0 0 1\nnode 1 1e-3 0 0 1\nnode 2 2e-3 0 0 1\nnode 3 3e-3 0 0 1\n";
// A single connection, between nodes 0 and 1. While any connection exists, a node profile must
// start and end at the base profile's times; without connections a mismatch is only a warning.
std::string const connected = "connect 0 1 1e-6\n";
// A complete element line for Sc with the five values the element sub-keyword needs. It is reused
// as a valid override, and as a repeated override on overlapping nodes to exceed the element
// count.
std::string const scLine = "element Sc 0.3 44.96 5.31e-4 164000";
// A complete precipitate line for Al3Sc. The base defines this phase: the override is accepted
// here while Al3Zr is refused as a phase the node lacks.
std::string const phaseLine = "precipitate Al3Sc 1.7268e-29 0.13 3326 0.947 sphere homogeneous Sc 1 Al 3";

// The four-node Al-Sc file with extra lines.
std::string Data(std::string const& extra) { return e2e::alscData(profile, extra, fourNodes); }

// A distribution file: radii on the third-to-last line, densities on the
// second-to-last, each behind a label.
std::string const distribution = "R*(t) R(i)\nt N(i)\n0 2e-9 3e-9\n0 1e21 2e21\n0 0 0\n";

// One refusal: a name for the trace, the whole input text, and the exact fatal message that
// ExpectFatal looks for in the run.
struct FatalCase {
  std::string name;
  std::string data;
  std::string message;
};

// Each case in a fresh folder that holds the given files (name, content).
void ExpectEachFatal(std::vector<FatalCase> const& cases,
                     std::vector<std::pair<std::string, std::string>> const& files = {}) {
  // Each case runs in a fresh temporary directory. The log, result and distribution files of one
  // run therefore cannot satisfy or spoil the next, and the helper files are written again into
  // every directory before the run.
  for (FatalCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    for (auto const& file : files) testsupport::writeFile(file.first, file.second);
    e2e::ExpectFatal(e2e::runData(c.data), c.message);
  }
}

// Keyword prefix with its trailing space, so np + "0 1 ..." gives the keyword, the node range and
// the sub-keyword.
std::string const np = "nodeProperty ";

// Checks shared by every sub-keyword: argument count, node bounds and their order, number parsing,
// and unknown or per-node-forbidden sub-keywords. Each case stops the run with exactly one
// message.
TEST(NodeProperties, RefusedLinesOfTheFrame) {
  // In "checks before changes", Cu is a refusal that only appears when changes are applied. The
  // argument error on the next line is reported first, which shows that all lines are checked
  // before any is applied. In "below the shift" the nodes are numbered 1 and 2, so 0 falls below
  // the first node.
  ExpectEachFatal({
      // Token count, node range, sub-keyword. The extra lines of Data start
      // at line 14.
      {"keyword alone", Data("nodeProperty\n"), "For nodeProperty we must have at least 3 arguments (Line 14)"},
      {"one node number", Data(np + "0\n"), "For nodeProperty we must have at least 3 arguments (Line 14)"},
      {"no sub-keyword", Data(np + "0 1\n"), "For nodeProperty we must have at least 3 arguments (Line 14)"},
      {"first past the last node", Data(np + "4 4 noPrecipitation\n"),
       "Incorrect first node number in node property. (Line 14: '4')"},
      {"last past the last node", Data(np + "0 4 noPrecipitation\n"),
       "Incorrect second node number in node property. (Line 14: '4')"},
      {"range backwards", Data(np + "3 1 noPrecipitation\n"),
       "Second nodeNumber must be greater than the first. (Line 14)"},
      {"below the shift",
       e2e::alscData(profile, "node 1 0 0 0 1\nnode 2 1 0 0 1\n" + np + "0 1 noPrecipitation\n", "nodes 2\n"),
       "Incorrect first node number in node property. (Line 12: '0')"},
      {"node number no number", Data(np + "a 1 noPrecipitation\n"),
       "Incorrect value for nodeProperty: 'a' is not a number (Line 14: 'a')"},
      {"node number not whole", Data(np + "0 1.5 noPrecipitation\n"),
       "Incorrect value for nodeProperty: '1.5' is not an integer (Line 14: '1.5')"},
      {"capitalised sub-keyword", Data(np + "0 1 Element Sc 0.3 44.96 5.31e-4 164000\n"),
       "incorrect keyword for node property. (Line 14: 'Element')"},
      // The step mode and the criterion that judges the steps hold for
      // every node alike: no node sets its own.
      {"criterion per node", Data(np + "1 2 criterion solContent\n"),
       "incorrect keyword for node property. (Line 14: 'criterion')"},
      {"step mode per node", Data(np + "0 3 timeStepManagement 1\n"),
       "incorrect keyword for node property. (Line 14: 'timeStepManagement')"},
      {"matrix", Data(np + "0 0 matrix\n"),
       "In InitializeNodeProperties : we desactived this option and different matrix is commented in diffusion"},
      {"matrix with its file", Data(np + "0 3 matrix newMatrix.txt\n"),
       "In InitializeNodeProperties : we desactived this option and different matrix is commented in diffusion"},
      // The first failing line in file order, and every line checked before
      // any is applied.
      {"first bad line reported", Data(np + "0 4 noPrecipitation\n" + np + "3 1 noPrecipitation\n"),
       "Incorrect second node number in node property. (Line 14: '4')"},
      {"checks before changes", Data(np + "0 0 element Cu 1 63.55 1e-4 1e5\n" + np + "0 1 noPrecipitation x\n"),
       "Incorrect number of arguments for noPrecipitation (Line 15)"},
  });
}

// The argument checks of each sub-keyword first, then the refusals that only arise when an
// override meets the node it changes.
TEST(NodeProperties, RefusedLinesOfTheSubKeywords) {
  // The node that ends this message is the first node where a phase and noPrecipitation meet. For
  // example, ranges 1 2 and 2 3 give 2, whichever line comes first.
  std::string const canNot = "Can't define a new precipitation property if 'noPrecipitation' is actived for this node : ";
  // Every "redefined twice" refusal names the first node that both lines cover, whatever their
  // order: 0 3 with 2 3 gives 2 either way.
  ExpectEachFatal({
      {"element with 4 arguments", Data(np + "1 3 element Sc 0.3 44.96 5.31e-4\n"),
       "Element command needs 5 arguments and 4 were given for nodes 1 : 3 (Line 14)"},
      {"more element lines than elements", Data(np + "0 1 " + scLine + "\n" + np + "1 2 " + scLine + "\n"),
       "Two many elements (re)defined for node 1"},
      {"precipitate with 8 arguments", Data(np + "0 1 precipitate Al3Sc 1.7e-29 0.1 3326 0.9 sphere homogeneous Sc\n"),
       "insufficient number of arguments for precipitates for nodes 0 : 1 (Line 14)"},
      {"more precipitate lines than phases", Data(np + "0 2 " + phaseLine + "\n" + np + "2 3 " + phaseLine + "\n"),
       "Two many precipitates (re)defined for node 2"},
      {"precipitate without precipitation", Data("noPrecipitation\n" + np + "1 2 " + phaseLine + "\n"), canNot + "1"},
      // Either order: a phase given to a node that a later line empties.
      {"precipitate then noPrecipitation", Data(np + "1 2 " + phaseLine + "\n" + np + "2 3 noPrecipitation\n"),
       canNot + "2"},
      {"noPrecipitation then precipitate", Data(np + "0 1 noPrecipitation\n" + np + "1 2 " + phaseLine + "\n"),
       canNot + "1"},
      {"initialDistrib odd", Data(np + "0 1 initialDistrib Al3Sc a.dat b\n"),
       "Incorrect number of arguments for 'initialDistrib' at nodes 0 : 1 (Line 14)"},
      {"initialDistrib empty", Data(np + "0 1 initialDistrib\n"),
       "Incorrect number of arguments for 'initialDistrib' at nodes 0 : 1 (Line 14)"},
      {"initialDistrib twice, wide range first",
       Data(np + "0 3 initialDistrib Al3Sc a.dat\n" + np + "2 3 initialDistrib Al3Sc b.dat\n"),
       "'InitialDistrib' redefined twice node 2"},
      {"initialDistrib twice, wide range last",
       Data(np + "2 3 initialDistrib Al3Sc a.dat\n" + np + "0 3 initialDistrib Al3Sc b.dat\n"),
       "'InitialDistrib' redefined twice node 2"},
      {"noPrecipitation with an argument", Data(np + "0 1 noPrecipitation now\n"),
       "Incorrect number of arguments for noPrecipitation (Line 14)"},
      {"profile with 3 arguments", Data(np + "0 1 temperatureProfile 0 623 100\n"),
       "Incorrect number of arguments for temperature at nodes 0 : 1 (Line 14)"},
      {"profile empty", Data(np + "0 1 temperatureProfile\n"),
       "Incorrect number of arguments for temperature at nodes 0 : 1 (Line 14)"},
      {"connected profile starting late", Data(connected + np + "0 1 temperatureProfile 5 623 100 623\n"),
       "nodeProperty: initial time must be same as time[0] in temperatureProfil for nodes 0 : 1 (Line 15: '5')"},
      {"connected profile ending early", Data(connected + np + "2 3 temperatureProfile 0 623 99 623\n"),
       "nodeProperty: final time must be same as time[end] in temperatureProfil for nodes 2 : 3 (Line 15: '99')"},
      {"profile twice", Data(np + "0 3 temperatureProfile 0 600 100 600\n" + np + "2 3 temperatureProfile 0 650 100 650\n"),
       "'temperatureProfile' redefined twice for node 2"},
      {"profile not increasing", Data(np + "0 1 temperatureProfile 0 623 100 623 50 623\n"),
       "Time value for temperature definition must be increasing (Line 14: '100' then '50')"},
      // Without connections both times are only warned about, and a single
      // point cannot start a node.
      {"profile of one point", Data(np + "0 1 temperatureProfile 50 623\n"), "Time index out of range"},
      {"strainLoad with 1 argument", Data(np + "0 1 strainLoad curve.dat\n"),
       "Incorrect number of arguments for 'strainLoad' at nodes 0 : 1 (Line 14)"},
      {"strainLoad with 3 arguments", Data(np + "0 1 strainLoad curve .dat x\n"),
       "Incorrect number of arguments for 'strainLoad' at nodes 0 : 1 (Line 14)"},
      {"strainLoad twice", Data(np + "0 1 strainLoad a .dat\n" + np + "1 2 strainLoad b .dat\n"),
       "'strainLoad' redefined twice node 1"},
      {"parametersForHardening twice", Data(np + "1 1 parametersForHardening 1\n" + np + "0 3 parametersForHardening 2\n"),
       "'parametersForHardeningLines' redefined twice node 1"},
      {"young twice", Data(np + "0 1 young\n" + np + "1 1 young\n"), "'youngLines' redefined twice node 1"},
      {"poisson twice", Data(np + "0 1 poisson\n" + np + "1 1 poisson\n"), "'poissonLines' redefined twice node 1"},
      {"boost with 1 argument", Data(np + "0 1 boostPrecipitateDiffusion Al3Sc\n"),
       "boostPrecipitateDiffusion command needs 2 arguments and 1 were given for nodes 0 : 1 (Line 14)"},
      // Refusals of the changes themselves, after every line has been checked.
      {"element the node lacks", Data(np + "0 0 element Cu 1 63.55 1e-4 1e5\n"),
       "name of Element for current node not defined in elements list. (Line 14: 'Cu')"},
      {"phase the node lacks", Data(np + "0 0 precipitate Al3Zr 1.7e-29 0.1 3326 0.9 sphere homogeneous Sc 1 Al 3\n"),
       "name of Precipitate for current node not defined in precipitates list. (Line 14: 'Al3Zr')"},
      {"distribution of another phase", Data(np + "0 0 initialDistrib Al3Zr a.dat\n"),
       "Each precipitates must have its distribution. (Line 14: no pair for Al3Sc)"},
      {"distribution file missing", Data(np + "0 0 initialDistrib Al3Sc absent.dat\n"), "File absent.dat not found" + testsupport::lookedForInWorkingDirectory},
      {"boost of a phase emptied", Data(np + "3 3 boostPrecipitateDiffusion Al3Sc 2\n" + np + "3 3 noPrecipitation\n"),
       "name of Precipitate in boostPrecipitateDiffusion for current node not defined in precipitates list. "
       "(Line 14: 'Al3Sc')"},
      {"boost not a number", Data(np + "0 0 boostPrecipitateDiffusion Al3Sc fast\n"),
       "Incorrect value for boostPrecipitateDiffusion: 'fast' is not a number (Line 14: 'fast')"},
  });
}

// Turns each entry into its own nodeProperty line ending in a newline, so a list of ranges and
// sub-keywords becomes the extra text of a run.
std::string Lines(std::vector<std::string> const& lines) {
  std::string text;
  for (std::string const& line : lines) text += "nodeProperty " + line + "\n";
  return text;
}

// The same overrides are run with and without notVerbose. The console reports must appear in
// applied order only when verbose, while the log warnings must appear in both runs.
TEST(NodeProperties, ReportLinesAndWarnings) {
  // Listed in a different order from the one applied, so that the expected report order below can
  // only come from the fixed application order.
  std::vector<std::string> const lines = {
      "3 3 noPrecipitation",
      "0 0 boostPrecipitateDiffusion Al3Sc 2",
      "1 2 temperatureProfile 0 600 1e2 600",
      "2 3 " + scLine,
      "1 2 initialDistrib Al3Sc start.dat",
      "1 2 " + phaseLine,
  };
  // Expected console reports in applied order: element, precipitate, initial distribution,
  // profile, boost. The noPrecipitation line has no report here; it shows up as a log warning.
  std::vector<std::string> const reports = {
      "Element Sc redefined in Kalinor nodes 2 : 3",
      "Precipitates Al3Sc redefined in Kalinor nodes 1 : 2",
      "initialDistribLines redefined in Kalinor nodes 1 : 2",
      "Temperature profile redefined for nodes 1 : 2",
      "boostPrecipitateDiffusionLines Al3Sc redefined in Kalinor nodes 0 : 0",
  };
  // Each pass gets its own directory and its own start.dat, so the quiet pass cannot read the log
  // of the verbose one.
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    ScopedTempDir dir;
    testsupport::writeFile("start.dat", distribution);
    auto const result = e2e::runData(Data(Lines(lines) + (quiet ? "notVerbose\n" : "")));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    if (quiet) {
      for (std::string const& report : reports) EXPECT_EQ(e2e::countLines(console, report), 0u);
    } else {
      // In the applied order, right after the connections.
      std::size_t line = 0;
      while (line < console.size() && console[line] != "0 connections") ++line;
      // The reports must fit after the "0 connections" line. If that line is missing, line equals
      // the console size and this assertion fails instead of indexing past the end.
      ASSERT_LT(line + reports.size(), console.size());
      for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(console[line + 1 + i], reports[i]);
    }
    std::vector<std::string> const log = testsupport::readLines("log.log");
    // Replacing the phase on nodes 1 : 2 warns once, even though the same nodes also load
    // start.dat as their initial distribution.
    EXPECT_EQ(e2e::countLines(log, "WARNING: If we change precipitate (for nodes 1 : 2) we must load an initial "
                                   "distribution to don't lose the current!"),
              1u);
    // noPrecipitation on node 3 is logged once for its range, in quiet and verbose runs alike.
    EXPECT_EQ(e2e::countLines(log, "WARNING: No precipitation at nodes 3 : 3"), 1u);
    // A profile that starts and ends with the base profile warns of nothing.
    EXPECT_EQ(e2e::countLines(log, "WARNING: Here 'numberOfConnections<=0'"), 0u);
  }
}

// Without connections, node profiles may start late or end early. Each mismatch is logged once,
// and the nodes then run over their own times instead of being refused.
TEST(NodeProperties, UnconnectedProfilesMayDifferInTheirEndsWithAWarning) {
  ScopedTempDir dir;
  // Times compare as numbers: 1e2 is the base profile's end.
  auto const result = e2e::runData(Data("nodeProperty 1 2 temperatureProfile 5 600 1e2 600\n"
                                        "nodeProperty 3 3 temperatureProfile 0 600 50 600\n"));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::string> const log = testsupport::readLines("log.log");
  // Shared start of both warnings. Counting it alone, expecting 2, proves no third warning
  // appears; in particular 1e2 is not taken as differing from 100.
  std::string const head = "WARNING: Here 'numberOfConnections<=0' and we have warning nodeProperty: ";
  EXPECT_EQ(e2e::countLines(log, head + "initial time is not same as time[0] in temperatureProfil for nodes 1 : 2"), 1u);
  EXPECT_EQ(e2e::countLines(log, head + "final time is not same as time[end] in temperatureProfil for nodes 3 : 3"), 1u);
  EXPECT_EQ(e2e::countLines(log, head), 2u);
  // Each node runs over its own profile.
  std::vector<double> const starts = {0, 5, 5, 0};
  std::vector<double> const ends = {100, 100, 100, 50};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front()[0], starts[i]);
    EXPECT_EQ(rows.back()[0], ends[i]);
    EXPECT_EQ(rows.front()[2], i == 0 ? 623.0 : 600.0);
  }
}

// The same six overrides run in file order and then reversed; every node's thermodynamic results
// must be identical between the two runs.
TEST(NodeProperties, LinesTakeEffectInTheirFixedOrderWhateverTheFileOrder) {
  // Applied in file order, the phase would be replaced after its
  // distribution was loaded and lose it, and the boost would find no
  // phase after noPrecipitation.
  std::vector<std::string> const lines = {
      "1 1 boostPrecipitateDiffusion Al3Sc 4",
      "1 2 initialDistrib Al3Sc start.dat",
      "1 1 " + phaseLine,
      "1 1 " + scLine,
      "3 3 noPrecipitation",
      "2 2 temperatureProfile 0 600 100 600",
  };
  std::vector<std::string> reversed(lines.rbegin(), lines.rend());
  // Filled with the four nodes of the first order, then the four of the reversed order, so node i
  // compares entry i with entry 4 + i.
  std::vector<std::vector<std::vector<double>>> results;
  for (std::vector<std::string> const& order : {lines, reversed}) {
    ScopedTempDir dir;
    testsupport::writeFile("start.dat", distribution);
    auto const result = e2e::runData(Data(Lines(order)));
    ASSERT_EQ(result.exitStatus, 0) << result.console;
    for (int i = 0; i < 4; ++i) results.push_back(e2e::numericRows("resultsThermo_" + std::to_string(i) + ".dat", 3));
  }
  // Exact equality of whole files' numbers: any dependence on file order would change at least one
  // printed value.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(results[i], results[4 + i]) << "node " << i;
  // Node 1 starts from the loaded classes (2 classes, 3e21 per m3).
  ASSERT_FALSE(results[1].empty());
  // Column 8 is the total density and column 9 the class count. start.dat holds radii 2e-9 and
  // 3e-9 with 1e21 and 2e21 per m3, giving 3e21 and 2 classes. Node 0 loads nothing and has no
  // class.
  EXPECT_EQ(results[1].front()[8], 3e21);
  EXPECT_EQ(results[1].front()[9], 2.0);
  EXPECT_EQ(results[0].front()[9], 0.0);
}

// A complete mechanical section (strength model 6, Voce hardening over
// load.txt, which spans the profile) for the four nodes.
std::string const mechanics =
    "mechanicModel 6\nSSconstant Sc MPa_Wpct 20\ngrainSize 5e-5 0 10 4e4\n"
    "young 300 7e10 600 6e10\npoisson 300 0.33 600 0.34\ndislocations 1e12 0.3 0.5\n"
    "cristalloConstant 1e7 3.06 2.86e-10 cfc\nprecipitateConstants Al3Sc 2e-9 triangularPath 1.7e11 0.25 0 10 1 0\n"
    "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\n";
// Strain loading read through "strainLoad load .txt". It ends at 100 s with a strain of 0.01,
// matching the base profile's end, whereas short.txt ends at 50 s.
std::string const load = "time eps\n0 0\n50 0.005\n100 0.01\n";

// Refusals of mechanical overrides, then two consistent sets of overrides that must run to
// completion.
TEST(NodeProperties, MechanicalOverridesAndTheirRefusals) {
  // Strong coupling adds the rule that the strain loading must end at the node's final profile
  // time. Node 2 ending at 50 s is refused against load.txt (100 s) but accepted with short.txt.
  std::string const coupled = mechanics + "couplingHardening strong\n";
  ExpectEachFatal({
      // The eleven lines of mechanics follow the thirteen of the base.
      {"young with 3 arguments", Data(mechanics + np + "2 3 young 300 7e10 600\n"),
       "Nodes 2 : 3-you must have for each temperature a young modulus (pair arguments) (Line 25)"},
      {"young without argument", Data(mechanics + np + "0 1 young\n"),
       "Nodes 0 : 1-you must have for each temperature a young modulus (pair arguments) (Line 25)"},
      {"poisson with 3 arguments", Data(mechanics + np + "1 1 poisson 300 0.3 600\n"),
       "Nodes 1 : 1-you must have for each temperature a Poisson coeff (pair arguments) (Line 25)"},
      {"young temperatures decreasing", Data(mechanics + np + "0 0 young 600 6e10 300 7e10\n"),
       "Temperature value for Young modulus definition must be increasing"},
      {"strainLoad without hardening", Data(np + "2 3 strainLoad load .txt\n"),
       "If the 'hardeningModelChosen' have not been chosen we can't have the keyword 'strainLoad': a 'strainLoad' "
       "line needs a 'hardeningModel' line with its model number"},
      {"strainLoad file missing", Data(mechanics + np + "2 3 strainLoad curveB .dat\n"),
       "File 'curveB.dat' not found for the command 'strainLoad'" + testsupport::lookedForInWorkingDirectory},
      {"hardening parameters of another law", Data(mechanics + np + "1 2 parametersForHardening 6e7 15 3\n"),
       "For hardening model 4, the number of parameters for 'parametersForHardening' must be 2"},
      // A coupled node whose own profile ends before its strain loading.
      {"coupled profile shorter than the strain loading",
       Data(coupled + np + "2 2 temperatureProfile 0 623 50 623\n"),
       "Node:2, File 'load': If hardening/precipitation coupling is actived the finalMechanical time 100 must be "
       "the same than final 'temperatureProfile' time50"},
  }, {{"load.txt", load}, {"short.txt", "time eps\n0 0\n50 0.005\n"}});

  // The same overrides, consistent, run to the end.
  std::vector<std::pair<std::string, std::string>> const passes = {
      {"coupled profile with a strain loading of its span",
       coupled + np + "2 2 temperatureProfile 0 623 50 623\n" + np + "2 2 strainLoad short .txt\n"},
      {"everything overridden", mechanics + np + "0 3 strainLoad short .txt\n" + np +
                                    "0 3 parametersForHardening 7e7 12\n" + np + "0 3 young 300 7e10\n" + np +
                                    "0 3 poisson 300 0.3\n"},
  };
  // Each passing set gets a fresh directory with both strain curves. It must exit with status 0
  // and leave computation.end as the sign that the run finished.
  for (auto const& pass : passes) {
    SCOPED_TRACE(pass.first);
    ScopedTempDir dir;
    testsupport::writeFile("load.txt", load);
    testsupport::writeFile("short.txt", "time eps\n0 0\n50 0.005\n");
    auto const result = e2e::runData(Data(pass.second));
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(testsupport::fileExists("computation.end"));
  }
}

// Given in file order poisson, young, parametersForHardening, strainLoad, profile. The console
// must show them in the fixed order instead: profile, strainLoad, parametersForHardening, young,
// poisson.
TEST(NodeProperties, MechanicalReportLinesFollowTheAppliedOrder) {
  ScopedTempDir dir;
  testsupport::writeFile("load.txt", load);
  testsupport::writeFile("curveB.dat", "time eps\n0 0\n100 0.02\n");
  auto const result = e2e::runData(Data(mechanics + Lines({
                                            "0 1 poisson 300 0.32",
                                            "2 3 young 300 7.5e10",
                                            "1 1 parametersForHardening 8e7 20",
                                            "2 3 strainLoad curveB .dat",
                                            "0 0 temperatureProfile 0 600 100 600",
                                        })));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find("Temperature profile redefined for nodes 0 : 0\n"
                                "'strainLoad' for nodes 2 : 3\n"
                                "'parametersForHardening' for nodes 1 : 1\n"
                                "'young' for nodes 2 : 3\n"
                                "'poisson' for nodes 0 : 1\n"),
            std::string::npos)
      << result.console;
  // A single pair holds at every temperature, which each node of the range
  // is warned about.
  std::vector<std::string> const log = testsupport::readLines("log.log");
  // Each single-pair table covers two nodes (young on 2 : 3, poisson on 0 : 1), so each warning
  // appears once per node, twice in all.
  EXPECT_EQ(e2e::countLines(log, "WARNING: If you have only one couple temperature-Young modulus"), 2u);
  EXPECT_EQ(e2e::countLines(log, "WARNING: If you have only one couple temperature-Poisson coeff"), 2u);
}

// The elastic tables enter the strength: the forest stress M alpha mu b
// sqrt(rho), with mu = E / (2 (1 + nu)) at the node's temperature, scales
// with the node's own Young modulus and Poisson coefficient.
TEST(NodeProperties, ElasticOverridesChangeTheStrengthOfTheCoveredNodesOnly) {
  ScopedTempDir dir;
  // Keeps the mechanics text up to hardeningModel: the strength model, elastic tables and
  // constants, without hardening or strain loading.
  std::string const strength = mechanics.substr(0, mechanics.find("hardeningModel"));
  auto const result = e2e::runData(Data(strength + "notVerbose\n" +
                                        Lines({"1 1 young 300 8.4e10", "2 2 poisson 300 0.25"})));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  // Beyond the base tables' last point (600 K), 623 K takes E = 6e10 Pa and
  // nu = 0.34: mu0 = 6e10 / 2.68.
  double const mu0 = 6e10 / 2.68;
  // Node 1 takes E = 8.4e10 with the base nu (divisor 2.68). Node 2 takes nu = 0.25, so divisor 2
  // x 1.25 = 2.5 with the base E. Nodes 0 and 3 keep mu0.
  std::vector<double> const mu = {mu0, 8.4e10 / 2.68, 6e10 / 2.5, mu0};
  // Column of the dislocation contribution in resultsThermoMechanic, the first strength column
  // after the leading columns.
  enum { kDislo = 3 };
  for (std::size_t i = 0; i < mu.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermoMechanic_" + std::to_string(i) + ".dat", 4);
    ASSERT_FALSE(rows.empty());
    // In MPa: 3.06 x 0.3 x mu x 2.86e-10 x sqrt(1e12) x 1e-6; the file
    // prints 15 digits.
    double const forest = 3.06 * 0.3 * mu[i] * 2.86e-10 * 1e6 * 1e-6;
    // Every row must match, so the forest term stays the same through the whole profile at each
    // node.
    for (std::vector<double> const& row : rows) EXPECT_NEAR(row[kDislo], forest, 1e-12 * forest);
  }
}

}  // namespace
