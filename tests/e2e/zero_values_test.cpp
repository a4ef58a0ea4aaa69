// Zeros in the data file: refused as they are read where no run could use
// them (a lattice parameter or atomic volume of 0, a solute that a phase
// holds but that cannot diffuse, a phase left without a solute), and let
// through where they mean "nothing" (an immobile spectator, an element left
// out of a phase). Each refusal comes before any result file is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "e2e/finite_results.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

std::string const profile = "0 623 1e4 623";
std::string const scLine = "element Sc 0.2 44.96 5.31e-4 164000\n";
std::string const phasePairs = "Sc 1 Al 3";
std::string const fourNodes = "nodes 4\nnode 0 0 0 0 1\nnode 1 1e-3 0 0 1\nnode 2 2e-3 0 0 1\nnode 3 3e-3 0 0 1\n";
std::string const phaseStart = "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous ";
// A result file of an earlier run in the folder.
std::string const earlier = "t[s] earlier run\n";

// The Al-Sc file with a second solute, Mg, whose element line ends with
// mgDiffusion (D0 and Q), and the pairs of the phase line.
std::string WithMg(std::string const& mgDiffusion, std::string const& pairs = phasePairs,
                   std::string const& extra = "", std::string const& nodes = "nodes 1\n") {
  std::string const data = e2e::replaced(e2e::alscData(profile, extra, nodes), scLine,
                                         scLine + "element Mg 0.5 24.305 " + mgDiffusion + "\n");
  return e2e::replaced(data, phasePairs, pairs);
}

struct Refusal {
  std::string name;
  std::string data;
  std::string message;
};

// Each refused in a folder that holds an earlier run's result file, which
// the refusal leaves as it was.
void ExpectEachRefused(std::vector<Refusal> const& cases) {
  for (Refusal const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    writeFile("resultsThermo_0.dat", earlier);
    e2e::ExpectFatal(e2e::runData(c.data), c.message);
    EXPECT_EQ(readFile("resultsThermo_0.dat"), earlier);
  }
}

// The result files of a completed run of data, by name.
std::vector<std::string> ResultsOf(std::string const& data) {
  ScopedTempDir dir;
  testsupport::ProcessResult const result = e2e::runData(data);
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  return {readFile("resultsThermo_0.dat"), readFile("distributionAl3Sc_0.dat")};
}

TEST(ZeroValues, AZeroLatticeParameterOrAtomicVolumeIsRefusedAndTheSmallestPositiveOneRead) {
  struct Case {
    std::string from;  // the value in the Al-Sc file, with what precedes it
    std::string zero;  // the same with the value 0
    std::string smallest;
    std::string message;
  };
  std::vector<Case> const cases = {
      {"matrix Al 4.04e-10", "matrix Al 0", "matrix Al 4.9e-324",
       "Invalid lattice parameter for the matrix (matrix line: lattice parameter = 0; it must be > 0 m) (Line 1: '0')"},
      {"4.04e-10 1.6484e-29", "4.04e-10 0", "4.04e-10 4.9e-324",
       "Invalid atomic volume for the matrix (matrix line: atomic volume = 0; it must be > 0 m3) (Line 1: '0')"},
      {"Al3Sc 1.7268e-29", "Al3Sc 0", "Al3Sc 4.9e-324",
       "Invalid atomic volume for precipitate: Al3Sc (precipitate line: atomic volume = 0; it must be > 0 m3) "
       "(Line 3: '0')"},
  };
  std::string const base = e2e::alscData(profile, "");
  for (Case const& c : cases) {
    ExpectEachRefused({{c.zero, e2e::replaced(base, c.from, c.zero), c.message}});
    // The smallest double is read: the run writes its first rows, and ends
    // within the contract, whole or with a fatal error that names the node.
    SCOPED_TRACE(c.smallest);
    ScopedTempDir dir;
    writeFile("resultsThermo_0.dat", earlier);
    testsupport::ProcessResult const result = e2e::runData(e2e::replaced(base, c.from, c.smallest));
    EXPECT_EQ(result.console.find("FATAL ERROR: Invalid"), std::string::npos) << result.console;
    EXPECT_FALSE(e2e::numericRows("resultsThermo_0.dat", 3).empty());
    EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
    if (result.exitStatus != 0) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.console.find("FATAL ERROR: Node 0 at time "), std::string::npos) << result.console;
    }
  }
}

TEST(ZeroValues, ADiffusionPrefactorOfZeroIsRefusedOnlyForASoluteThatAPhaseHolds) {
  // Mg, which no phase holds, never diffuses into anything: D0 = 0 gives
  // the very results of any other D0.
  EXPECT_EQ(ResultsOf(WithMg("0 120000")), ResultsOf(WithMg("1e-40 120000")));
  // Sc with the smallest positive D0 cannot move in a run: it is read, and
  // the run ends without a precipitate.
  {
    ScopedTempDir dir;
    testsupport::ProcessResult const result =
        e2e::runData(e2e::replaced(e2e::alscData(profile, ""), "5.31e-4 164000", "4.9e-324 164000"));
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    EXPECT_EQ(e2e::numericRows("resultsThermo_0.dat", 3).back()[9], 0.0);  // no class
  }
  auto held = [](std::string const& element, std::string const& node, std::string const& phase) {
    return "Invalid diffusion D0 for element: " + element + node +
           " (element line: D0 = 0; it must be > 0 m2/s, as precipitate " + phase + " holds it)";
  };
  std::string const np = "nodeProperty ";
  std::string const scFrozen = "element Sc 0.2 44.96 0 164000";
  ExpectEachRefused({
      {"Sc held", e2e::replaced(e2e::alscData(profile, ""), "5.31e-4 164000", "0 164000"), held("Sc", "", "Al3Sc")},
      // The check holds for each node's own elements and phases: an element
      // line of one node, and a phase line that makes a node hold Mg.
      {"nodeProperty element", e2e::alscData(profile, np + "2 2 " + scFrozen + "\n", fourNodes),
       held("Sc", " at node 2", "Al3Sc")},
      {"nodeProperty precipitate", WithMg("0 120000", phasePairs, np + "1 1 " + phaseStart + "Sc 1 Al 3 Mg 1\n", fourNodes),
       held("Mg", " at node 1", "Al3Sc")},
  });
  // A phase of the data file that holds the immobile Mg, replaced on every
  // node by one that does not.
  ScopedTempDir dir;
  testsupport::ProcessResult const result =
      e2e::runData(WithMg("0 120000", "Sc 1 Al 3 Mg 1", np + "0 3 " + phaseStart + phasePairs + "\n", fourNodes));
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
}

TEST(ZeroValues, AStoichiometryOfZeroIsRefusedOnlyWhereItLeavesThePhaseWithoutASolute) {
  // A pair with 0 beside others, wherever it stands, reads as if left out.
  std::vector<std::string> const without = ResultsOf(WithMg("1e-5 120000"));
  EXPECT_EQ(ResultsOf(WithMg("1e-5 120000", "Sc 1 Al 3 Mg 0")), without);
  EXPECT_EQ(ResultsOf(WithMg("1e-5 120000", "Mg 0 Sc 1 Al 3")), without);
  auto noSolute = [](std::string const& pair, std::string const& line) {
    return "Invalid chemistry for precipitate: Al3Sc (precipitate line: " + pair +
           " leaves the phase without a solute; at least one element other than the matrix needs a "
           "stoichiometry > 0) (Line " + line + ")";
  };
  // The phase line is the fourth with Mg; a node's own follows the 13 lines
  // of the four-node file.
  ExpectEachRefused({
      {"only the matrix left", WithMg("1e-5 120000", "Sc 0 Al 3 Mg 0"), noSolute("Sc 0", "4")},
      {"a later 0 replaces the only solute", WithMg("1e-5 120000", "Sc 1 Al 3 Sc 0"), noSolute("Sc 0", "4")},
      {"nodeProperty precipitate",
       e2e::alscData(profile, "nodeProperty 3 3 " + phaseStart + "Sc 0 Al 3\n", fourNodes), noSolute("Sc 0", "14")},
  });
}

TEST(ZeroValues, APhaseOfTheMatrixAloneIsRefusedWhereverTheMatrixLineStands) {
  std::string const matrixLine = "matrix Al 4.04e-10 1.6484e-29 26.98\n";
  // The same file with the matrix line last, after the phase lines.
  auto matrixLast = [&](std::string const& data) { return e2e::replaced(data, matrixLine, "") + matrixLine; };
  auto noSolute = [](std::string const& pairs, std::string const& line) {
    return "Invalid chemistry for precipitate: Al3Sc (precipitate line: " + pairs +
           " leaves the phase without a solute; at least one element other than the matrix needs a "
           "stoichiometry > 0) (Line " + line + ")";
  };
  std::string const base = e2e::alscData(profile, "");
  std::string const matrixOnly = e2e::replaced(base, phasePairs, "Al 3");
  std::string const onNode = e2e::alscData(profile, "nodeProperty 2 2 " + phaseStart + "Al 3\n", fourNodes);
  // Moving the matrix line last moves the phase line up by one.
  ExpectEachRefused({
      {"matrix line first", matrixOnly, noSolute("Al 3", "3")},
      {"matrix line last", matrixLast(matrixOnly), noSolute("Al 3", "2")},
      // Every pair written is named when all are the matrix's.
      {"the matrix twice", e2e::replaced(base, phasePairs, "Al 3 Al 2"), noSolute("Al 3 Al 2", "3")},
      {"nodeProperty precipitate", onNode, noSolute("Al 3", "14")},
      {"nodeProperty precipitate, matrix line last", matrixLast(onNode), noSolute("Al 3", "13")},
  });
  // The matrix beside one solute runs, to the same results whichever line
  // comes first.
  EXPECT_EQ(ResultsOf(matrixLast(base)), ResultsOf(base));
}

// An aspect ratio that gives the shape no volume (0 or below, 2/3 or below
// for a rod, whose caps alone are longer), given or reached by a law at the
// smallest radii, would run to a phase that never forms (volume fraction
// -0, a negative critical radius) or to a solid solution that is no number;
// a disc so thin that its volume overflows is named as such, not blamed on
// an initial distribution that the file does not have.
TEST(ZeroValues, AnAspectRatioOrALawThatGivesNoPositiveOneIsRefusedByName) {
  std::string const base = e2e::alscData(profile, "");
  auto shape = [&](std::string const& words) { return e2e::replaced(base, "sphere", words); };
  auto least = [](std::string const& word) { return word.rfind("Rod", 0) == 0 || word == "rod" ? "2/3" : "0"; };
  auto ratio = [&](std::string const& word, std::string const& value) {
    return "Invalid aspect ratio for precipitate: Al3Sc (precipitate line: the aspect ratio of a " + word +
           " must be > " + least(word) + ") (Line 3: '" + value + "')";
  };
  auto law = [&](std::string const& word, std::string const& value, std::string const& written) {
    return "Invalid aspect-ratio law for precipitate: Al3Sc (precipitate line: " + word + " gives the aspect ratio " +
           value + " at the smallest radii; it must be > " + least(word) + ") (Line 3: '" + written + "')";
  };
  // cylinderFunction: c0 below c5, 2 c1 R + c2 below c6, 2 c3 R + c4 above;
  // RodFunction: c2 / (1 - c0 R).
  ExpectEachRefused({
      {"rod 0", shape("rod 0"), ratio("rod", "0")},
      {"rod -2", shape("rod -2"), ratio("rod", "-2")},
      {"rod 0.5", shape("rod 0.5"), ratio("rod", "0.5")},
      {"rod 2/3", shape("rod 0.6666666666666666"), ratio("rod", "0.6666666666666666")},
      {"cylinder -0", shape("cylinder -0"), ratio("cylinder", "-0")},
      {"cylinderFunction 0 from radius 0", shape("cylinderFunction 10 0 0 0 0 -1 1"),
       law("cylinderFunction", "0", "cylinderFunction 10 0 0 0 0 -1 1")},
      {"cylinderFunction negative above every radius", shape("cylinderFunction 10 0 1 0 -3 -2 -1"),
       law("cylinderFunction", "-3", "cylinderFunction 10 0 1 0 -3 -2 -1")},
      {"cylinderFunction of first coefficient 0", shape("cylinderFunction 0 0 0 0 0 1 1"),
       "Invalid aspect-ratio law for precipitate: Al3Sc (precipitate line: the first coefficient of cylinderFunction, "
       "the aspect ratio of the first nuclei, is 0; it must be > 0) (Line 3: 'cylinderFunction 0 0 0 0 0 1 1')"},
      {"RodFunction 0", shape("RodFunction 1e7 0"), law("RodFunction", "0", "RodFunction 1e7 0")},
      {"RodFunction negative", shape("RodFunction -1e7 -4"), law("RodFunction", "-4", "RodFunction -1e7 -4")},
      {"RodFunction 0.5", shape("RodFunction 1e7 0.5"), law("RodFunction", "0.5", "RodFunction 1e7 0.5")},
      {"nodeProperty precipitate",
       e2e::alscData(profile, "nodeProperty 2 2 " + e2e::replaced(phaseStart, "sphere", "rod 0") + phasePairs + "\n",
                     fourNodes),
       "Invalid aspect ratio for precipitate: Al3Sc (precipitate line: the aspect ratio of a rod must be > 2/3) "
       "(Line 14: '0')"},
      // Positive, but a disc so thin that 2 pi / 1e-310 overflows.
      {"cylinder 1e-310", shape("cylinder 1e-310"),
       "Volume fraction of Al3Sc is not finite (-nan) while it holds no class: its shape, cylinder with the aspect "
       "ratio 1e-310, gives no finite volume; check the shape and aspect ratio of its precipitate line"},
  });
}

// A surface energy of 0 is read: the phase then meets no barrier to
// nucleation, and kT over its barrier, by which the time step follows a
// phase without classes through a ramp, is infinite at both ends of every
// step. A cooling through its solvus runs to its end in as many steps as
// the ramp asks, none forced through at the smallest step.
TEST(ZeroValues, ASurfaceEnergyOfZeroCoolsToTheEndInAFewHundredSteps) {
  ScopedTempDir dir;
  testsupport::ProcessResult const result =
      e2e::runData(e2e::replaced(e2e::alscData("0 920 300 600", ""), "1.7268e-29 0.12 ", "1.7268e-29 0 "));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  EXPECT_EQ(e2e::firstNonFiniteInFolder("."), "");
  std::vector<std::vector<double>> const rows = e2e::numericRows("resultsThermo_0.dat", 3);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()[0], 300.0);
  // A row per step. Growing by a tenth each (increaseDT) from the first,
  // some 200 steps cover the 300 s; a step refused on an infinite measure
  // would force a million through at smallestTimeStep.
  EXPECT_LT(rows.size(), 1000u);
  EXPECT_EQ(e2e::countLines(testsupport::readLines("log.log"), "WARNING: Time step < lowerLimite"), 0u);
}

}  // namespace
