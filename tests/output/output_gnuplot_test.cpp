// gnuplot plots: the command streams, recorded by a stand-in plotting
// stand-in program found on the PATH; a missing or failing program; and
// a real final plot when gnuplot is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "output_fixture.h"
#include "support/test_support.h"

using namespace testsupport;
using outputfixture::Format;
using outputfixture::Phase;
using outputfixture::Profile;
using outputfixture::SetCriticalRadius;
using outputfixture::ThreeEntries;

namespace {

const char* const gnuplotWarning = "WARNING: Unable to open gnuplot. Computation continues.";

// Waits, for at most 30 s, until every child process of this test has ended
// (is gone or waits to be reaped), then a little longer for the kernel to
// close its end of the pipe. Without /proc it falls back to a pause.
void WaitForChildrenToEnd() {
  const std::string children = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  if (std::ifstream(children)) {
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream list(children);
      bool running = false;
      for (int pid = 0; list >> pid;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z') running = true;
      }
      if (!running) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A fresh working directory with a stand-in plotting program given by its
// shell body, found as the only gnuplot on the PATH for the test's lifetime.
class PlotTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The fixed install path is looked up before the PATH, so a machine that
    // has it cannot run these tests against a stand-in.
    if (access("/opt/local/bin/gnuplot", X_OK) == 0)
      GTEST_SKIP() << "/opt/local/bin/gnuplot takes precedence over a stand-in";
    const char* path = std::getenv("PATH");
    savedPath = path != nullptr ? path : "";
    std::filesystem::create_directory(dir.path() + "/bin");
    setenv("PATH", (dir.path() + "/bin").c_str(), 1);
    // The live plots look for a screen; the stand-ins accept the screen
    // terminal, so a display name is all they need.
    const char* display = std::getenv("DISPLAY");
    hadDisplay = display != nullptr;
    savedDisplay = hadDisplay ? display : "";
    setenv("DISPLAY", ":0", 1);
  }
  void UsePlotter(const std::string& body) {
    const std::string program = dir.path() + "/bin/gnuplot";
    writeFile(program, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  // Appends everything it is sent to record.txt in the working folder.
  void UseRecorder() { UsePlotter("cat >> \"$(dirname \"$0\")/../record.txt\""); }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    if (hadDisplay) {
      setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  std::string savedPath;
  std::string savedDisplay;
  bool hadDisplay = false;

  std::vector<std::string> Record() const { return readLines(dir.path() + "/record.txt"); }

  void Call(Output& output, std::size_t index, double time, int step, std::size_t node,
            bool forced) {
    output.TimeStepOutput(mechanical, matrix, elements, precipitates, profile, index, time, 500.0,
                          1.0, step, node, forced);
  }

  ScopedTempDir dir;
  std::vector<Element> elements = ThreeEntries();
  std::vector<Precipitate> precipitates;
  Matrix matrix;
  Mechanical mechanical;
  Temperature profile = Profile();  // 0, 100, 200 s
};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> const& parts) {
  std::vector<std::string> all;
  for (auto const& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string BarLine(double radius, double number, double previousRadius) {
  char text[128];
  std::snprintf(text, sizeof text, "%.20E %.20E", radius,
                number / std::fabs(previousRadius - radius));
  return text;
}

}  // namespace

TEST_F(PlotTest, DistributionPlotStreamAndItsSchedule) {
  UseRecorder();
  precipitates = {Phase(elements, "alpha", {1e-9}, {1e20}),
                  Phase(elements, "it's", {1e-9, 2e-9, 3e-9}, {1e20, 2e20, 3e20}),
                  Phase(elements, "gamma", {}, {})};
  SetCriticalRadius(precipitates[1], elements, 2.5e-9);
  Output output;
  output.SetNodeToPlotDistrib("0");
  output.DefinePlotDistributionOutputs({"plot_distrib", "0", "2", "it's"}, precipitates);

  Call(output, 1, 0.0, 0, 0, true);      // drawn: step 0
  Call(output, 1, 50.0, 1, 0, true);     // forced, but step 1 is no multiple of 2
  Call(output, 1, 3600.0, 2, 1, false);  // another node
  Call(output, 2, 3600.0, 4, 0, false);  // drawn
  EXPECT_FALSE(output.GetFirstPlotDistribution());
  output.ClosePlotPipes();
  EXPECT_FALSE(output.HasPlotPipesOpen());

  // Class 0 is never drawn; 2e-9 < R* is sub-critical, 3e-9 super-critical.
  auto plot = [&](const std::string& time) {
    return std::vector<std::string>{
        "set multiplot layout 1,1",
        "set format x \"%g\"",
        "set title 'it''s - time(s)=" + time + "'",
        "plot '-' t \"Sub-critical\" w boxes ,'-' t \"Super-critical\" w boxes lt 3",
        "0 0 ",
        BarLine(2e-9, 2e20, 1e-9),
        "e",
        "0 0 ",
        BarLine(3e-9, 3e20, 2e-9),
        "e",
        "unset multiplot"};
  };
  EXPECT_EQ(Record(), Concat({{"set terminal x11 enhanced", "set xrange [0:]",
                               "set boxwidth 8.000000e-13"},
                              plot("0.0000"),
                              plot("3600.0000")}));
}

TEST_F(PlotTest, DistributionPlotOfASinglePhaseHasNoUnsetMultiplot) {
  UseRecorder();
  precipitates = {Phase(elements, "beta", {1e-9, 2e-9}, {1e20, 1e20})};
  Output output;
  output.SetNodeToPlotDistrib("0");
  output.DefinePlotDistributionOutputs({"plot_distrib", "0", "1", "all"}, precipitates);
  output.PlotDistribution(1.5, precipitates);
  output.ClosePlotPipes();
  // R* is 0 here, so the class of radius 2e-9 is super-critical.
  EXPECT_EQ(Record(), (std::vector<std::string>{
                          "set terminal x11 enhanced", "set xrange [0:]",
                          "set boxwidth 8.000000e-13", "set multiplot layout 1,1",
                          "set format x \"%g\"", "set title 'beta - time(s)=1.5000'",
                          "plot '-' t \"Sub-critical\" w boxes ,'-' t \"Super-critical\" w boxes lt 3",
                          "0 0 ", "e", "0 0 ", BarLine(2e-9, 1e20, 1e-9), "e"}));
}

namespace {

// The six-panel script for file F (already quoted) with the given series.
std::vector<std::string> SixPanels(const std::string& F, const std::string& radii,
                                   const std::string& numbers, const std::string& solutes,
                                   const std::string& fractions, const std::string& classes) {
  return {"set format y \"%g\"",
          "set xlabel \"Time (s)\"",
          "set ylabel \"Time Step (s)\"",
          "set logscale",
          "plot '" + F + "' u 1:2 t \"dt\" w l lw 2",
          "set ylabel \"Radius (m)\"",
          "set logscale",
          radii,
          "set ylabel \"Number density (#/m^3)\"",
          "set logscale",
          numbers,
          "set ylabel \"Solute content (at. frac.)\"",
          "set logscale",
          solutes,
          "set ylabel \"Precipitate volume fraction\"",
          "unset logscale y",
          fractions,
          "set ylabel \"Number of classes\"",
          "unset logscale y",
          classes};
}

std::string Series(const std::string& F, int column, const std::string& title) {
  return "'" + F + "' u 1:" + std::to_string(column) + " t '" + title + "' w l lw 2";
}

std::string RadiusSeries(const std::string& F, int column, const std::string& name) {
  return "'" + F + "' u 1:" + std::to_string(column) + " t '" + name + " (<R>)' w l lw 2,'" + F +
         "' u 1:" + std::to_string(column + 1) + " t '" + name + " (R*)'w l lw 1";
}

}  // namespace

TEST_F(PlotTest, ThermodynamicPlotStreamOfNodeTwo) {
  UseRecorder();
  precipitates = {Phase(elements, "beta", {}, {}), Phase(elements, "theta", {}, {})};
  Output output;
  output.DefineThermoOutputs({"savethermodynamics", "my'res", "10"});
  output.SetNodeToPlotThermo("2");
  output.DefinePlotThermoOutputs({"plot_thermo", "2", "5", "beta"}, precipitates);
  Call(output, 1, 0.0, 0, 2, true);
  Call(output, 1, 10.0, 5, 2, false);
  Call(output, 1, 10.0, 5, 0, false);
  output.ClosePlotPipes();

  // E = 3 without heavy outputs: solutes in 4, 5, 6; beta from column 7.
  const std::string F = "my''res_2.dat";
  const std::vector<std::string> script =
      Concat({{"set multiplot layout 2,3"},
              SixPanels(F, "plot " + RadiusSeries(F, 7, "beta"), "plot " + Series(F, 10, "beta"),
                        "plot " + Series(F, 4, "Mg") + "," + Series(F, 5, "Si") + "," +
                            Series(F, 6, "Al"),
                        "plot " + Series(F, 9, "beta"), "plot " + Series(F, 11, "beta")),
              {"unset multiplot"}});
  EXPECT_EQ(Record(), Concat({{"set terminal x11 enhanced", "set output 'results.eps'"}, script,
                              script}));
}

TEST_F(PlotTest, ThermodynamicPlotColumnsWithHeavyOutputs) {
  UseRecorder();
  precipitates = {Phase(elements, "beta", {}, {}), Phase(elements, "theta", {}, {})};
  Output output;
  output.SetHeavyOuputs(true);
  output.SetNodeToPlotThermo("0");
  output.DefinePlotThermoOutputs({"plot_thermo", "0", "1", "all"}, precipitates);
  output.PlotThermo(elements, precipitates, 0);
  output.ClosePlotPipes();
  // h = 2: solutes in 4, 6, 8; beta from column 10, theta from 15.
  const std::string F = "resultsThermo_0.dat";
  const std::vector<std::string> record = Record();
  ASSERT_EQ(record.size(), 24u);
  EXPECT_EQ(record[10], "plot " + RadiusSeries(F, 10, "beta") + "," + RadiusSeries(F, 15, "theta"));
  EXPECT_EQ(record[13], "plot " + Series(F, 13, "beta") + "," + Series(F, 18, "theta"));
  EXPECT_EQ(record[16],
            "plot " + Series(F, 4, "Mg") + "," + Series(F, 6, "Si") + "," + Series(F, 8, "Al"));
  EXPECT_EQ(record[19], "plot " + Series(F, 12, "beta") + "," + Series(F, 17, "theta"));
  EXPECT_EQ(record[22], "plot " + Series(F, 14, "beta") + "," + Series(F, 19, "theta"));
}

TEST_F(PlotTest, FinalPlotAtEveryDueCallWithEmptyPanels) {
  UseRecorder();
  precipitates = {Phase(elements, "beta", {}, {})};
  Output output;
  output.SetNodeToPlotFinal("0");
  output.DefinePlotFinalOutputs({"plot_final", "0", "nothing"}, precipitates);
  Call(output, 1, 0.0, 0, 0, true);      // not the end of the profile
  Call(output, 2, 200.0, 17, 0, false);  // last step ends on the last time
  Call(output, 2, 200.0, 17, 0, true);   // forced final output
  Call(output, 2, 200.0, 17, 1, true);   // another node
  // Each final plot closes its own pipe: nothing is left open.
  EXPECT_FALSE(output.HasPlotPipesOpen());

  const std::string F = "resultsThermo_0.dat";
  const std::vector<std::string> plot = Concat(
      {{"set terminal postscript enhanced color", "set output 'Results.eps'", "set size .75,.75"},
       SixPanels(F, "", "",
                 "plot " + Series(F, 4, "Mg") + "," + Series(F, 5, "Si") + "," + Series(F, 6, "Al"),
                 "", "")});
  EXPECT_EQ(Record(), Concat({plot, plot}));
}

TEST_F(PlotTest, MissingPlottingProgramWarnsAndTheRunGoesOn) {
  // No plotter written: the PATH holds an empty folder only.
  precipitates = {Phase(elements, "beta", {1e-9, 2e-9}, {1e20, 1e20})};
  Output output;
  output.SetNodeToPlotDistrib("0");
  output.DefinePlotDistributionOutputs({"plot_distrib", "0", "1", "all"}, precipitates);
  output.SetNodeToPlotThermo("0");
  output.DefinePlotThermoOutputs({"plot_thermo", "0", "1", "all"}, precipitates);
  output.SetNodeToPlotFinal("0");
  output.DefinePlotFinalOutputs({"plot_final", "0", "all"}, precipitates);

  Call(output, 1, 0.0, 0, 0, true);     // distribution and thermodynamic plots fail once
  Call(output, 1, 50.0, 1, 0, false);   // no retry for them
  Call(output, 2, 200.0, 2, 0, false);  // final plot fails
  Call(output, 2, 200.0, 2, 0, true);   // and is tried again
  EXPECT_EQ(readLines("log.log"), std::vector<std::string>(4, gnuplotWarning));
  EXPECT_FALSE(output.HasPlotPipesOpen());
  EXPECT_EQ(readLines("resultsThermo_0.dat").size(), 3u + 3u);
}

TEST_F(PlotTest, PlottingProgramThatEndsEarlyStopsOnlyItsPlot) {
  UsePlotter("exit 0");
  precipitates = {Phase(elements, "beta", {1e-9, 2e-9}, {1e20, 1e20})};
  Output output;
  output.SetNodeToPlotThermo("0");
  output.DefinePlotThermoOutputs({"plot_thermo", "0", "1", "all"}, precipitates);
  for (int step = 0; step < 4; ++step) {
    Call(output, 1, step, step, 0, false);
    // Lets the stand-in end, so that a later write meets a closed pipe; a
    // fixed pause can be too short on a loaded machine.
    WaitForChildrenToEnd();
  }
  // Reaching this point means the failed writes did not end the process.
  EXPECT_EQ(readLines("log.log"), std::vector<std::string>{gnuplotWarning});
  EXPECT_FALSE(output.HasPlotPipesOpen());
  EXPECT_EQ(readLines("resultsThermo_0.dat").size(), 3u + 1u);
}

TEST_F(PlotTest, LivePlotsWithoutAScreenWarnOnceAndTheFinalPlotIsStillDrawn) {
  // The stand-in records what it is sent and, like gnuplot-nox, refuses the
  // screen terminal that the -e probe asks for.
  struct Case {
    const char* display;  // nullptr: unset
    std::string reason;
  };
  const Case cases[] = {
      {nullptr, "DISPLAY is not set"},
      {"", "DISPLAY is not set"},
      {":0", dir.path() + "/bin/gnuplot has no x11 terminal"},
  };
  UsePlotter("[ \"$1\" = -e ] && exit 1\ncat >> \"$(dirname \"$0\")/../record.txt\"");
  precipitates = {Phase(elements, "beta", {1e-9, 2e-9}, {1e20, 1e20})};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove("record.txt");
    std::filesystem::remove("log.log");
    if (c.display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", c.display, 1);
    }
    const ProcessResult result = runInChild([&] {
      Output output;
      output.SetNodeToPlotDistrib("0");
      output.DefinePlotDistributionOutputs({"plot_distrib", "0", "1", "all"}, precipitates);
      output.SetNodeToPlotThermo("0");
      output.DefinePlotThermoOutputs({"plot_thermo", "0", "1", "all"}, precipitates);
      output.SetNodeToPlotFinal("0");
      output.DefinePlotFinalOutputs({"plot_final", "0", "nothing"}, precipitates);
      for (int step = 0; step <= 3; ++step) Call(output, 2, 50.0 * step, step, 0, false);
      Call(output, 2, 200.0, 4, 0, false);
      if (output.HasPlotPipesOpen()) std::exit(2);
      std::cout.flush();
    });
    EXPECT_EQ(result.exitStatus, 0);
    const std::string warning = "WARNING: Live plots (plot_thermo, plot_distrib) need a screen: " +
                                c.reason + ", so they are not drawn. Computation continues.";
    EXPECT_EQ(result.console, warning + "\n");
    EXPECT_EQ(readLines("log.log"), std::vector<std::string>{warning});
    // No live-plot command at all; the final plot is sent in full.
    const std::vector<std::string> record = Record();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), "set terminal postscript enhanced color");
    EXPECT_EQ(record.size(), 3u + 20u);
    EXPECT_FALSE(fileExists("results.eps"));
  }
}

TEST_F(PlotTest, RealGnuplotWritesThePostScriptFinalPlot) {
  setenv("PATH", savedPath.c_str(), 1);
  if (runProgram("/bin/sh", {"-c", "test -x /opt/local/bin/gnuplot || command -v gnuplot"})
          .exitStatus != 0) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  // A name that would run a command if gnuplot read it in double quotes.
  const std::string trap = "b`touch pwned`'a";
  precipitates = {Phase(elements, trap, {1e-9, 2e-9}, {1e20, 3e20})};
  Output output;
  output.DefineThermoOutputs({"savethermodynamics", "res`touch pwned2`", "1"});
  output.SetNodeToPlotFinal("0");
  output.DefinePlotFinalOutputs({"plot_final", "0", "all"}, precipitates);
  for (int step = 0; step <= 4; ++step) Call(output, 2, 50.0 * step, step, 0, step == 0);

  ASSERT_TRUE(fileExists("Results.eps"));
  EXPECT_EQ(readFile("Results.eps").rfind("%!PS-Adobe", 0), 0u);
  EXPECT_FALSE(fileExists("pwned"));
  EXPECT_FALSE(fileExists("pwned2"));
  EXPECT_FALSE(fileExists("log.log"));
}
