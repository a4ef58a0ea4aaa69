// gnuplot plots of a whole run on a machine without a screen: the live plots
// are left out after one warning, the final plot is still written. And the
// plot commands of the READMEs, which pick their columns by name through
// tools/plot-png: they draw the example they name and refuse other results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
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

bool GnuplotInstalled() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

std::string const plotPng = std::string(KALINOR_SOURCE_DIR) + "/tools/plot-png";

bool IsPng(std::string const& name) { return readFile(name).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// Nothing but the files the test wrote: no half-drawn picture left behind.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Plots, PlotPngWritesThePictureOnlyWhenGnuplotFoundEveryNamedColumn) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed";
  struct Case {
    std::string name;
    std::string plot;
    bool drawn;
    std::string message;  // in the output when not drawn
  };
  std::string const good = R"("t.dat" skip 2 using "t[s]":"fv_Al3Sc" with lines)";
  std::vector<Case> const cases = {
      {"every column found", "plot " + good + R"(, "" skip 2 using "t[s]":(column("rmean_Al3Sc[m]")*1e9) axes x1y2)",
       true, ""},
      // gnuplot only notes that it widened the range of a flat curve.
      {"a flat curve", R"(plot "t.dat" skip 2 using "t[s]":"T[K]")", true, ""},
      {"the only curve's column missing", R"(plot "t.dat" skip 2 using "t[s]":"fv_BetaDP")", false,
       R"(no column with header "fv_BetaDP")"},
      // gnuplot alone draws the first curve, warns and exits with 0 here.
      {"a second curve's column missing on the same axis",
       "plot " + good + R"(, "" skip 2 using "t[s]":"N_BetaDP")", false, R"(no column with header "N_BetaDP")"},
      {"the column of an expression missing",
       "plot " + good + R"(, "" skip 2 using "t[s]":(column("rmean_BetaDP[m]")*1e9))", false,
       R"(no column with header "rmean_BetaDP[m]")"},
      {"a missing file", R"(plot "none.dat" skip 2 using "t[s]":"fv_Al3Sc")", false,
       R"(Cannot find or open file "none.dat")"},
      {"a gnuplot error", "plot " + good + " with nonsense", false, "plot-png: out.png not written"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    testsupport::writeFile("t.dat",
                           "Elements: Sc Al\n(volume=1m3)Precipitates: Al3Sc\n"
                           "t[s] dt[s] T[K] X_Sc X_Al rmean_Al3Sc[m] r*_Al3Sc[m] fv_Al3Sc N_Al3Sc Nclass_Al3Sc \n"
                           "1 1 623 0.0012 0.9988 1e-9 1e-9 0.001 1e22 5 \n"
                           "10 9 623 0.0010 0.9990 2e-9 2e-9 0.003 2e22 8 \n");
    testsupport::writeFile("out.png", "an earlier picture");
    testsupport::ProcessResult const result = testsupport::runProgram(plotPng, {"out.png", c.plot});
    if (c.drawn) {
      EXPECT_EQ(result.exitStatus, 0) << result.console;
      EXPECT_TRUE(IsPng("out.png"));
    } else {
      EXPECT_EQ(result.exitStatus, 1) << result.console;
      EXPECT_NE(result.console.find(c.message), std::string::npos) << result.console;
      EXPECT_NE(result.console.find("plot-png: out.png not written\n"), std::string::npos) << result.console;
      EXPECT_EQ(readFile("out.png"), "an earlier picture");
    }
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.png", "t.dat"}));
  }
}

// The lines of the command blocks in a README, block by block: fenced
// blocks of the given language in the part from the heading from to the
// next heading of its level ("" for the whole file), or, with language "",
// the blocks indented by at least four spaces.
std::vector<std::string> ReadmeBlocks(std::string const& file, std::string const& language,
                                      std::string const& from = "") {
  std::vector<std::string> const lines = readLines(std::string(KALINOR_SOURCE_DIR) + "/" + file);
  std::vector<std::string> blocks;
  bool inside = from.empty();
  std::string const level = from.substr(0, from.find(' ') + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!from.empty() && lines[i].rfind("#", 0) == 0) {
      if (lines[i] == from) {
        inside = true;
        continue;
      }
      if (inside && lines[i].rfind(level, 0) == 0) break;
    }
    if (!inside) continue;
    std::string block;
    if (!language.empty() && lines[i] == "```" + language) {
      while (++i < lines.size() && lines[i] != "```") block += lines[i] + "\n";
    } else if (language.empty() && lines[i].rfind("    ", 0) == 0 && (i == 0 || lines[i - 1].empty())) {
      std::size_t const indent = lines[i].find_first_not_of(' ');
      for (; i < lines.size() && lines[i].rfind("    ", 0) == 0; ++i) block += lines[i].substr(indent) + "\n";
    }
    if (!block.empty()) blocks.push_back(block);
  }
  return blocks;
}

// A copy of the repository as the READMEs see it, with the program
// installed: the examples and tools of the sources, and kalinor on the PATH
// (in bin, which the caller puts there), the only way the READMEs call it.
void LayOutRepository(std::string const& root) {
  namespace fs = std::filesystem;
  fs::create_directory_symlink(std::string(KALINOR_SOURCE_DIR) + "/examples", root + "/examples");
  fs::create_directory_symlink(std::string(KALINOR_SOURCE_DIR) + "/tools", root + "/tools");
  fs::create_directories(root + "/bin");
  fs::create_symlink(KALINOR_BINARY, root + "/bin/kalinor");
}

testsupport::ProcessResult RunBlocks(std::vector<std::string> const& blocks) {
  std::string script;
  for (std::string const& block : blocks) script += block + "status=$?; [ $status = 0 ] || exit $status\n";
  testsupport::writeFile("blocks.sh", script);
  return testsupport::runProgram("/bin/bash", {"blocks.sh"});
}

// The plot commands of both READMEs, pasted in order from the repository
// root after the set-up's run of the Al-Sc example, draw every picture
// they name from the example they name; the same thermodynamic plot on the
// results of another alloy is refused, and so is the Python loader, which
// reads the example's results whether saved as a file or pasted, and whose
// columns function refuses them as README.md quotes it.
TEST(Plots, TheReadmePlotCommandsDrawTheirExampleAndRefuseAnother) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed";
  ScopedTempDir dir;
  LayOutRepository(dir.path());
  char const* const oldPath = std::getenv("PATH");
  ScopedEnv path("PATH", (dir.path() + "/bin:" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str());

  // The set-up's last command: the example, in a subshell.
  std::vector<std::string> const setUp = ReadmeBlocks("README.md", "sh");
  ASSERT_FALSE(setUp.empty());
  std::smatch run;
  ASSERT_TRUE(std::regex_search(setUp[0], run, std::regex(R"(\(mkdir -p example-run[^)]*\))"))) << setUp[0];
  std::vector<std::string> const plots = ReadmeBlocks("README.md", "sh", "## Plots");
  ASSERT_EQ(plots.size(), 2u);
  std::vector<std::string> readme{run.str() + "\n"};
  readme.insert(readme.end(), plots.begin(), plots.end());
  testsupport::ProcessResult result = RunBlocks(readme);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (char const* picture : {"example-run/thermo.png", "example-run/distribution.png",
                              "example-run/AlSc_strength/strength.png", "example-run/AlSc_tensile/tensile.png"})
    EXPECT_TRUE(IsPng(picture)) << picture;
  // lastDistribution.dat: a header, then one line per class of the last block.
  std::vector<std::string> const last = readLines("example-run/lastDistribution.dat");
  std::vector<std::string> const distribution = readLines("example-run/distributionAl3Sc_0.dat");
  ASSERT_GE(distribution.size(), 6u);
  EXPECT_EQ(last.size(), e2e::tokens(distribution[distribution.size() - 3]).size());

  std::vector<std::string> const examples = ReadmeBlocks("examples/README.md", "");
  ASSERT_GE(examples.size(), 6u);
  result = RunBlocks(examples);
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  for (char const* picture : {"example-run/AlSc_weld_gradient/profile.png", "example-run/AlSc_tensile/tensile.png",
                              "example-run/AlMgSi_age_forming/ageForming.png"})
    EXPECT_TRUE(IsPng(picture)) << picture;
  // profile.dat: the column names, then the five nodes.
  std::vector<std::string> const profile = readLines("example-run/AlSc_weld_gradient/profile.dat");
  ASSERT_EQ(profile.size(), 6u);
  EXPECT_EQ(profile[0].rfind("x[mm] t[s] dt[s] T[K] X_Sc X_Al rmean_Al3Sc[m]", 0), 0u) << profile[0];
  EXPECT_EQ(profile[5].rfind("40 ", 0), 0u) << profile[5];

  // The results of the Al-Mg-Si example where the Al-Sc plot looks for its own.
  std::filesystem::copy_file("example-run/AlMgSi_age_forming/resultsThermo_0.dat", "example-run/resultsThermo_0.dat",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove("example-run/thermo.png");
  result = RunBlocks({plots[0]});
  EXPECT_NE(result.exitStatus, 0) << result.console;
  EXPECT_NE(result.console.find(R"(no column with header "fv_Al3Sc")"), std::string::npos) << result.console;
  EXPECT_NE(result.console.find("plot-png: thermo.png not written"), std::string::npos) << result.console;
  EXPECT_FALSE(fileExists("example-run/thermo.png"));

  // The loader in Python, where numpy is to be had (Debian's python3-numpy
  // is in /usr/bin/python3, which a python3 of its own on the PATH may hide).
  std::string python;
  for (std::string const candidate : {"python3", "/usr/bin/python3"}) {
    if (std::system((candidate + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "no python3 with numpy";
  std::vector<std::string> const loader = ReadmeBlocks("README.md", "python");
  ASSERT_EQ(loader.size(), 1u);
  testsupport::writeFile("loader.py", loader[0]);
  result = testsupport::runProgram("/bin/sh", {"-c", python + " loader.py"});
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(result.console.find("LookupError: example-run/resultsThermo_0.dat has no column fv_Al3Sc, rmean_Al3Sc[m]; "
                                "its columns: t[s] dt[s] T[K] X_Mg X_Si X_Al rmean_BetaDP[m]"),
            std::string::npos)
      << result.console;
  // Back with the Al-Sc results, the last row's time, volume fraction and mean radius.
  ASSERT_EQ(RunBlocks({run.str() + "\n"}).exitStatus, 0);
  result = testsupport::runProgram("/bin/sh", {"-c", python + " loader.py"});
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  std::vector<std::vector<double>> const rows = e2e::numericRows("example-run/resultsThermo_0.dat", 3);
  std::vector<std::string> const printed = e2e::tokens(result.console);
  ASSERT_EQ(printed.size(), 3u) << result.console;
  EXPECT_EQ(std::stod(printed[0]), rows.back()[0]);
  EXPECT_EQ(std::stod(printed[1]), rows.back()[7]);
  EXPECT_EQ(std::stod(printed[2]), rows.back()[5]);

  // Pasted into an interactive python3, line by line, the loader prints the
  // same: there a compound statement ends only at a blank line, and a line
  // that follows it directly is a syntax error that python3 reports and
  // then goes on from, with its status still 0.
  std::string const saved = result.console;
  result = testsupport::runProgram("/bin/sh", {"-c", python + " -q -i < loader.py"}, testsupport::Streams::Apart);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError.find("Error"), std::string::npos) << result.standardError;
  EXPECT_EQ(result.standardOutput, saved) << result.standardError;

  // The call that README.md shows refused, on the Al-Mg-Si results that
  // examples/README.md left in the example's own folder, raises the error
  // that README.md quotes after it.
  std::string const readmeText = readFile(std::string(KALINOR_SOURCE_DIR) + "/README.md");
  std::smatch quoted;
  std::regex const refusedCall(
      R"(\(`(columns\("example-run/AlMgSi_age_forming/[^`]+\))`[^\n]*?`(LookupError: [^`]+) \.\.\.`\))");
  ASSERT_TRUE(std::regex_search(readmeText, quoted, refusedCall))
      << "README.md shows no refused call of columns on the Al-Mg-Si example";
  testsupport::writeFile("refused.py", loader[0] + quoted[1].str() + "\n");
  result = testsupport::runProgram("/bin/sh", {"-c", python + " refused.py"}, testsupport::Streams::Apart);
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, saved);
  EXPECT_NE(result.standardError.find("\n" + quoted[2].str()), std::string::npos) << result.standardError;
}

}  // namespace
