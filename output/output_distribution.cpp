// Size-distribution results files: one per phase and node, a block of three
// lines (radii, number densities, densities per unit radius) per output.
#include "output/output.h"

#include <cmath>
#include <fstream>

#include "alloy/precipitate.h"

void Output::TimeStepDistributionResults(double const& time,
                                         std::vector<Precipitate> const& precipitates,
                                         std::size_t const& nodeIndex) {
  for (Precipitate const& precipitate : precipitates) {
    const std::size_t n = precipitate.GetNumberOfClass();
    const std::string fileName =
        distributionFileName + precipitate.GetName() + "_" + std::to_string(nodeIndex) + ".dat";

    if (firstDistributionWrite) {
      std::ofstream header;
      if (OpenResultFile(header, fileName, false)) {
        header << "R*(t) R(i) R(i+1) ...\n"
               << "t[s] N(i) N(i+1) ...\n"
               << "t[s] D(i) D(i+1) ...\n";
      }
    }

    std::ofstream block;
    if (!OpenResultFile(block, fileName, true)) continue;
    // Classes below the last are written only when they hold more than what
    // the printed precision can tell from nothing; a NaN fails the test too.
    const double threshold = std::pow(10.0, -static_cast<double>(outputPrecision));

    if (n == 0) {
      block << time << " 0.0\n" << time << " 0.0\n" << time << " 0.0\n";
      continue;
    }
    if (n == 1) {
      block << time << ' ' << precipitate.GetRadius(0) << '\n'
            << time << ' ' << precipitate.GetNumber(0) << '\n'
            << time << " 0.0\n";
      continue;
    }

    const std::size_t last = n - 1;
    block << precipitate.GetRStar();
    for (std::size_t i = 0; i < last; ++i) {
      if (precipitate.GetNumber(i) > threshold) block << ' ' << precipitate.GetRadius(i);
    }
    block << ' ' << precipitate.GetRadius(last) << '\n';

    block << time;
    for (std::size_t i = 0; i < last; ++i) {
      const double number = precipitate.GetNumber(i);
      if (number > threshold) block << ' ' << number;
    }
    block << ' ' << precipitate.GetNumber(last) << '\n';

    // D = N / |gap|: the gap to the next class, and for the last class the
    // gap to the one before, so a class dropped above still sets its
    // neighbour's gap.
    block << time;
    for (std::size_t i = 0; i < last; ++i) {
      const double number = precipitate.GetNumber(i);
      if (number > threshold) {
        block << ' ' << number / std::fabs(precipitate.GetRadius(i + 1) - precipitate.GetRadius(i));
      }
    }
    block << ' '
          << precipitate.GetNumber(last) /
                 std::fabs(precipitate.GetRadius(last) - precipitate.GetRadius(last - 1))
          << '\n';
  }
}
