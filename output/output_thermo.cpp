// Output schedule and thermodynamic results file.
#include "output/output.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "alloy/element.h"
#include "alloy/matrix.h"
#include "alloy/precipitate.h"
#include "alloy/temperature.h"
#include "foundation/number_text.h"

namespace {

// Two times closer than this are the same time point.
const double timeTolerance = std::numeric_limits<double>::epsilon();

// The tolerance is absolute, so at large times only equal values match; near 1000 s neighbouring
// doubles already differ by about 2.3e-13.
bool SameTime(double a, double b) { return std::fabs(a - b) <= timeTolerance; }

bool IsPlottedNode(int nodeToPlot, std::size_t nodeIndex) {
  // A negative node number turns the plot off; the check comes before the cast so that -1 cannot
  // become a huge index.
  return nodeToPlot >= 0 && static_cast<std::size_t>(nodeToPlot) == nodeIndex;
}

}  // namespace

void Output::TimeStepOutput(Mechanical const& mechanical, Matrix const& matrix,
                            std::vector<Element> const& elements,
                            std::vector<Precipitate> const& precipitates,
                            Temperature const& profile, std::size_t const& temperatureTimeIndex,
                            double const& time, double const& T, double const& timeStep,
                            int const& step, std::size_t const& nodeIndex, bool forced) {
  const double lastTime = profile.GetTotalTime();
  const double profileTime = profile.GetTimeWithIndex(temperatureTimeIndex);
  const bool atProfilePoint = SameTime(time, profileTime);
  const bool atEnd = SameTime(time, lastTime);

  // Under coupling, rows follow the temperature-profile points. Otherwise they come every
  // thermoOutputPeriod steps; with a period of 10 that is steps 0, 10, 20. The end of the profile
  // and a forced call always add a row.
  const bool thermoDue = thermoCoupling ? (atProfilePoint || atEnd || forced)
                                        : (step % thermoOutputPeriod == 0 || atEnd || forced);
  if (thermoDue) {
    TimeStepThermoResults(time, timeStep, T, matrix, elements, precipitates, nodeIndex);
    if (activationOfMechanicalOutputs) {
      TimeStepMechanicalResults(time, timeStep, T, mechanical, elements, precipitates, nodeIndex);
    }
    // The count of thermodynamic rows is kept only under coupling.
    if (thermoCoupling) ++nbOfThermoResults;
    firstThermoWrite = false;
  }

  // The end of the profile alone does not make a periodic block due.
  const bool distributionDue =
      distributionWriting && (distributionCoupling ? (atProfilePoint || atEnd || forced)
                                                   : (step % distributionOutputPeriod == 0 || forced));
  // This block also clears firstDistributionWrite through DistributionOutput.
  if (distributionDue) DistributionOutput(time, precipitates, nodeIndex);

  if (IsPlottedNode(nodeToPlotDistrib, nodeIndex) && step % plotDistributionPeriod == 0) {
    PlotDistribution(time, precipitates);
    // The flag is cleared even when no pipe could be opened, so later calls do not set up the plot
    // again.
    firstPlotDistribution = false;
  }
  if (IsPlottedNode(nodeToPlotThermo, nodeIndex) && step % plotThermoPeriod == 0) {
    PlotThermo(elements, precipitates, nodeIndex);
    firstPlotThermo = false;
  }
  // Only at the end of the profile. Unlike the rows above, a forced call does not trigger it.
  if (IsPlottedNode(nodeToPlotFinal, nodeIndex) && atEnd) {
    FinalOutputPlot(elements, precipitates, nodeIndex);
  }
}

void Output::DistributionOutput(double const& time, std::vector<Precipitate> const& precipitates,
                                std::size_t const& nodeIndex) {
  TimeStepDistributionResults(time, precipitates, nodeIndex);
  // As for the thermodynamic rows, the count is kept only under coupling.
  if (distributionCoupling) ++nbOfDistribResults;
  firstDistributionWrite = false;
}

void Output::ForcedDistributionOutput(double const& time, std::vector<Precipitate> const& precipitates,
                                      std::size_t const& nodeIndex) {
  // The schedule is skipped, but distributionWriting is still honoured.
  if (distributionWriting) DistributionOutput(time, precipitates, nodeIndex);
}

void Output::TimeStepThermoResults(double const& time, double const& timeStep, double const& T,
                                   Matrix const& matrix, std::vector<Element> const& elements,
                                   std::vector<Precipitate> const& precipitates,
                                   std::size_t const& nodeIndex) {
  // GnuPlotThermo reads its curves from this same name.
  const std::string fileName = ThermoFileNameOfNode(nodeIndex);

  if (firstThermoWrite) {
    std::ofstream header;
    OpenResultFile(header, fileName, false);
    header << "Elements: ";
    for (std::size_t j = 0; j < elements.size(); ++j) {
      if (j > 0) header << ' ';
      header << elements[j].GetName();
    }
    header << '\n';
    if (!precipitates.empty()) {
      // The node volume keeps 6 digits whatever the result precision.
      char volume[64];
      // %.6g needs far fewer than 64 characters.
      std::snprintf(volume, sizeof volume, "%.6g", matrix.GetVolumeNode());
      // Gives a line such as "(volume=1e-18m3)Precipitates: A B", with no blank before
      // "Precipitates".
      header << "(volume=" << volume << "m3)Precipitates: ";
      for (std::size_t k = 0; k < precipitates.size(); ++k) {
        if (k > 0) header << ' ';
        header << precipitates[k].GetName();
      }
      header << '\n';
    }
    // The column layout here is the one GnuPlotThermo assumes. Element j is at column 4 + h j,
    // with h being 2 under heavy outputs and 1 otherwise. With two elements and heavy outputs,
    // phase 0 then takes columns 8 to 12 for rmean, r*, fv, N and Nclass.
    header << "t[s] dt[s] T[K] ";
    for (Element const& element : elements) {
      header << "X_" << element.GetName() << ' ';
      if (heavyOuputs) header << "C_wtPer_" << element.GetName() << ' ';
    }
    for (Precipitate const& precipitate : precipitates) {
      const std::string name = precipitate.GetName();
      header << "rmean_" << name << "[m] "
             << "r*_" << name << "[m] "
             << "fv_" << name << ' '
             << "N_" << name << ' '
             << "Nclass_" << name << ' ';
    }
    header << '\n';
    CloseResultFile(header, fileName);
  }

  std::ofstream row;
  OpenResultFile(row, fileName, true);
  // The row is composed in a string and written at once; each value is
  // followed by a blank.
  std::string& text = rowText;
  // The member buffer is emptied first, as in the mechanical row.
  text.clear();
  const int precision = StreamPrecision();
  auto value = [&text, precision](double number) {
    AppendNumber(text, number, precision);
    text += ' ';
  };
  value(time);
  value(timeStep);
  value(T);
  for (Element const& element : elements) {
    value(element.GetSolidSolContent());
    if (heavyOuputs) value(element.SolidSolContentWtPercent(elements));
  }
  for (Precipitate const& precipitate : precipitates) {
    value(precipitate.MeanRadius());
    value(precipitate.GetRStar());
    value(precipitate.VolumeFraction());
    value(precipitate.TotalNumberOfPrecipitates());
    // The class count is written as an integer, without the precision used for the other values.
    AppendInteger(text, precipitate.GetNumberOfClass());
    text += ' ';
  }
  text += '\n';
  // The whole row goes out in a single write.
  row.write(text.data(), static_cast<std::streamsize>(text.size()));
  CloseResultFile(row, fileName);
}
