// The mechanical section of a data file, run through the kalinor binary:
// every refusal of the keyword level and of the readers with its exact
// fatal line, the echoes and their quiet rules, and complete sections that
// run with their hardening.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

// The final time of this profile, 100, is also the last time of kLoad; runs with couplingHardening
// need the two to match, as CoupledStrainLoadingMustSpanTheProfile shows by moving either end.
std::string const kProfile = "0 623 100 623";

// A complete and consistent section for strength model 6 (spheres).
std::vector<std::string> const kSection = {
    "mechanicModel 6",
    "SSconstant Sc MPa_Wpct 20",
    "grainSize 5e-5 0 10 4e4",
    "young 300 7e10 600 6e10",
    "poisson 300 0.33",
    "dislocations 1e12 0.3 0.5",
    "cristalloConstant 1e7 3.06 2.86e-10 cfc",
    "precipitateConstants Al3Sc 2e-9 regular 1.7e11 0.25 0 10 1 0",
};
std::string const kHardening = "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\n";
// Written into load.txt before every case. Three points give three curve rows; the tests below
// check that count and the times 50 and 100.
std::string const kLoad = "time eps\n0 0\n50 0.005\n100 0.01\n";
// A second phase, a rod of aspect ratio 10; the aspect-ratio case below shows that 2 is refused,
// so the ratio here has to stay above 2.
std::string const kRodPhase = "precipitate Rod 1.7268e-29 0.12 3326 0.947 rod 10 homogeneous Sc 1 Al 3\n";
// On the triangular path, which the rod phase needs once the strength model reads the section;
// adding kRodPhase without this line is refused as a phase with no constants.
std::string const kRodConstants = "precipitateConstants Rod 2e-9 triangular 1.7e11 0.25 0 10 1 0\n";

// The data file with the section minus the lines of the dropped keywords,
// plus extra lines.
std::string Mech(std::string const& extra, std::vector<std::string> const& drop = {},
                 std::string const& profile = kProfile) {
  // Built from kSection in its own order, so line counts in the expected messages depend on the
  // order and number of kSection's entries.
  std::string section;
  for (std::string const& line : kSection) {
    // The keyword is the text before the first space; a line with no space gives npos, and substr
    // then takes the whole line.
    std::string const keyword = line.substr(0, line.find(' '));
    bool dropped = false;
    // Each section line is dropped when any entry of drop names its keyword; repeated or unknown
    // names in drop change nothing.
    for (std::string const& d : drop) dropped = dropped || d == keyword;
    // A dropped line is not replaced in place: whatever the caller puts in extra goes after the
    // remaining section lines.
    if (!dropped) section += line + "\n";
  }
  // The profile is passed on, so a case can change only the temperature profile and keep the whole
  // mechanical section.
  return e2e::alscData(profile, section + extra);
}

// One refusal to check: the data file, the exact fatal message, and files to write before the run.
struct Case {
  std::string name;
  std::string data;
  std::string message;
  // Written after kLoad, so a pair named load.txt replaces the default load and any other name
  // adds a file.
  std::vector<std::pair<std::string, std::string>> files = {};  // replace load.txt or add files
};

// Exit status 1, the fatal line last on the console and in the log, no
// time step taken and no marker file.
void ExpectFatal(testsupport::ProcessResult const& result, std::string const& message) {
  // The expected message goes through withWorkingDirectory before "FATAL ERROR: " is put in front
  // of it, and is compared with the whole last line.
  std::string const line = "FATAL ERROR: " + testsupport::withWorkingDirectory(message);
  // Exit status 1 separates a fatal refusal from a normal end (0) in every case here.
  EXPECT_EQ(result.exitStatus, 1) << result.console;
  std::vector<std::string> const console = e2e::splitLines(result.console);
  ASSERT_FALSE(console.empty());
  // Only the last console line is compared, so echoes and warnings printed before the refusal do
  // not matter.
  EXPECT_EQ(console.back(), line);
  // The same fatal line must also end log.log, so the refusal reaches both outputs.
  std::vector<std::string> const log = testsupport::readLines("log.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), line);
  // No computation.end file and no "Simulation time" text: the refusal came before the first time
  // step.
  EXPECT_FALSE(fileExists("computation.end"));
  EXPECT_EQ(result.console.find("Simulation time"), std::string::npos);
}

// Writes into the current directory, so each caller first opens a ScopedTempDir; load.txt is
// written even when the data file never names it.
testsupport::ProcessResult RunCase(Case const& c) {
  writeFile("load.txt", kLoad);
  for (auto const& file : c.files) writeFile(file.first, file.second);
  return e2e::runData(c.data);
}

void RunCases(std::vector<Case> const& cases) {
  for (Case const& c : cases) {
    // Names the failing case in the report, since all cases of a test share one TEST body.
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ExpectFatal(RunCase(c), c.message);
  }
}

// The data file with one keyword's line replaced.
std::string WithLine(std::string const& keyword, std::string const& line) {
  return Mech(line + "\n", {keyword});
}

// Refusals raised while the keywords themselves are read: duplicates, missing partner keywords,
// values that are not numbers or not whole. Each message must match to the character.
TEST(MechanicalKeywords, KeywordLevelRefusalsOfTheModels) {
  // For "mechanicModel twice", the extra copy is appended while the section's own mechanicModel
  // line stays, so the keyword is counted twice.
  RunCases({
      {"mechanicModel twice", Mech("mechanicModel 6\n"), "More than one 'mechanicModel' information given"},
      {"mechanicModel not a number", Mech("", {"mechanicModel"}) + "mechanicModel six\n",
       "Incorrect value for mechanicModel: 'six' is not a number (Line 17: 'six')"},
      {"hardeningModel twice", Mech(kHardening + "hardeningModel 4\n"),
       "More than one 'hardeningChoice' information given: give one 'hardeningModel' line"},
      {"hardeningModel without mechanicModel", Mech(kHardening, {"mechanicModel"}),
       "If you have 'hardeningModel' you must have 'mechanicModel'"},
      {"bare hardeningModel without mechanicModel", Mech("hardeningModel\n", {"mechanicModel"}),
       "If you have 'hardeningModel' you must have 'mechanicModel'"},
      {"bare mechanicModel is no model", Mech(kHardening, {"mechanicModel"}) + "mechanicModel\n",
       "If you have 'hardeningModel' you must have 'mechanicModel'"},
      {"hardeningModel not whole", Mech("hardeningModel 2.5\nstrainLoad load .txt\n"),
       "Incorrect value for hardeningModel: '2.5' is not an integer (Line 18: '2.5')"},
      // Numbers beyond int, shown as written, not as the limit of int.
      {"mechanicModel beyond int", Mech("", {"mechanicModel"}) + "mechanicModel 99999999999999999999\n",
       "The actived mechanical model # 99999999999999999999 is not implemented (Line 17)"},
      {"mechanicModel below int", Mech("", {"mechanicModel"}) + "mechanicModel -1e19\n",
       "The actived mechanical model # -1e19 is not implemented (Line 17)"},
      {"hardeningModel beyond int", Mech("hardeningModel 99999999999999999999\nstrainLoad load .txt\n"),
       "This hardening model is not implemented: 'hardeningModel 99999999999999999999' is not a hardening model; "
       "write a number from 1 to 16 (Line 18)"},
      {"parametersForHardening without hardeningModel", Mech("parametersForHardening 1e8\n"),
       "If the 'hardeningModel' is present you must have parameters of model 'parametersForHardening': the "
       "'hardeningModel' line is missing"},
      {"parametersForHardening twice", Mech(kHardening + "parametersForHardening 6e7 15\n"),
       "More than one 'parametersForHardening' information given"},
      {"parametersForHardening bare",
       Mech("hardeningModel 4\nparametersForHardening\nstrainLoad load .txt\n"),
       "Nb of arguments for 'parametersForHardening' must be bigger than 1 (Line 19)"},
  });
}

// Argument counts and duplicates for the constants, and the rules tying strainLoad and
// couplingHardening to hardeningModel.
TEST(MechanicalKeywords, KeywordLevelRefusalsOfTheConstantsAndStrainLoad) {
  RunCases({
      {"grainSize twice", Mech("grainSize 5e-5 0 10 4e4\n"),
       "You can have only 1keyword 'grainSize' in input data"},
      {"grainSize three arguments", Mech("grainSize 5e-5 0 10\n", {"grainSize"}),
       "'grainSize' must have 4 arguments. (Line 17)"},
      {"young twice", Mech("young 300 7e10\n"), "You have one matrix so you must have only one Young modulus"},
      // The section's other seven lines and the nine of alscData come first.
      {"young odd", Mech("young 300 7e10 600\n", {"young"}),
       "You must have for each temperature a young modulus (pair arguments) (Line 17)"},
      {"young empty", Mech("young\n", {"young"}),
       "You must have for each temperature a young modulus (pair arguments) (Line 17)"},
      {"poisson twice", Mech("poisson 300 0.33\n"),
       "You have one matrix so you must have only one Poisson coefficient"},
      {"poisson odd", Mech("poisson 300\n", {"poisson"}),
       "You must have for each temperature a Poisson coeff (pair arguments) (Line 17)"},
      {"poisson empty", Mech("poisson\n", {"poisson"}),
       "You must have for each temperature a Poisson coeff (pair arguments) (Line 17)"},
      {"dislocations twice", Mech("dislocations 1e12 0.3 0.5\n"),
       "You can have only 1keyword 'dislocations' in input data"},
      {"dislocations two arguments", Mech("dislocations 1e12 0.3\n", {"dislocations"}),
       "dislocations must have 3 arguments. (Line 17)"},
      {"cristalloConstant twice", Mech("cristalloConstant 1e7 3.06 2.86e-10 cfc\n"),
       "You can have only 1keyword 'cristalloConstant' in input data"},
      {"cristalloConstant three arguments", Mech("cristalloConstant 1e7 3.06 2.86e-10\n", {"cristalloConstant"}),
       "'cristalloConstant' must have, at least 4 arguments. (Line 17)"},
      {"strainLoad twice", Mech(kHardening + "strainLoad load .txt\n"), "you can have only one line 'strainLoad'"},
      {"strainLoad one argument", Mech("hardeningModel 4\nstrainLoad load.txt\n"),
       "'strainLoad' must have 2arguments: 1)the name of the file 2) the extension (Line 19)"},
      {"hardeningModel without strainLoad", Mech("hardeningModel 4\n"),
       "If you have 'hardeningModel' you must have 'strainLoad' keyword"},
      {"bare hardeningModel without strainLoad", Mech("hardeningModel\n"),
       "If you have 'hardeningModel' you must have 'strainLoad' keyword"},
      {"couplingHardening twice", Mech(kHardening + "couplingHardening strong\ncouplingHardening strong\n"),
       "couplingHardening defined twice."},
      {"couplingHardening without hardeningModel", Mech("couplingHardening strong\n"),
       "If you have 'couplingHardening' you must have 'hardeningComputation': add a 'hardeningModel' line"},
      {"couplingHardening bare", Mech(kHardening + "couplingHardening\n"),
       "You must have one argument for 'couplingHardening': strong or semi (Line 21)"},
      {"couplingHardening two arguments", Mech(kHardening + "couplingHardening strong semi\n"),
       "You must have one argument for 'couplingHardening': strong or semi (Line 21)"},
      {"couplingHardening in capitals", Mech(kHardening + "couplingHardening STRONG\n"),
       "For 'couplingHardening' it is 'strong' or 'semi' for argument (Line 21: 'STRONG')"},
  });
}

// Refusals from the readers of the hardening model, its parameters and the solid-solution
// constants. These come after the keyword level has accepted the lines.
TEST(MechanicalKeywords, HardeningAndSolidSolutionReaderRefusals) {
  // A bare hardeningModel with strainLoad passes the keyword level and is refused in the
  // strainLoad reader with the same text as a missing hardeningModel; model 17 and model 0 are
  // refused by different functions, as their messages show.
  RunCases({
      // Hardening model and parameters.
      {"strainLoad without hardening", Mech("strainLoad load .txt\n"),
       "If the 'hardeningModelChosen' have not been chosen we can't have the keyword 'strainLoad': a 'strainLoad' "
       "line needs a 'hardeningModel' line with its model number"},
      {"bare hardeningModel reaches the loader", Mech("hardeningModel\nstrainLoad load .txt\n"),
       "If the 'hardeningModelChosen' have not been chosen we can't have the keyword 'strainLoad': a 'strainLoad' "
       "line needs a 'hardeningModel' line with its model number"},
      {"hardening model 17 at the reset", Mech("hardeningModel 17\nstrainLoad load .txt\n"),
       "This hardening model is not implemented in 'SetInitialHardeningValues': 'hardeningModel 17' is not a "
       "hardening model; write a number from 1 to 16"},
      {"hardening model 0 with parameters",
       Mech("hardeningModel 0\nparametersForHardening 1\nstrainLoad load .txt\n"),
       "This 'hardeningModelChosen' is not implemented in 'DefineCoefficientsForHardeningModel': 'hardeningModel 0' "
       "is not a hardening model; write a number from 1 to 16"},
      {"parameter not a number",
       Mech("hardeningModel 4\nparametersForHardening 6e7 fast\nstrainLoad load .txt\n"),
       "Incorrect value for parametersForHardening: 'fast' is not a number (Line 19: 'fast')"},
      // Solid solution.
      {"SSconstant two arguments", Mech("SSconstant Sc MPa_Wpct\n", {"SSconstant"}),
       "SSconstant Sc must have three arguments."},
      {"SSconstant bare", Mech("SSconstant\n"), "SSconstant  must have three arguments."},
      {"SSconstant counted before use", Mech("SSconstant Mg MPa_Wpct\n"),
       "SSconstant Mg must have three arguments."},
      {"SSconstant unit in lower case", WithLine("SSconstant", "SSconstant Sc mpa_wpct 20"),
       "This unit for Sc is not known in SScontribution: 'mpa_wpct'; the units are MPa_Wpct, MPa_Xat, Pa_Wpct and "
       "Pa_Xat"},
      {"SSconstant not a number", WithLine("SSconstant", "SSconstant Al Pa_Xat 1e7x"),
       "Incorrect value for SSconstant: '1e7x' is not a number (Line 17: '1e7x')"},
  });
}

// Refusals of the numeric constants and of the temperature tables of the elastic moduli.
TEST(MechanicalKeywords, ConstantAndTableReaderRefusals) {
  // Order of checks, by example: "young 600 6e10 300 -7e10" is refused for its decreasing
  // temperatures, not for its negative modulus; "young 0 0" passes the temperature check (0 is not
  // below 0) and is refused only for the modulus 0.
  RunCases({
      // Grain size, dislocations, crystal.
      {"grain size 0", WithLine("grainSize", "grainSize 0 0 10 4e4"),
       "Incorrect value for grainSize (must be grain size >0)"},
      {"grain size not a number", WithLine("grainSize", "grainSize 5e-5 0 ten 4e4"),
       "Incorrect value for grainSize: 'ten' is not a number (Line 17: 'ten')"},
      {"negative dislocation density", WithLine("dislocations", "dislocations -1e12 0.3 0.5"),
       "Incorrect value for dislocations (must be initial dislocation density >=0)"},
      {"alpha not finite", WithLine("dislocations", "dislocations 1e12 inf 0.5"),
       "Incorrect value for dislocations: 'inf' is not a finite number (Line 17: 'inf')"},
      // No line tension: the strength of sheared precipitates would be 0 / 0.
      {"beta 0", WithLine("dislocations", "dislocations 1e12 0.3 0"),
       "Incorrect value for dislocations (must be line-tension coefficient beta >0) (Line 17: '0')"},
      {"beta negative", WithLine("dislocations", "dislocations 1e12 0.3 -0.5"),
       "Incorrect value for dislocations (must be line-tension coefficient beta >0) (Line 17: '-0.5')"},
      {"structure bcc", WithLine("cristalloConstant", "cristalloConstant 1e7 3.06 2.48e-10 bcc"),
       "In mechanical part 'DefineCristalloConstant' only 'cfc' structure is possible"},
      {"structure CFC", WithLine("cristalloConstant", "cristalloConstant 1e7 3.06 2.86e-10 CFC"),
       "In mechanical part 'DefineCristalloConstant' only 'cfc' structure is possible"},
      {"Burgers vector 0", WithLine("cristalloConstant", "cristalloConstant 1e7 3.06 0 cfc"),
       "Incorrect value for cristalloConstant (must be Burgers vector >0)"},
      {"superposition exponent 0", WithLine("cristalloConstant", "cristalloConstant 1e7 3.06 2.86e-10 cfc 0"),
       "Incorrect value for cristalloConstant (must be superposition exponent >0)"},
      {"Taylor factor not a number", WithLine("cristalloConstant", "cristalloConstant 1e7 M 2.86e-10 cfc"),
       "Incorrect value for cristalloConstant: 'M' is not a number (Line 17: 'M')"},
      // Elastic tables.
      {"young temperatures equal", WithLine("young", "young 300 7e10 300 6e10"),
       "Temperature value for Young modulus definition must be increasing"},
      {"young temperatures decreasing", WithLine("young", "young 600 6e10 300 -7e10"),
       "Temperature value for Young modulus definition must be increasing"},
      {"young negative temperature", WithLine("young", "young -1 7e10 300 6e10"),
       "Invalid temperature for temperature-YoungModulus history (<0)"},
      {"young negative modulus", WithLine("young", "young 300 -7e10"),
       "Invalid YoungModulus for temperature-YoungModulus history (<0)"},
      {"young modulus 0", WithLine("young", "young 0 0"), "Incorrect value for young (must be Young modulus >0)"},
      {"young not a number", WithLine("young", "young 300 70GPa"),
       "Incorrect value for young: '70GPa' is not a number (Line 17: '70GPa')"},
      {"poisson temperatures decreasing", WithLine("poisson", "poisson 600 0.3 300 0.3"),
       "Temperature value for Poisson coeff definition must be increasing"},
      {"poisson negative temperature", WithLine("poisson", "poisson -300 0.3"),
       "Invalid temperature for temperature-PoissonCoeff history (<0)"},
      {"poisson negative", WithLine("poisson", "poisson 300 -0.1"),
       "Invalid PoissonCoeff for temperature-PoissonCoeff history (<0): a Poisson coefficient lies in [0, 0.5]"},
      {"poisson above one half", WithLine("poisson", "poisson 300 0.7"),
       "Incorrect value for poisson (must be Poisson coefficient in [0, 0.5])"},
  });
}

// Refusals of the precipitate constants, then of the consistency check between the strength model
// and the keywords it needs.
TEST(MechanicalKeywords, PrecipitateReaderAndConsistencyRefusals) {
  // Dropping young makes precipitateConstants arrive without the elastic tables it depends on; the
  // check names all three needed lines. "only the first missing set is named" drops two sets but
  // expects only the SSconstant message.
  RunCases({
      // Precipitate constants.
      {"precipitate constants before young", Mech("", {"young"}),
       "'CristalloConstant, YoungModulusLoaded, PoissonCoeffLoaded' must be loaded before "
       "'PrecipitateConstants' (because of taylor's fator using here): 'precipitateConstants' needs the "
       "'cristalloConstant', 'young' and 'poisson' lines"},
      {"sphere with a dislocation hardening law",
       Mech("hardeningModel 12\nparametersForHardening 1 2 3 4\nstrainLoad load .txt\n"),
       "Only rods now if physical hardening is chosen"},
      {"eight arguments", WithLine("precipitateConstants", "precipitateConstants Al3Sc 2e-9 regular 1.7e11 0.25 0 10 1"),
       "precipitateConstants # Al3Sc must have 9 arguments."},
      {"eight arguments for another phase", Mech("precipitateConstants Zr 2e-9 regular 1 0.25 0 10 1\n"),
       "precipitateConstants # Zr must have 9 arguments."},
      {"keyword alone", Mech("precipitateConstants\n"), "precipitateConstants must have 9 arguments."},
      {"phase twice", Mech(kSection.back() + "\n"), "Precipitate Al3Sc defined twice in 'precipitateConstants'"},
      {"second phase without a line", Mech(kRodPhase), "Precipitate Rod not defined in 'precipitateConstants'"},
      {"path in capitals", WithLine("precipitateConstants", "precipitateConstants Al3Sc 2e-9 Regular 1.7e11 0.25 0 10 1 0"),
       "This precipitate path is not defined in 'DefinePrecipitateConstants': 'Regular' in the "
       "'precipitateConstants' line of Al3Sc; the paths are regularPath (or regular) and triangularPath (or "
       "triangular)"},
      {"transition radius 0", WithLine("precipitateConstants", "precipitateConstants Al3Sc 0 regular 1.7e11 0.25 0 10 1 0"),
       "Incorrect value for precipitateConstants (must be transition radius >0)"},
      {"precipitate Young modulus 0", WithLine("precipitateConstants", "precipitateConstants Al3Sc 2e-9 regular 0 0.25 0 10 1 0"),
       "Incorrect value for precipitateConstants (must be precipitate Young modulus >0)"},
      {"precipitate Poisson -1", WithLine("precipitateConstants", "precipitateConstants Al3Sc 2e-9 regular 1.7e11 -1 0 10 1 0"),
       "Incorrect value for precipitateConstants (must be precipitate Poisson coefficient in [0, 0.5])"},
      {"loop factor not a number", WithLine("precipitateConstants", "precipitateConstants Al3Sc 2e-9 regular 1.7e11 0.25 0 10 x 0"),
       "Incorrect value for precipitateConstants: 'x' is not a number (Line 17: 'x')"},
      // The lines in the other order than the phases': the bad number is
      // named on Rod's own line (18), not on the line of the phase's rank
      // (19, Al3Sc's).
      {"loop factor not a number, lines in another order than the phases",
       Mech(kRodPhase + "precipitateConstants Rod 2e-9 triangular 1.7e11 0.25 0 10 x 0\n" + kSection.back() + "\n",
            {"precipitateConstants"}),
       "Incorrect value for precipitateConstants: 'x' is not a number (Line 18: 'x')"},
      {"cylinder has no Eshelby factor",
       Mech("precipitate Cyl 1.7268e-29 0.12 3326 0.947 cylinder 10 homogeneous Sc 1 Al 3\n"
            "precipitateConstants Cyl 2e-9 regular 1.7e11 0.25 0 10 1 0\n"),
       "'omegaEshelby' is just implemented for rods and sphere"},
      {"rod of aspect ratio 2",
       Mech("precipitate Rod 1.7268e-29 0.12 3326 0.947 rod 2 homogeneous Sc 1 Al 3\n" + kRodConstants),
       "Incorrect value for precipitateConstants (must be aspect ratio >2 for the rod precipitate Rod)"},
      // Consistency check.
      {"strength model 7", Mech("mechanicModel 7\n", {"mechanicModel"}),
       "The actived mechanical model # 7 is not implemented (Line 17)"},
      {"strength model -1", Mech("mechanicModel -1\n", {"mechanicModel"}),
       "The actived mechanical model # -1 is not implemented (Line 17)"},
      {"no SSconstant", Mech("", {"SSconstant"}), "for Model #6: SSconstant must be Loaded"},
      {"only the first missing set is named", Mech("", {"SSconstant", "dislocations"}),
       "for Model #6: SSconstant must be Loaded"},
      {"no precipitateConstants", Mech("", {"precipitateConstants"}),
       "for Model #6: transRadius must be Loaded: give each phase its 'precipitateConstants' line"},
      {"no dislocations", Mech("", {"dislocations"}), "for Model #6: dislocations must be Loaded"},
      {"no grain size for model 6", Mech("", {"grainSize"}), "for Model #6: grainSize must be Loaded"},
      {"no grain size for model 0", Mech("mechanicModel 0\n", {"grainSize", "mechanicModel"}),
       "for Model #0: grainSize must be Loaded"},
      // The check passes; the strength model then refuses the sphere phase.
      {"model 3 needs no grain size", Mech("mechanicModel 3\n", {"grainSize", "mechanicModel"}),
       "Mechanical model n°3 is just implemented for rods: 'mechanicModel 3' takes 'rod' rods, and precipitate "
       "Al3Sc is a 'sphere' (a sphere takes 'mechanicModel 6')"},
  });
}

// Refusals of the strain-load file itself, with the data file fixed and only load.txt changed.
TEST(MechanicalKeywords, StrainLoadFileRefusals) {
  // Builds the files list of a case so that its content replaces kLoad in load.txt.
  auto load = [](std::string const& content) {
    return std::vector<std::pair<std::string, std::string>>{{"load.txt", content}};
  };
  // Built once and shared by every case except "file missing", which names curve.dat, a file no
  // case writes.
  std::string const data = Mech(kHardening);
  // The legend errors name the file as 'load', the later ones as 'load.txt'; the
  // strictly-increasing rule refuses an equal time (10 after 10) as well as one that goes back.
  RunCases({
      {"file missing", Mech("hardeningModel 4\nstrainLoad curve .dat\n"),
       "File 'curve.dat' not found for the command 'strainLoad'" + testsupport::lookedForInWorkingDirectory},
      {"empty file", data, "The file 'load' must have in first line the legend", load("")},
      {"blank first line", data, "The file 'load' must have in first line the legend", load("\ntime eps\n0 0\n")},
      {"one-word legend", data, "The file 'load' must have in first line the legend", load("time\n0 0\n")},
      {"legend t eps", data, "The first column of 'load' must be 'time' or 'temps' (begin by 'temp' or 'tim')",
       load("t eps\n0 0\n")},
      {"legend time e", data,
       "The second column of 'load' is 'e': it must be the strain (begin by 'eps', 'def' or 'str')",
       load("time e\n0 0\n")},
      {"legend without a point", data,
       "The file 'load.txt' of 'strainLoad' has no line 'time strain' after its legend", load("time eps\n\n")},
      {"times equal", data, "The times of 'load.txt' must be strictly increasing (10 after 10)",
       load("time eps\n0 0\n10 0.01\n10 0.02\n")},
      {"times going back", data, "The times of 'load.txt' must be strictly increasing (5 after 10)",
       load("time eps\n0 0\n10 0.01\n5 0.02\n")},
      {"comment of two words", data, "Incorrect value for strainLoad file load.txt: 'constant' is not a number",
       load("time eps\n0 0\nconstant strain\n")},
      {"number with a unit", data, "Incorrect value for strainLoad file load.txt: '10s' is not a number",
       load("time eps\n0 0\n10s 0.01\n")},
  });
}

// Under strong or semi coupling, the first and last times of the strain loading must equal those
// of the temperature profile.
TEST(MechanicalKeywords, CoupledStrainLoadingMustSpanTheProfile) {
  // Strong coupling on top of the complete kHardening block, so each case fails only on the times.
  std::string const strong = kHardening + "couplingHardening strong\n";
  auto load = [](std::string const& content) {
    return std::vector<std::pair<std::string, std::string>>{{"load.txt", content}};
  };
  // When both ends differ (10 to 90 against 0 to 100), only the final time is reported. The last
  // case shows that 100.00001 is refused although the message prints both times as 100.
  RunCases({
      {"profile ends later", Mech(strong, {}, "0 623 100.5 623"),
       "Node:0, File 'load': If hardening/precipitation coupling is actived the finalMechanical time 100 "
       "must be the same than final 'temperatureProfile' time100.5"},
      {"strain loading starts later", Mech(strong), 
       "Node:0, File 'load': If hardening/precipitation coupling is actived the firstMechanical time 10 "
       "must be the same than first 'temperatureProfile' time0",
       load("time eps\n10 0\n100 0.01\n")},
      {"both ends differ: the final time is reported", Mech("hardeningModel 4\nstrainLoad load .txt\ncouplingHardening semi\n"),
       "Node:0, File 'load': If hardening/precipitation coupling is actived the finalMechanical time 90 "
       "must be the same than final 'temperatureProfile' time100",
       load("time eps\n10 0\n90 0.01\n")},
      // The same six digits, but not the same time.
      {"seventh significant digit", Mech(strong, {}, "0 623 100.00001 623"),
       "Node:0, File 'load': If hardening/precipitation coupling is actived the finalMechanical time 100 "
       "must be the same than final 'temperatureProfile' time100"},
  });
}

// A full section with two phases, extra arguments and semi coupling is read and echoed to the end,
// then refused by strength model 6 before any step.
TEST(MechanicalKeywords, CompleteSectionIsEchoedThenStopsBeforeAnyStep) {
  ScopedTempDir dir;
  // Extra arguments to the two model keywords are only warned about.
  std::string const data =
      Mech(kRodPhase + kRodConstants +
               "mechanicModel 6 extra\nhardeningModel 4 extra\nparametersForHardening 6e7 15\n"
               "strainLoad load .txt\ncouplingHardening semi\n",
           {"mechanicModel"});
  // Only the data field is used here; the empty name and message of the Case are never compared.
  testsupport::ProcessResult const result = RunCase({"", data, ""});
  // The section is read whole; the strength model then refuses the regular
  // path of Al3Sc.
  ExpectFatal(result, "Just 'triangularPath' is implemented in mechanical model n°6: precipitate Al3Sc is on the "
                      "regular path; write 'triangularPath' in its 'precipitateConstants' line");
  // The echo lines run in the reading order through to "Load mechanical data: OK", so the section
  // was read whole before the fatal line.
  EXPECT_NE(result.console.find("Saving distributions options: OK\n"
                                "Mechanical model: element Sc taken into account in SScontribution\n"
                                "The number of SS contributions is: 1\n"
                                "Mechanical model: precipitate Al3Sc taken into account in 'precipitateConstants'\n"
                                "Mechanical model: precipitate Rod taken into account in 'precipitateConstants'\n"
                                "mechanicalSemiHardeningCoupling is true\n"
                                "Load mechanical data: OK\n"),
            std::string::npos)
      << result.console;
  // The warnings go to log.log; the Poisson warning comes from kSection's poisson line, which has
  // one temperature-coefficient pair.
  std::string const log = readFile("log.log");
  EXPECT_NE(log.find("WARNING: 'mechanicModel' needs only one argument, extra arguments are neglected.\n"
                     "WARNING: 'hardeningChoice' needs only one arguments, extra arguments are neglected.\n"
                     "WARNING: If you have only one couple temperature-Poisson coeff, Poisson coeff is "
                     "independant of temperature\n"),
            std::string::npos)
      << log;
}

// hardeningModel without parametersForHardening is not refused: the run ends normally with a
// warning.
TEST(MechanicalKeywords, LawWithoutParametersRunsWithAWarning) {
  ScopedTempDir dir;
  // Replaces the regular path of kSection, which model 6 refuses, so the run gets past the
  // strength model.
  std::string const triangular = "precipitateConstants Al3Sc 2e-9 triangular 1.7e11 0.25 0 10 1 0\n";
  testsupport::ProcessResult const result = RunCase(
      {"", Mech(triangular + "hardeningModel 4\nstrainLoad load .txt\n", {"precipitateConstants"}), ""});
  // Exit status 0: the missing parameters do not stop the run.
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  std::string const warning =
      "WARNING: 'hardeningModel 4' runs with its default parameters (all 0): no 'parametersForHardening' line was "
      "given\n";
  // The warning must appear both on the console and in the log.
  EXPECT_NE(result.console.find(warning), std::string::npos) << result.console;
  EXPECT_NE(readFile("log.log").find(warning), std::string::npos);
  // With all parameters 0 the Voce law does not harden: R stays 0.
  std::vector<std::vector<double>> const curve = e2e::numericRows("load_node0.dat", 1);
  // One curve row per point of kLoad: three.
  ASSERT_EQ(curve.size(), 3u);
  // Column 4 is the isotropic hardening R of the curve file; with every parameter 0 it stays
  // exactly 0 at all three points.
  for (std::vector<double> const& row : curve) EXPECT_EQ(row[4], 0.0);
}

// "Strong" with a capital is accepted here, while "STRONG" is refused in the strainLoad tests
// above.
TEST(MechanicalKeywords, StrongCouplingIsConfirmed) {
  ScopedTempDir dir;
  // Model 6 takes the particles on a triangular path only.
  std::string const triangular = "precipitateConstants Al3Sc 2e-9 triangular 1.7e11 0.25 0 10 1 0\n";
  testsupport::ProcessResult const result =
      RunCase({"", Mech(triangular + kHardening + "couplingHardening Strong\n", {"precipitateConstants"}), ""});
  // The run ends normally, and the echo confirms that strong coupling was switched on.
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find("mechanicalHardeningCoupling is true\nLoad mechanical data: OK\n"),
            std::string::npos);
  // The set-up line, then one line per strain-load point reached.
  std::vector<std::vector<double>> const curve = e2e::numericRows("load_node0.dat", 1);
  // Three rows: the set-up line at time 0, then the points at 50 and 100 of kLoad, reached in
  // order.
  ASSERT_EQ(curve.size(), 3u);
  EXPECT_EQ(curve[1][0], 50.0);
  EXPECT_EQ(curve[2][0], 100.0);
  // The last row carries the final strain of kLoad, 0.01, at its final time.
  EXPECT_EQ(curve[2][1], 0.01);
}

// notVerbose silences the mechanical echoes only when mechanicModel has a model number.
TEST(MechanicalKeywords, QuietNodeSilencesTheReadersOnlyWithAModelArgument) {
  {
    SCOPED_TRACE("notVerbose with a strength model");
    ScopedTempDir dir;
    // Model 6 takes the particles on a triangular path only.
    std::string const triangular = "precipitateConstants Al3Sc 2e-9 triangular 1.7e11 0.25 0 10 1 0\n";
    // With a strength model and notVerbose, the mechanical results file is still written while the
    // reader echoes and the final OK line are absent.
    testsupport::ProcessResult const result =
        RunCase({"", Mech("notVerbose\n" + triangular, {"precipitateConstants"}), ""});
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("resultsThermoMechanic_0.dat"));
    EXPECT_EQ(result.console.find("Mechanical model:"), std::string::npos) << result.console;
    EXPECT_EQ(result.console.find("Load mechanical data"), std::string::npos);
  }
  {
    // Without an argument to mechanicModel there is no model: the readers
    // still run and still speak, the node's own line is silenced, and the
    // run completes.
    SCOPED_TRACE("notVerbose, mechanicModel without argument");
    ScopedTempDir dir;
    // A bare mechanicModel line: the run completes, the reader echoes still print, and no
    // mechanical results file is written.
    testsupport::ProcessResult const result =
        RunCase({"", Mech("notVerbose\nmechanicModel\n", {"mechanicModel"}), ""});
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_TRUE(fileExists("computation.end"));
    EXPECT_NE(result.console.find("Mechanical model: element Sc taken into account in SScontribution\n"
                                  "The number of SS contributions is: 1\n"
                                  "Mechanical model: precipitate Al3Sc taken into account in "
                                  "'precipitateConstants'\n"),
              std::string::npos)
        << result.console;
    // The node's own "Load mechanical data" line is silenced even though the readers spoke.
    EXPECT_EQ(result.console.find("Load mechanical data"), std::string::npos);
    EXPECT_FALSE(fileExists("resultsThermoMechanic_0.dat"));
  }
  {
    SCOPED_TRACE("no mechanical keyword");
    ScopedTempDir dir;
    // Without any mechanical keyword the mechanical loading still reports OK, so that line does
    // not show that a section was read.
    testsupport::ProcessResult const result = e2e::runData(e2e::alscData(kProfile, ""));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.console.find("Load mechanical data: OK\n"), std::string::npos);
  }
}

// A realistic section of an Al-Sc data file, with the sources of its values
// in comment lines, is read, echoed and checked.
TEST(MechanicalKeywords, RealisticAlScSectionIsReadAndEchoed) {
  // A data file from the test data directory, read through the -path and -file options instead of
  // runData.
  ScopedTempDir dir;
  // The strain-load file is copied into the temporary directory, where the run looks for
  // tensile.txt.
  writeFile("tensile.txt", readFile(testsupport::dataPath("mechanical_alsc_tensile.txt")));
  testsupport::ProcessResult const result =
      e2e::runKalinor({"-path", std::string(KALINOR_TEST_DATA_DIR) + "/", "-file", "mechanical_alsc.txt"});
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  // The tensile test runs after the ageing: one curve line per point.
  EXPECT_EQ(e2e::numericRows("tensile_node0.dat", 1).size(), 5u);
  // The echo goes from the solid-solution reader through the precipitate reader to the OK line, in
  // that order.
  EXPECT_NE(result.console.find("Mechanical model: element Sc taken into account in SScontribution\n"
                                "The number of SS contributions is: 1\n"
                                "Mechanical model: precipitate Al3Sc taken into account in "
                                "'precipitateConstants'\n"
                                "Load mechanical data: OK\n"),
            std::string::npos)
      << result.console;
}

}  // namespace
