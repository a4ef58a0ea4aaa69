// Hardening-curves file: its name, the header and current-state line of each
// model family, the table lines of the uncoupled integration, and the
// refusals of a table that does not fit the model.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "mechanical/mechanical_test_access.h"
#include "output/output.h"
#include "support/test_support.h"

namespace {

using Access = MechanicalTestAccess;
using testsupport::readFile;
using testsupport::ScopedTempDir;

// Hardening model `model` with the strain loading curve.dat and a value in
// every getter's member.
Mechanical Model(int model) {
  // The hardening file is named from this loading base and the node, so node 3 writes
  // curve_node3.dat in the working folder.
  testsupport::writeFile("curve.dat", "time eps\n0 0\n10 0.01\n");
  Mechanical m;
  m.SetActivedHardening(true);
  m.SetHardeningModel(model);
  m.loadStrainLoading("curve", ".dat");
  // The values of the header tests below (0.0123457, 123.457, 20, -3 and the dislocation terms)
  // come from this state.
  Access::SetHardeningState(m);
  // A flow stress of 2.5e8 Pa appears as 250 in the yield[MPa] column.
  Access::sigmaFlowMicro(m) = 2.5e8;
  return m;
}

TEST(HardeningCurves, SetUpWritesTheHeaderAndTheCurrentStateOfEachFamily) {
  ScopedTempDir dir;
  struct Family {
    int model;
    std::string content;
  };
  // Each family writes its own header and a current-state line of six significant digits; the
  // model 12 header names more columns than its state line fills.
  std::vector<Family> const families = {
      {4,
       "time[s] eps[] sig[MPa] yield[MPa] R[MPa] X[MPa] \n"
       "3600 0.0123457 123.457 250 20 -3 \n"},
      {12,
       "time[s] eps[] sig[MPa] epsP[] epsPcum[] dislo[m^-2] disloPPT[m^-2] nG[] X_G[MPa] nPPT[] "
       "Xppt[MPa] R[MPa] 'fv_bp[0]' 'meanL_bp[0]' 'distanceBetweenPPT[0]'\n"
       "3600 0.0123457 123.457 0.001 0.002 1e+14 2e+13 1.5 4.5 7 6 20 \n"},
      {16,
       "time[s] eps[] sig[MPa] epsP[] epsPcum[] dislo[m^-2] nG[] X_G[MPa] R[MPa] 'fv_bp[0]'\n"
       "3600 0.0123457 123.457 0.001 0.002 1e+14 1.5 4.5  20 \n"},
  };
  Output output;
  output.SetOutputPrecision(15);  // does not apply to this file
  for (Family const& family : families) {
    SCOPED_TRACE("model " + std::to_string(family.model));
    Mechanical const m = Model(family.model);
    // A true first argument starts the file: it writes the header, then the state at the given
    // time.
    output.HardeningResults(true, false, 3600.0, m, 3, {});
    EXPECT_EQ(readFile("curve_node3.dat"), family.content);
  }
  // A later call appends one current-state line.
  Mechanical const m = Model(4);
  output.HardeningResults(true, false, 0.0, m, 0, {});
  // A later call with a false first argument adds only the line for time 10; the header is not
  // written again.
  output.HardeningResults(false, false, 10.0, m, 0, {});
  EXPECT_EQ(readFile("curve_node0.dat"),
            "time[s] eps[] sig[MPa] yield[MPa] R[MPa] X[MPa] \n"
            "0 0.0123457 123.457 250 20 -3 \n"
            "10 0.0123457 123.457 250 20 -3 \n");
}

TEST(HardeningCurves, TheUncoupledTableReplacesTheSetUpLine) {
  ScopedTempDir dir;
  Mechanical const m = Model(1);
  Output output;
  output.HardeningResults(true, false, 0.0, m, 0, {});
  std::vector<std::vector<double>> const rows = {{0.0, 0.0, 0.0, 2.5e8, 0.0, 0.0},
                                                 {10.0, 0.01, 2.5e8, 2.5e8, 1.5e-5, 0.0}};
  // Starting the file for the uncoupled table truncates it: the state line written by the call
  // above is gone, and only the header stays.
  output.HardeningResults(true, true, 20.0, m, 0, {});
  EXPECT_EQ(readFile("curve_node0.dat"), "time[s] eps[] sig[MPa] yield[MPa] R[MPa] X[MPa] \n");
  // The table time comes from each row, not from the time argument 20. The stress columns are
  // divided by 1e6, so 2.5e8 becomes 250 and 1.5e-5 becomes 1.5e-11.
  output.HardeningResults(false, true, 20.0, m, 0, rows);
  EXPECT_EQ(readFile("curve_node0.dat"),
            "time[s] eps[] sig[MPa] yield[MPa] R[MPa] X[MPa] \n"
            "0 0 0 250 0 0 \n"
            "10 0.01 250 250 1.5e-11 0 \n");

  // Models 9 to 15 convert columns 3, 9, 11 and 12; model 16 columns 3, 8, 9.
  Mechanical const dislocation = Model(13);
  // A model 13 row holds 15 values, the same count the refusals demand of model 12.
  std::vector<double> row(15, 2e6);
  output.HardeningResults(true, true, 0.0, dislocation, 1, {});
  output.HardeningResults(false, true, 0.0, dislocation, 1, {row});
  // Skipping past the first newline drops the header, so only the converted row is compared.
  EXPECT_EQ(readFile("curve_node1.dat").substr(readFile("curve_node1.dat").find('\n') + 1),
            "2e+06 2e+06 2 2e+06 2e+06 2e+06 2e+06 2e+06 2 2e+06 2 2 2e+06 2e+06 2e+06 \n");
  Mechanical const reversible = Model(16);
  // A model 16 row holds 10 values.
  row.assign(10, 2e6);
  output.HardeningResults(true, true, 0.0, reversible, 2, {});
  output.HardeningResults(false, true, 0.0, reversible, 2, {row});
  EXPECT_EQ(readFile("curve_node2.dat").substr(readFile("curve_node2.dat").find('\n') + 1),
            "2e+06 2e+06 2 2e+06 2e+06 2e+06 2e+06 2 2 2e+06 \n");
}

TEST(HardeningCurves, TablesThatDoNotFitTheModelAreRefused) {
  struct Refusal {
    std::string name;
    int model;
    std::vector<std::vector<double>> rows;
    std::string message;
  };
  // The empty table is refused before any row is looked at. Every later row must match the length
  // of row 0.
  std::vector<Refusal> const refusals = {
      {"empty table", 4, {}, "In 'Output.HardeningResults': 'nbOfTimesResults' must be >0"},
      {"empty row", 4, {{}}, "In 'Output.HardeningResults': 'nbOfResults' must be >0"},
      {"model 4, 7 values", 4, {std::vector<double>(7, 1.0)},
       "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 6"},
      {"model 12, 6 values", 12, {std::vector<double>(6, 1.0)},
       "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 15"},
      {"model 16, 15 values", 16, {std::vector<double>(15, 1.0)},
       "In 'ouput.HardeningResults', for this 'hardeningModelChosen' the nb of results must be 10"},
      {"short second row", 4, {std::vector<double>(6, 1.0), std::vector<double>(3, 1.0)},
       "In 'Output.HardeningResults': row 1 holds 3 values instead of 6"},
      {"model 17", 17, {std::vector<double>(6, 1.0)},
       "This hardening model is not implemented in 'output.HardeningResults'"},
  };
  for (Refusal const& r : refusals) {
    SCOPED_TRACE(r.name);
    testsupport::ExpectFatal(
        [&] {
          Mechanical m = Model(4);
          // The model is changed after loading, so the table is checked against the new model.
          m.SetHardeningModel(r.model);
          Output output;
          output.HardeningResults(false, true, 0.0, m, 0, r.rows);
        },
        r.message);
  }
  testsupport::ExpectFatal(
      [] {
        Mechanical m = Model(4);
        m.SetHardeningModel(0);
        Output output;
        // The set-up path checks the model on its own and refuses model 0 with its own message.
        output.HardeningResults(true, false, 0.0, m, 0, {});
      },
      "hardening model not implemented in 'output.HardeningResults'");
}

TEST(HardeningCurves, AFileThatCannotBeOpenedOrWrittenEndsTheRun) {
  struct Case {
    char const* name;
    bool fullDisk;  // the file is a link to /dev/full, else a folder
    std::string message;
  };
  std::vector<Case> const cases = {
      {"a folder in its place", false,
       "Unable to open file:curve_node0.dat (" + std::string(std::strerror(EISDIR)) + ")"},
      {"a full disk", true, "Unable to write file:curve_node0.dat (" + std::string(std::strerror(ENOSPC)) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // GTEST_SKIP ends the whole test, so it is placed after the folder case has run.
    if (c.fullDisk && access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    testsupport::ExpectFatal(
        [&c] {
          if (c.fullDisk) {
            // Opening the link succeeds and the write then fails with ENOSPC. The folder made
            // below makes the open itself fail with EISDIR.
            symlink("/dev/full", "curve_node0.dat");
          } else {
            mkdir("curve_node0.dat", 0755);
          }
          Mechanical const m = Model(4);
          Output().HardeningResults(true, false, 0.0, m, 0, {});
        },
        c.message);
  }
}

}  // namespace
