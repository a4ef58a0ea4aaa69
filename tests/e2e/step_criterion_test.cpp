// The criterion that judges the time steps, through the binary: the echo
// of the criterion line names the one the run uses, and timeStepManagement 1,
// which judges the steps by the critical radii, says so when the data file
// asks for the solid-solution contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::readLines;
using testsupport::ScopedTempDir;
using testsupport::Streams;

// Al-0.2 wt% Sc at 623 K from 10 s (mode 1 needs a first time above 0);
// the extra lines start at line 10.
std::string Data(std::string const& extra) { return e2e::alscData("10 623 1e3 623", extra); }

std::string const radiiWarning =
    "WARNING: timeStepManagement 1 judges the steps by the critical radii, so the run uses criterion Rstar, not ";

// What a run left: its streams, log and thermodynamic rows.
struct Outcome {
  testsupport::ProcessResult result;
  std::vector<std::string> log;
  std::vector<std::vector<double>> rows;
};

Outcome RunWith(std::string const& extra) {
  ScopedTempDir dir;
  Outcome run{e2e::runData(Data(extra), Streams::Apart), {}, {}};
  run.log = readLines("log.log");
  run.rows = e2e::numericRows("resultsThermo_0.dat", 3);
  return run;
}

std::size_t Count(std::vector<std::string> const& lines, std::string const& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::size_t CountStarting(std::vector<std::string> const& lines, std::string const& head) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&head](std::string const& line) { return line.rfind(head, 0) == 0; }));
}

TEST(StepCriterion, TheEchoNamesTheCriterionTheRunUses) {
  struct Case {
    char const* name;
    std::string extra;
    char const* echo;     // console line of the criterion; empty: none
    char const* warning;  // end of the warning: the word and its line; empty: no warning
  };
  Case const cases[] = {
      {"mode 1, solContent", "timeStepManagement 1\ncriterion solContent\n", "criterion is:Rstar", "solContent (Line 11)"},
      {"mode 1, solcontent before the mode", "criterion solcontent\ntimeStepManagement 1\n", "criterion is:Rstar",
       "solcontent (Line 10)"},
      // The mode as its reader takes it, with an extra argument it ignores.
      {"mode 1 written 1e0", "timeStepManagement 1e0 x\ncriterion solContent\n", "criterion is:Rstar",
       "solContent (Line 11)"},
      {"mode 1, solContent, notVerbose", "notVerbose\ntimeStepManagement 1\ncriterion solContent\n",
       "criterion is:Rstar", "solContent (Line 12)"},
      {"mode 1, Rstar", "timeStepManagement 1\ncriterion Rstar\n", "criterion is:Rstar", ""},
      {"mode 1, rstar", "timeStepManagement 1\ncriterion rstar\n", "criterion is:rstar", ""},
      {"mode 1, no criterion line", "timeStepManagement 1\n", "", ""},
      {"mode 3, solContent", "timeStepManagement 3\ncriterion solContent\n", "criterion is:solContent", ""},
      {"default mode, solcontent", "criterion solcontent\n", "criterion is:solcontent", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome const run = RunWith(c.extra);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
    std::vector<std::string> const output = e2e::splitLines(run.result.standardOutput);
    EXPECT_EQ(CountStarting(output, "criterion is:"), *c.echo == '\0' ? 0u : 1u) << run.result.standardOutput;
    if (*c.echo != '\0') {
      EXPECT_EQ(Count(output, c.echo), 1u) << run.result.standardOutput;
    }
    std::string const warning = radiiWarning + c.warning;
    std::size_t const warned = *c.warning == '\0' ? 0u : 1u;
    std::vector<std::string> const errors = e2e::splitLines(run.result.standardError);
    EXPECT_EQ(CountStarting(errors, radiiWarning), warned) << run.result.standardError;
    EXPECT_EQ(Count(errors, warning), warned) << run.result.standardError;
    EXPECT_EQ(CountStarting(run.log, radiiWarning), warned);
    EXPECT_EQ(Count(run.log, warning), warned);
  }
}

TEST(StepCriterion, ModeOneRunsWithSolContentAsWithRstar) {
  Outcome const radii = RunWith("timeStepManagement 1\ncriterion Rstar\n");
  Outcome const contents = RunWith("timeStepManagement 1\ncriterion solContent\n");
  ASSERT_EQ(radii.result.exitStatus, 0) << radii.result.standardError;
  ASSERT_EQ(contents.result.exitStatus, 0) << contents.result.standardError;
  ASSERT_GT(radii.rows.size(), 10u);
  // The same steps, row for row, and the same console; the log differs by
  // the warning alone.
  EXPECT_EQ(contents.rows, radii.rows);
  EXPECT_EQ(contents.result.standardOutput, radii.result.standardOutput);
  std::vector<std::string> log = contents.log;
  log.erase(std::remove(log.begin(), log.end(), radiiWarning + "solContent (Line 11)"), log.end());
  EXPECT_EQ(log, radii.log);

  // Under mode 3 the two criteria take other steps on this alloy: the
  // comparison above can tell them apart.
  Outcome const radii3 = RunWith("criterion Rstar\n");
  Outcome const contents3 = RunWith("criterion solContent\n");
  ASSERT_EQ(radii3.result.exitStatus, 0);
  ASSERT_EQ(contents3.result.exitStatus, 0);
  EXPECT_NE(contents3.rows, radii3.rows);
}

}  // namespace
