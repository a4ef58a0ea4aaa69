// gnuplot plots: command streams sent through write pipes to the plotting
// program. Names from the data file (phases, elements, result base names)
// reach gnuplot only inside single-quoted strings, where gnuplot neither
// runs back-quoted commands nor expands macros.
#include "output/output.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "alloy/element.h"
#include "alloy/precipitate.h"

namespace {

const char* const gnuplotWarning = "Unable to open gnuplot. Computation continues.";
const char* const screenTerminal = "x11 enhanced";
const char* const fileTerminal = "postscript enhanced color";
const char* const finalPlotFile = "Results.eps";

bool IsExecutableFile(std::string const& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The plotting program: the fixed install path, else gnuplot on the PATH;
// "" for none. popen of a missing program succeeds on Linux, so the program
// is looked up before the pipe is opened.
std::string FindGnuplot() {
  const std::string fixed = "/opt/local/bin/gnuplot";
  if (IsExecutableFile(fixed)) return fixed;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string directories = path;
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(start, end - start);
    if (directory.empty()) directory = ".";
    const std::string candidate = directory + "/gnuplot";
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

// The program path as one word for the shell that popen starts.
std::string ShellQuoted(std::string const& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The text of a gnuplot single-quoted string: a quote is doubled.
std::string Quoted(std::string const& text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted;
}

// Why the live plots cannot be drawn with program, "" when they can. They
// need a screen terminal; gnuplot built without one (gnuplot-nox) refuses
// it, and without a display it would fail at each plot.
std::string MissingScreen(std::string const& program) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return "DISPLAY is not set";
  const std::string probe = ShellQuoted(program) + " -e " +
                            ShellQuoted(std::string("set terminal ") + screenTerminal) +
                            " </dev/null >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return program + " has no x11 terminal";
  return "";
}

bool IsSelected(std::vector<bool> const& selection, std::size_t k) {
  return k < selection.size() && selection[k];
}

// One line of series: "plot " before the first item, "," before the others.
class SeriesList {
public:
  explicit SeriesList(std::FILE* pipe) : pipe_(pipe) {}
  std::FILE* Next() {
    std::fputs(first_ ? "plot " : ",", pipe_);
    first_ = false;
    return pipe_;
  }
  void End() { std::fputs("\n", pipe_); }

private:
  std::FILE* pipe_;
  bool first_ = true;
};

}  // namespace

std::FILE* Output::OpenGnuplot() const {
  // A plotting program that ends early must not end the run: writes to its
  // pipe then fail with EPIPE instead of raising SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string program = FindGnuplot();
  // The plotting program shares the console: the lines the run has printed
  // so far go out before anything it prints.
  std::fflush(stdout);
  std::FILE* pipe = program.empty() ? nullptr : popen(ShellQuoted(program).c_str(), "w");
  if (pipe == nullptr) error.Warning(gnuplotWarning);
  return pipe;
}

std::FILE* Output::OpenLiveGnuplot() {
  if (!liveScreenChecked) {
    const std::string program = FindGnuplot();
    // Without a plotting program the usual warning of OpenGnuplot says why.
    if (program.empty()) return OpenGnuplot();
    liveScreenChecked = true;
    const std::string missing = MissingScreen(program);
    liveScreen = missing.empty();
    if (!liveScreen) {
      error.WarningOnConsole("Live plots (plot_thermo, plot_distrib) need a screen: " + missing +
                             ", so they are not drawn. Computation continues.");
    }
  }
  return liveScreen ? OpenGnuplot() : nullptr;
}

bool Output::FlushGnuplot(std::FILE*& pipe) const {
  if (pipe == nullptr) return false;
  const bool failed = std::fflush(pipe) != 0 || std::ferror(pipe) != 0;
  if (!failed) return true;
  error.Warning(gnuplotWarning);
  pclose(pipe);
  pipe = nullptr;
  return false;
}

void Output::PlotDistribution(double const& time, std::vector<Precipitate> const& precipitates) {
  if (firstPlotDistribution) {
    gnuplotDistributionPipe = OpenLiveGnuplot();
    if (gnuplotDistributionPipe == nullptr) return;
    std::fprintf(gnuplotDistributionPipe, "set terminal %s\n", screenTerminal);
    std::fprintf(gnuplotDistributionPipe, "set xrange [0:]\n");
    std::fprintf(gnuplotDistributionPipe, "set boxwidth %e\n", 4e-10 / 500.0);
  }
  // A pipe that failed to open, or whose program has ended, stays closed.
  std::FILE* pipe = gnuplotDistributionPipe;
  if (pipe == nullptr) return;

  int selected = 0;
  for (std::size_t k = 0; k < precipitates.size(); ++k) {
    if (IsSelected(precipitatesToPlotDistribution, k)) ++selected;
  }
  std::fprintf(pipe, "set multiplot layout %i,1\n", selected);

  for (std::size_t k = 0; k < precipitates.size(); ++k) {
    if (!IsSelected(precipitatesToPlotDistribution, k)) continue;
    Precipitate const& precipitate = precipitates[k];
    const double rStar = precipitate.GetRStar();
    const std::size_t n = precipitate.GetNumberOfClass();
    std::fprintf(pipe, "set format x \"%%g\"\n");
    std::fprintf(pipe, "set title '%s - time(s)=%.4f'\n", Quoted(precipitate.GetName()).c_str(),
                 time);
    std::fprintf(pipe,
                 "plot '-' t \"Sub-critical\" w boxes ,'-' t \"Super-critical\" w boxes lt 3\n");
    // Bar height: number density per unit radius over the gap to the class
    // before; class 0 has no such gap and is not drawn.
    std::fprintf(pipe, "0 0 \n");
    for (std::size_t i = 1; i < n; ++i) {
      const double radius = precipitate.GetRadius(i);
      if (radius < rStar) {
        std::fprintf(pipe, "%.20E %.20E\n", radius,
                     precipitate.GetNumber(i) / std::fabs(precipitate.GetRadius(i - 1) - radius));
      }
    }
    std::fprintf(pipe, "e\n");
    std::fprintf(pipe, "0 0 \n");
    for (std::size_t i = 1; i < n; ++i) {
      const double radius = precipitate.GetRadius(i);
      if (radius > rStar) {
        std::fprintf(pipe, "%.20E %.20E\n", radius,
                     precipitate.GetNumber(i) / std::fabs(precipitate.GetRadius(i - 1) - radius));
      }
    }
    std::fprintf(pipe, "e\n");
  }
  if (precipitates.size() > 1) std::fprintf(pipe, "unset multiplot\n");
  FlushGnuplot(gnuplotDistributionPipe);
}

void Output::PlotThermo(std::vector<Element> const& elements,
                        std::vector<Precipitate> const& precipitates, std::size_t const& nodeIndex) {
  if (firstPlotThermo) {
    gnuplotThermoPipe = OpenLiveGnuplot();
    if (gnuplotThermoPipe == nullptr) return;
    std::fprintf(gnuplotThermoPipe, "set terminal %s\n", screenTerminal);
    std::fprintf(gnuplotThermoPipe, "set output 'results.eps'\n");
  }
  if (gnuplotThermoPipe == nullptr) return;
  std::fprintf(gnuplotThermoPipe, "set multiplot layout 2,3\n");
  GnuPlotThermo(gnuplotThermoPipe, elements, precipitates, nodeIndex, precipitatesToPlotThermo);
  if (gnuplotThermoPipe == nullptr) return;
  std::fprintf(gnuplotThermoPipe, "unset multiplot\n");
  FlushGnuplot(gnuplotThermoPipe);
}

void Output::FinalOutputPlot(std::vector<Element> const& elements,
                             std::vector<Precipitate> const& precipitates,
                             std::size_t const& nodeIndex) {
  std::FILE* pipe = OpenGnuplot();
  if (pipe == nullptr) return;
  std::fprintf(pipe, "set terminal %s\n", fileTerminal);
  std::fprintf(pipe, "set output '%s'\n", finalPlotFile);
  std::fprintf(pipe, "set size .75,.75\n");
  if (!FlushGnuplot(pipe)) return;
  GnuPlotThermo(pipe, elements, precipitates, nodeIndex, precipitatesToPlotFinal);
  if (pipe == nullptr) return;
  // Waits for the plotting program, so the file is complete on return. Only
  // a program that ended well is taken to have written the file.
  if (pclose(pipe) == 0 && std::find(startedFiles.begin(), startedFiles.end(), finalPlotFile) == startedFiles.end())
    startedFiles.push_back(finalPlotFile);
}

void Output::GnuPlotThermo(std::FILE*& pipe, std::vector<Element> const& elements,
                           std::vector<Precipitate> const& precipitates,
                           std::size_t const& nodeIndex,
                           std::vector<bool> const& precipitatesToPlot) {
  if (pipe == nullptr) return;
  std::FILE* out = pipe;
  const std::string fileText = Quoted(ThermoFileNameOfNode(nodeIndex));
  const char* file = fileText.c_str();
  const int h = heavyOuputs ? 2 : 1;
  const int E = static_cast<int>(elements.size());
  // Columns of the thermodynamic results file: solute content of entry j at
  // 4 + h j; phase k's five values from 4 + h E + 5 k on.
  auto base = [h, E](std::size_t k) { return 4 + h * E + 5 * static_cast<int>(k); };

  std::fprintf(out, "set format y \"%%g\"\n");
  std::fprintf(out, "set xlabel \"Time (s)\"\n");
  std::fprintf(out, "set ylabel \"Time Step (s)\"\n");
  std::fprintf(out, "set logscale\n");
  std::fprintf(out, "plot '%s' u 1:2 t \"dt\" w l lw 2\n", file);

  std::fprintf(out, "set ylabel \"Radius (m)\"\n");
  std::fprintf(out, "set logscale\n");
  SeriesList radii(out);
  for (std::size_t k = 0; k < precipitates.size(); ++k) {
    if (!IsSelected(precipitatesToPlot, k)) continue;
    const std::string name = Quoted(precipitates[k].GetName());
    std::fprintf(radii.Next(),
                 "'%s' u 1:%i t '%s (<R>)' w l lw 2,'%s' u 1:%i t '%s (R*)'w l lw 1", file,
                 base(k), name.c_str(), file, base(k) + 1, name.c_str());
  }
  radii.End();

  // Panels with one series per selected phase: column offset within the
  // phase's five values.
  auto phasePanel = [&](int offset) {
    SeriesList series(out);
    for (std::size_t k = 0; k < precipitates.size(); ++k) {
      if (!IsSelected(precipitatesToPlot, k)) continue;
      std::fprintf(series.Next(), "'%s' u 1:%i t '%s' w l lw 2", file, base(k) + offset,
                   Quoted(precipitates[k].GetName()).c_str());
    }
    series.End();
  };

  std::fprintf(out, "set ylabel \"Number density (#/m^3)\"\n");
  std::fprintf(out, "set logscale\n");
  phasePanel(3);

  std::fprintf(out, "set ylabel \"Solute content (at. frac.)\"\n");
  std::fprintf(out, "set logscale\n");
  SeriesList solutes(out);
  for (int j = 0; j < E; ++j) {
    std::fprintf(solutes.Next(), "'%s' u 1:%i t '%s' w l lw 2", file, 4 + h * j,
                 Quoted(elements[static_cast<std::size_t>(j)].GetName()).c_str());
  }
  solutes.End();

  std::fprintf(out, "set ylabel \"Precipitate volume fraction\"\n");
  std::fprintf(out, "unset logscale y\n");
  phasePanel(2);

  std::fprintf(out, "set ylabel \"Number of classes\"\n");
  std::fprintf(out, "unset logscale y\n");
  phasePanel(4);

  FlushGnuplot(pipe);
}

void Output::ClosePlotPipes() {
  if (gnuplotDistributionPipe != nullptr) pclose(gnuplotDistributionPipe);
  if (gnuplotThermoPipe != nullptr) pclose(gnuplotThermoPipe);
  gnuplotDistributionPipe = nullptr;
  gnuplotThermoPipe = nullptr;
}
