// Output: the result writer of one node. It holds the output settings read
// from the data file, decides at each call of the schedule which outputs are
// due, writes the thermodynamic results file and the size-distribution files,
// and drives gnuplot for the distribution, thermodynamic and final plots.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/error.h"

class Element;
class Matrix;
class Mechanical;
class Precipitate;
class Temperature;

class Output {
public:
  // Defaults: precision 15, every period 10, base names "resultsThermo" and
  // "distribution", empty selections, plot nodes -1, no pipe. Cannot fail.
  Output();
  // Copies are memberwise; pipe handles are copied as handles. Nodes are
  // copied before any pipe is opened, so no two nodes share a live pipe.
  Output(const Output&) = default;
  Output& operator=(const Output&) = default;
  // Does not close the pipes: ClosePlotPipes does that at the end of a run.
  ~Output() = default;

  // --- Settings, filled once from the data file -------------------------

  // Node whose plot is drawn: the token as a whole integer (IntegerOf on
  // data-file line line, 0 when none; fatal otherwise), clamped to the int
  // range. A negative number matches no node.
  void SetNodeToPlotDistrib(std::string const& token, std::size_t line = 0);
  void SetNodeToPlotThermo(std::string const& token, std::size_t line = 0);
  void SetNodeToPlotFinal(std::string const& token, std::size_t line = 0);

  // Tokens of the savethermodynamics / savedistribution line, keyword first,
  // exactly three. Token 1 is the base name; token 2 a period in ]0,999999]
  // or a word starting with "coupling". Fatal on a bad token 2, the message
  // ended by AtLine(line, token 2); line is the data-file line of tokens, 0
  // when none.
  void DefineThermoOutputs(std::vector<std::string> const& tokens, std::size_t line = 0);
  void DefineDistributionOutputs(std::vector<std::string> const& tokens, std::size_t line = 0);

  // Tokens of a plot_distrib / plot_thermo line (at least four): node,
  // period (fatal when below 1, as DefineThermoOutputs names it), then phase
  // names or "all". Unknown names are ignored. One flag per phase of the
  // node.
  void DefinePlotDistributionOutputs(std::vector<std::string> const& tokens,
                                     std::vector<Precipitate> const& precipitates, std::size_t line = 0);
  void DefinePlotThermoOutputs(std::vector<std::string> const& tokens,
                               std::vector<Precipitate> const& precipitates, std::size_t line = 0);
  // Tokens of a plot_final line (at least three): node, then phase names or
  // "all"; no period, so nothing to refuse.
  void DefinePlotFinalOutputs(std::vector<std::string> const& tokens,
                              std::vector<Precipitate> const& precipitates);

  // Significant digits of the result files: the value truncated toward
  // zero. Fatal outputPrecisionRefusal outside the range that
  // OutputPrecisionInRange accepts, [1, 2147483648[ (so the truncation fits
  // an int); the data-file reader tests it first, to name the line.
  void SetOutputPrecision(double const& value);
  static bool OutputPrecisionInRange(double value);
  static constexpr char const* outputPrecisionRefusal =
      "Incorrect value for outputPrecision (must be in [1;2147483648[)";
  void SetHeavyOuputs(bool heavy);
  // false: no size-distribution file is written or truncated (a run that
  // reads its distributions from these very files keeps them). Default true.
  void SetDistributionWriting(bool write);
  // Mechanical switches, set by the node's mechanical set-up.
  void SetActivationOfMechanicalOutputs(bool active);
  void SetMechanicalModelWritting(int model);

  // --- Read access ---------------------------------------------------------
  int GetOutputPrecision() const { return outputPrecision; }
  bool GetFirstThermoWrite() const { return firstThermoWrite; }
  int GetMechanicalModelWritting() const { return mechanicalModelWritting; }
  bool GetActivationOfMechanicalOutputs() const { return activationOfMechanicalOutputs; }
  bool GetFirstDistributionWrite() const { return firstDistributionWrite; }
  bool GetFirstPlotDistribution() const { return firstPlotDistribution; }
  bool GetFirstPlotThermo() const { return firstPlotThermo; }
  int GetThermoOutputPeriod() const { return thermoOutputPeriod; }
  int GetDistributionOutputPeriod() const { return distributionOutputPeriod; }
  int GetPlotDistributionPeriod() const { return plotDistributionPeriod; }
  int GetPlotThermoPeriod() const { return plotThermoPeriod; }
  std::vector<bool> const& GetPrecipitatesToPlotDistribution() const { return precipitatesToPlotDistribution; }
  std::vector<bool> const& GetPrecipitatesToPlotThermo() const { return precipitatesToPlotThermo; }
  std::vector<bool> const& GetPrecipitatesToPlotFinal() const { return precipitatesToPlotFinal; }
  std::string const& GetThermoFileName() const { return thermoFileName; }
  std::string const& GetDistributionFileName() const { return distributionFileName; }
  bool GetThermoCoupling() const { return thermoCoupling; }
  bool GetDistributionCoupling() const { return distributionCoupling; }
  std::size_t GetNbOfThermoResults() const { return nbOfThermoResults; }
  std::size_t GetNbOfDistribResults() const { return nbOfDistribResults; }
  int GetNodeToPlotDistrib() const { return nodeToPlotDistrib; }
  int GetNodeToPlotThermo() const { return nodeToPlotThermo; }
  int GetNodeToPlotFinal() const { return nodeToPlotFinal; }
  bool GetHeavyOuputs() const { return heavyOuputs; }
  bool GetDistributionWriting() const { return distributionWriting; }
  bool HasPlotPipesOpen() const { return gnuplotDistributionPipe != nullptr || gnuplotThermoPipe != nullptr; }
  // Result files started (created or truncated) so far, in the order started.
  std::vector<std::string> const& GetStartedFiles() const { return startedFiles; }
  // Every result file that the schedule writes for node nodeIndex with these
  // phases: the thermodynamic file, the mechanical file while the mechanical
  // outputs are switched on, one size-distribution file per phase while
  // distribution files are written.
  std::vector<std::string> ResultFileNames(std::vector<Precipitate> const& precipitates,
                                           std::size_t nodeIndex) const;
  // Hardening-curves file of node nodeIndex.
  static std::string HardeningFileName(Mechanical const& mechanical, std::size_t nodeIndex);

  // --- Schedule and writers ---------------------------------------------------

  // Output schedule of one node. Writes the thermodynamic row (with the
  // mechanical row when switched on), the size-distribution blocks and the
  // plots that are due at this call. temperatureTimeIndex: index of the next
  // profile point (fatal when past the last point). time, T (K), timeStep
  // (s) are written unchanged. step: 0 at the initial output, then the count
  // of accepted steps. forced: the row and the blocks are due whatever the
  // periods say. A result file that cannot be opened or written is fatal
  // (Error::UnableToOpen, Error::UnableToWrite); pipe failures give
  // warnings, never stop the run.
  void TimeStepOutput(Mechanical const& mechanical, Matrix const& matrix,
                      std::vector<Element> const& elements,
                      std::vector<Precipitate> const& precipitates,
                      Temperature const& profile, std::size_t const& temperatureTimeIndex,
                      double const& time, double const& T, double const& timeStep,
                      int const& step, std::size_t const& nodeIndex, bool forced);

  // The size-distribution blocks of a forced output alone (when distribution
  // files are written at all): for the end of a run whose last row is
  // already written at the end time.
  void ForcedDistributionOutput(double const& time, std::vector<Precipitate> const& precipitates,
                                std::size_t const& nodeIndex);

  // Writes thermoFileName + "_" + node + ".dat": the header first (truncating
  // the file) while firstThermoWrite is set, then one row. Does not clear
  // firstThermoWrite.
  void TimeStepThermoResults(double const& time, double const& timeStep, double const& T,
                             Matrix const& matrix, std::vector<Element> const& elements,
                             std::vector<Precipitate> const& precipitates,
                             std::size_t const& nodeIndex);

  // Appends one three-line block to distributionFileName + phase name + "_" +
  // node + ".dat" for every phase, after the three header lines (truncating
  // the file) while firstDistributionWrite is set. Does not clear the flag.
  void TimeStepDistributionResults(double const& time,
                                   std::vector<Precipitate> const& precipitates,
                                   std::size_t const& nodeIndex);

  // Mechanical results file of the node (thermoFileName + "Mechanic_" + node
  // + ".dat"); called by the schedule after each thermodynamic row while the
  // mechanical outputs are switched on. Written with the mechanical model.
  void TimeStepMechanicalResults(double const& time, double const& timeStep, double const& T,
                                 Mechanical const& mechanical,
                                 std::vector<Element> const& elements,
                                 std::vector<Precipitate> const& precipitates,
                                 std::size_t const& nodeIndex);

  // Hardening-curves file of the node (strain-load file name without its
  // extension + "_node" + node + ".dat"), values with 6 significant digits,
  // stresses in MPa. first: start the file with its header. final false:
  // append the current state of the mechanical model at time (s); final
  // true with first false: append every row of the hardening table. Fatal
  // for a hardening model outside 1 to 16, an empty table or rows of a
  // length that does not fit the model.
  void HardeningResults(bool first, bool final, double const& time, Mechanical const& mechanical,
                        std::size_t const& nodeIndex,
                        std::vector<std::vector<double>> const& rows);

  // --- gnuplot plots -----------------------------------------------------------
  // The plotting program is /opt/local/bin/gnuplot when executable, else
  // gnuplot on the PATH. Without one, or when a write to it fails, the
  // warning "Unable to open gnuplot. Computation continues." is logged and
  // that plot stops; the run goes on. The live plots (distribution and
  // thermodynamic) need a screen: without DISPLAY, or with a gnuplot that
  // has no x11 terminal, one warning goes to the console and the log and
  // neither live plot of the node is drawn.

  // One distribution plot (time in s) on the long-lived distribution pipe,
  // opened with its terminal set-up while firstPlotDistribution is set.
  void PlotDistribution(double const& time, std::vector<Precipitate> const& precipitates);
  // One six-panel plot of the node's thermodynamic results file on the
  // long-lived thermodynamic pipe (opened while firstPlotThermo is set).
  void PlotThermo(std::vector<Element> const& elements,
                  std::vector<Precipitate> const& precipitates, std::size_t const& nodeIndex);
  // Six-panel plot written to "Results.eps" through a pipe of its own,
  // closed (and waited for) before returning; the file joins the started
  // files when the plotting program ends with status 0.
  void FinalOutputPlot(std::vector<Element> const& elements,
                       std::vector<Precipitate> const& precipitates, std::size_t const& nodeIndex);
  // Sends the six-panel script for the node's thermodynamic results file on
  // an open pipe, then flushes. On a failed write the pipe is closed and set
  // to null.
  void GnuPlotThermo(std::FILE*& pipe, std::vector<Element> const& elements,
                     std::vector<Precipitate> const& precipitates, std::size_t const& nodeIndex,
                     std::vector<bool> const& precipitatesToPlot);

  // Closes the distribution and thermodynamic pipes, waiting for their
  // programs to end. Called once at the end of the run; safe to repeat.
  void ClosePlotPipes();

private:
  // Opens a write pipe to the plotting program; null (with the warning
  // logged) when there is none or it cannot be started.
  std::FILE* OpenGnuplot() const;
  // OpenGnuplot for a live plot: null, after one warning for the node, when
  // there is no screen to draw on.
  std::FILE* OpenLiveGnuplot();
  // Flushes the pipe; on a failed write or flush logs the warning, closes
  // the pipe and sets it to null. Returns whether the pipe is still usable.
  bool FlushGnuplot(std::FILE*& pipe) const;
  void DefinePeriodicOutputs(std::vector<std::string> const& tokens, std::string const& keyword,
                             std::size_t line, std::string& fileName, bool& coupling, int& period);
  void DefinePlotSelection(std::vector<std::string> const& tokens, std::size_t firstSelection,
                           std::vector<Precipitate> const& precipitates,
                           std::vector<bool>& selection) const;
  std::string ThermoFileNameOfNode(std::size_t nodeIndex) const;
  std::string DistributionFileNameOfNode(Precipitate const& precipitate, std::size_t nodeIndex) const;
  // One due output of the size-distribution blocks, with its bookkeeping.
  void DistributionOutput(double const& time, std::vector<Precipitate> const& precipitates,
                          std::size_t const& nodeIndex);
  // Opens a result file, truncated (a new file with its header) or for
  // appending, at the precision of the tables. Fatal (Error::UnableToOpen)
  // when it cannot be opened.
  void OpenResultFile(std::ofstream& file, std::string const& fileName, bool append) const;
  // Closes a result file that OpenResultFile opened; fatal
  // (Error::UnableToWrite) when what was written did not all reach it.
  void CloseResultFile(std::ofstream& file, std::string const& fileName) const;
  // outputPrecision as given to the result streams: capped where every
  // double already prints in full, so that a huge precision neither changes
  // the text nor makes each number cost gigabytes of formatting memory.
  int StreamPrecision() const;

  int outputPrecision;                 // significant digits of result files, >= 1
  bool firstThermoWrite;               // next thermodynamic write starts the file with its header
  int mechanicalModelWritting;         // strength-model number; stored only
  bool activationOfMechanicalOutputs;  // mechanical row with every thermodynamic row
  bool firstDistributionWrite;         // next distribution write starts the files with headers
  bool firstPlotDistribution;          // distribution pipe and terminal still to be set up
  bool firstPlotThermo;                // thermodynamic pipe and terminal still to be set up
  bool liveScreenChecked;              // the screen of the live plots has been looked for
  bool liveScreen;                     // a screen was found: live plots are drawn
  Error error;
  int thermoOutputPeriod;              // steps, in ]0,999999]
  int distributionOutputPeriod;        // steps, in ]0,999999]
  int plotDistributionPeriod;          // steps, >= 1
  int plotThermoPeriod;                // steps, >= 1
  std::vector<bool> precipitatesToPlotDistribution;  // one flag per phase, data-file order
  std::vector<bool> precipitatesToPlotThermo;
  std::vector<bool> precipitatesToPlotFinal;
  std::string thermoFileName;          // base name of the thermodynamic (and mechanical) file
  std::string distributionFileName;    // base name of the size-distribution files
  bool thermoCoupling;                 // rows at the temperature-profile points instead of a period
  bool distributionCoupling;           // blocks at the temperature-profile points instead of a period
  std::size_t nbOfThermoResults;       // rows written in coupling mode
  std::size_t nbOfDistribResults;      // blocks written in coupling mode
  std::FILE* gnuplotDistributionPipe;  // null until the first distribution plot opens it
  std::FILE* gnuplotThermoPipe;        // null until the first thermodynamic plot opens it
  int nodeToPlotDistrib;               // node index, -1 (or any negative) for none
  int nodeToPlotThermo;
  int nodeToPlotFinal;
  bool heavyOuputs;                    // wt% column after each solid-solution column
  bool distributionWriting;            // false: the schedule writes no distribution block
  std::string rowText;                 // scratch of the writers, kept so that its storage is reused
  // Names of the result files started, for the closing lines of the run.
  // Recorded where a file is opened, which the writers do through a const
  // member.
  mutable std::vector<std::string> startedFiles;
};
