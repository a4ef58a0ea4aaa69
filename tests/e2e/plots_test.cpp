// gnuplot plots of a whole run on a machine without a screen: the live plots
// are left out after one warning, the final plot is still written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::readLines;
using testsupport::ScopedTempDir;

// Sets an environment variable for the test's lifetime (unset: nullptr).
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

const std::string warning =
    "WARNING: Live plots (plot_thermo, plot_distrib) need a screen: DISPLAY is not set, so they "
    "are not drawn. Computation continues.";

std::string PlotData() {
  return e2e::alscData("0 623 100 623", "plot_thermo 0 1 all\nplot_distrib 0 1 all\nplot_final 0 all\n");
}

void ExpectOneWarningAndACompleteRun(testsupport::ProcessResult const& result) {
  EXPECT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  std::vector<std::string> const console = e2e::splitLines(result.console);
  EXPECT_EQ(e2e::countLines(console, "WARNING: Live plots"), 1u) << result.console;
  EXPECT_EQ(e2e::countLines(console, warning), 1u);
  EXPECT_EQ(e2e::countLines(readLines("log.log"), warning), 1u);
  EXPECT_EQ(e2e::countLines(readLines("log.log"), "WARNING: Live plots"), 1u);
  // gnuplot's own complaints about the screen terminal would start so.
  EXPECT_EQ(result.console.find("gnuplot>"), std::string::npos) << result.console;
  EXPECT_FALSE(fileExists("results.eps"));
}

TEST(Plots, WithoutADisplayTheLivePlotsAreLeftOutWithOneWarning) {
  if (access("/opt/local/bin/gnuplot", X_OK) == 0)
    GTEST_SKIP() << "/opt/local/bin/gnuplot takes precedence over a stand-in";
  ScopedTempDir dir;
  // A stand-in that records every command stream it is sent.
  std::filesystem::create_directory("bin");
  testsupport::writeFile("bin/gnuplot", "#!/bin/sh\ncat >> \"$(dirname \"$0\")/../record.txt\"\n");
  std::filesystem::permissions("bin/gnuplot", std::filesystem::perms::owner_all);
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv path("PATH", (dir.path() + "/bin:/usr/bin:/bin").c_str());

  testsupport::ProcessResult const result = e2e::runData(PlotData());
  ExpectOneWarningAndACompleteRun(result);
  // Only the final plot reached the plotting program.
  std::vector<std::string> const record = readLines("record.txt");
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(e2e::countLines(record, "set terminal"), e2e::countLines(record, "set terminal postscript"));
  EXPECT_EQ(e2e::countLines(record, "set multiplot"), 0u);
}

TEST(Plots, RealGnuplotWithoutADisplayWritesOnlyTheFinalPlot) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  ScopedTempDir dir;
  ScopedEnv display("DISPLAY", nullptr);

  testsupport::ProcessResult const result = e2e::runData(PlotData());
  ExpectOneWarningAndACompleteRun(result);
  // The six panels, one page each.
  std::string const plot = readFile("Results.eps");
  EXPECT_EQ(plot.rfind("%!PS-Adobe", 0), 0u);
  EXPECT_EQ(e2e::countLines(e2e::splitLines(plot), "%%Page: "), 6u);
  EXPECT_NE(result.console.find("Result files: resultsThermo_0.dat, distributionAl3Sc_0.dat, Results.eps\n"),
            std::string::npos)
      << result.console;
}

// The closing list of result files names Results.eps when the plotting
// program has written it, and only then.
TEST(Plots, TheClosingListNamesTheFinalPlotOnlyWhenItWasWritten) {
  if (access("/opt/local/bin/gnuplot", X_OK) == 0)
    GTEST_SKIP() << "/opt/local/bin/gnuplot takes precedence over a stand-in";
  struct Case {
    std::string name;
    std::string standIn;  // the plotting program on the PATH, "" for none
    std::string list;
  };
  std::string const dataFiles = "Result files: resultsThermo_0.dat, distributionAl3Sc_0.dat";
  std::vector<Case> const cases = {
      {"no plotting program", "", dataFiles},
      {"a program that writes the plot", "#!/bin/sh\nexec /bin/cat > Results.eps\n", dataFiles + ", Results.eps"},
      {"a program that fails", "#!/bin/sh\n/bin/cat > /dev/null\nexit 1\n", dataFiles},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::filesystem::create_directory("bin");
    if (!c.standIn.empty()) {
      testsupport::writeFile("bin/gnuplot", c.standIn);
      std::filesystem::permissions("bin/gnuplot", std::filesystem::perms::owner_all);
    }
    // Nothing but the stand-in: a gnuplot installed on the machine stays out.
    ScopedEnv path("PATH", (dir.path() + "/bin").c_str());
    testsupport::ProcessResult const result =
        e2e::runData(e2e::alscData("0 623 100 623", "plot_final 0 all\n"));
    EXPECT_EQ(result.exitStatus, 0) << result.console;
    std::vector<std::string> const console = e2e::splitLines(result.console);
    ASSERT_GE(console.size(), 2u);
    EXPECT_EQ(console[console.size() - 2], c.list);
  }
}

}  // namespace
