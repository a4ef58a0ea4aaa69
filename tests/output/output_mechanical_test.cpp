// Mechanical results file: header lines, the number forms of the table and
// of the hardening columns, the hardening families under strong coupling,
// and the open and write failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "mechanical/mechanical_test_access.h"
#include "output_fixture.h"
#include "support/test_support.h"

using namespace testsupport;

using Access = MechanicalTestAccess;

namespace {

TEST(MechanicalResults, HeaderListsContributingElementsAndTheTableUsesMPa) {
  ScopedTempDir dir;
  std::vector<Element> const elements = outputfixture::ThreeEntries();  // Mg, Si, Al
  Mechanical mechanical;
  // A constant of exactly the machine epsilon leaves its element out,
  // -3e-16 lists it.
  Access::SSconstant(mechanical) = {2.220446049250313e-16, -3e-16, 5.0};
  // Each listed element shows its unit in brackets after its name, in element order.
  Access::SSunit(mechanical) = {"MPa_Wpct", "Pa_Xat", "MPa_Xat"};
  Access::sigmaDislo(mechanical) = 2.5e8;
  // Stresses are stored in Pa and written in MPa: 2.5e8 gives 250 and 3.125e8 gives 312.5.
  Access::sigmaFlowMicro(mechanical) = 3.125e8;
  Output output;
  // The file name is the thermo base, then "Mechanic_", then the node. With the default base
  // "resultsThermo" and node 2 this is resultsThermoMechanic_2.dat.
  output.TimeStepMechanicalResults(250.0, 0.5, 300.0, mechanical, elements, {}, 2);
  EXPECT_EQ(readFile("resultsThermoMechanic_2.dat"),
            "Initial yield='0'\n"
            "Elements SS contribution: Si [Pa_Xat] Al [MPa_Xat]  \n"
            "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] "
            "sigmaFlowMicro[MPa] \n"
            "250 0.5 300 250 0 0 0 312.5 \n");

  // The table follows outputPrecision; the header values keep six digits.
  Access::SSconstant(mechanical) = {0, 0, 0};
  Access::SSunit(mechanical) = {"", "", ""};
  // The initial yield is written as stored, 1.23457e+08, not converted to MPa like the table.
  Access::initialYield(mechanical) = 1.23456789e8;
  Output fresh;
  // At precision 2, 250 becomes 2.5e+02 and 312.5 becomes 3.1e+02, while 0.5 stays 0.5.
  fresh.SetOutputPrecision(2);
  fresh.TimeStepMechanicalResults(250.0, 0.5, 300.0, mechanical, elements, {}, 0);
  EXPECT_EQ(readLines("resultsThermoMechanic_0.dat"),
            (std::vector<std::string>{
                "Initial yield='1.23457e+08'", "Elements SS contribution: no SS contribution",
                "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] "
                "sigmaFlowMicro[MPa] ",
                "2.5e+02 0.5 3e+02 2.5e+02 0 0 0 3.1e+02 "}));
}

TEST(MechanicalResults, StrongCouplingAddsTheHardeningColumnsOfTheModelFamily) {
  struct {
    int model;
    char const* titles;
    char const* values;  // six significant digits whatever the table precision
  } const cases[] = {
      {3, "strain[] flowStress[MPa] isotropHard[MPa] kinematicHard[MPa]", "0.0123457 123.457 20 -3 "},
      {12, "epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] Xppt[MPa] R[MPa]",
       "0.001 0.002 1e+14 2e+13 1.5 4.5 7 6 20 "},
      {16, "epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa]", "0.001 0.002 1e+14 1.5 4.5 20 "},
  };
  std::string const columns =
      "t[s] dt[s] T[K] SigmaDislo[MPa] SigmaSS[MPa] SigmaGrain[MPa] SigmaPreciTOT[MPa] sigmaFlowMicro[MPa] ";
  for (auto const& c : cases) {
    SCOPED_TRACE(c.model);
    ScopedTempDir dir;
    Mechanical mechanical;
    mechanical.SetHardeningModel(c.model);
    mechanical.SetMechanicalHardeningCoupling(true);
    // Gives the hardening getters the values that the expected rows list after the eight base
    // columns.
    Access::SetHardeningState(mechanical);
    Output output;
    output.TimeStepMechanicalResults(1.0, 0.25, 300.0, mechanical, {}, {}, 0);
    std::vector<std::string> const lines = readLines("resultsThermoMechanic_0.dat");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], columns + c.titles);
    // No stress was set, so the five stress columns are 0 ahead of the hardening values.
    EXPECT_EQ(lines[3], std::string("1 0.25 300 0 0 0 0 0 ") + c.values);
  }

  // Semi coupling writes no hardening column.
  ScopedTempDir dir;
  Mechanical semi;
  semi.SetMechanicalSemiHardeningCoupling(true);
  Output output;
  output.TimeStepMechanicalResults(1.0, 0.25, 300.0, semi, {}, {}, 0);
  // Without strong coupling the header stops at sigmaFlowMicro, as in the first test.
  EXPECT_EQ(readLines("resultsThermoMechanic_0.dat")[2], columns);

  ExpectFatal(
      []() {
        Mechanical unknown;
        // Model 17 is refused only because strong coupling makes the writer look at the hardening
        // model.
        unknown.SetHardeningModel(17);
        unknown.SetMechanicalHardeningCoupling(true);
        Output output;
        output.TimeStepMechanicalResults(1.0, 0.25, 300.0, unknown, {}, {}, 0);
      },
      "hardening model not implemented in 'output.TimeStepMechanicalResults'");
}

TEST(MechanicalResults, AFileThatCannotBeOpenedOrWrittenEndsTheRun) {
  struct Case {
    char const* base;
    bool fullDisk;  // the file is a link to /dev/full
    std::string message;
  };
  std::vector<Case> const cases = {
      {"nodir/results", false,
       "Unable to open file:nodir/resultsMechanic_1.dat (" + std::string(std::strerror(ENOENT)) + ")"},
      {"results", true,
       "Unable to write file:resultsMechanic_1.dat (" + std::string(std::strerror(ENOSPC)) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.base);
    if (c.fullDisk && !outputfixture::HasFullDisk()) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    ExpectFatal(
        [&c] {
          // The link must exist before the writer opens the file, so that the open succeeds and
          // only the write fails.
          if (c.fullDisk) outputfixture::LinkToFullDisk("resultsMechanic_1.dat");
          Mechanical mechanical;
          Output output;
          // The base set here replaces "resultsThermo", so node 1 writes resultsMechanic_1.dat.
          output.DefineThermoOutputs({"savethermodynamics", c.base, "10"});
          output.TimeStepMechanicalResults(0.0, 0.0, 300.0, mechanical, {}, {}, 1);
        },
        c.message);
  }
}

}  // namespace
