// Size-distribution results files: one per phase and node, a block of three
// lines (radii, number densities, densities per unit radius) per output.
#include "output/output.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "alloy/precipitate.h"
#include "foundation/number_text.h"

namespace {

// N_i / |R_j - R_i|, where j is the neighbour whose radius sets the gap (n,
// the class count, for none: then 0). A gap too small for the quotient gives
// the largest number instead of an infinite one.
double DensityPerRadius(Precipitate const& precipitate, std::size_t i, std::size_t j) {
  if (j >= precipitate.GetNumberOfClass()) return 0.0;
  const double density =
      precipitate.GetNumber(i) / std::fabs(precipitate.GetRadius(j) - precipitate.GetRadius(i));
  if (std::isinf(density)) return std::copysign(std::numeric_limits<double>::max(), density);
  return density;
}

}  // namespace

void Output::TimeStepDistributionResults(double const& time,
                                         std::vector<Precipitate> const& precipitates,
                                         std::size_t const& nodeIndex) {
  for (Precipitate const& precipitate : precipitates) {
    const std::size_t n = precipitate.GetNumberOfClass();
    const std::string fileName = DistributionFileNameOfNode(precipitate, nodeIndex);

    if (firstDistributionWrite) {
      std::ofstream header;
      OpenResultFile(header, fileName, false);
      header << "R*(t) R(i) R(i+1) ...\n"
             << "t[s] N(i) N(i+1) ...\n"
             << "t[s] D(i) D(i+1) ...\n";
      CloseResultFile(header, fileName);
    }

    std::ofstream block;
    OpenResultFile(block, fileName, true);
    // Classes below the last are written only when they hold more than what
    // the printed precision can tell from nothing; a NaN fails the test too.
    const double threshold = std::pow(10.0, -static_cast<double>(outputPrecision));
    // The block is composed in a string and written at once.
    std::string& text = rowText;
    text.clear();
    const int precision = StreamPrecision();
    auto value = [&text, precision](double number) { AppendNumber(text, number, precision); };
    auto separated = [&text, &value](double number) {
      text += ' ';
      value(number);
    };

    if (n == 0) {
      for (int line = 0; line < 3; ++line) {
        value(time);
        text += " 0.0\n";
      }
    } else if (n == 1) {
      value(time);
      separated(precipitate.GetRadius(0));
      text += '\n';
      value(time);
      separated(precipitate.GetNumber(0));
      text += '\n';
      value(time);
      text += " 0.0\n";
    } else {
      const std::size_t last = n - 1;
      value(precipitate.GetRStar());
      for (std::size_t i = 0; i < last; ++i) {
        if (precipitate.GetNumber(i) > threshold) separated(precipitate.GetRadius(i));
      }
      separated(precipitate.GetRadius(last));
      text += '\n';

      value(time);
      for (std::size_t i = 0; i < last; ++i) {
        const double number = precipitate.GetNumber(i);
        if (number > threshold) separated(number);
      }
      separated(precipitate.GetNumber(last));
      text += '\n';

      // D = N / |gap|: the gap to the next class, and for the last class the
      // gap to the one before, so a class dropped above still sets its
      // neighbour's gap. Where that neighbour shares the radius (nucleation
      // can append a class at the radius of the one before), the gap is taken
      // to the nearest class of another radius, the next ones first: the D of
      // the equal classes then add up to that of the classes taken as one.
      // Without any other radius there is no gap, and D is 0 as for one class.
      std::size_t lastRunStart = last;  // first of the classes that share the last radius
      while (lastRunStart > 0 && precipitate.GetRadius(lastRunStart - 1) == precipitate.GetRadius(last)) {
        --lastRunStart;
      }
      const std::size_t lastNeighbour = lastRunStart == 0 ? n : lastRunStart - 1;
      value(time);
      std::size_t distinct = 0;  // first class after i of another radius, n when none
      for (std::size_t i = 0; i < last; ++i) {
        const double number = precipitate.GetNumber(i);
        if (!(number > threshold)) continue;
        if (distinct <= i) {
          distinct = i + 1;
          while (distinct < n && precipitate.GetRadius(distinct) == precipitate.GetRadius(i)) ++distinct;
        }
        separated(DensityPerRadius(precipitate, i, distinct < n ? distinct : lastNeighbour));
      }
      separated(DensityPerRadius(precipitate, last, lastNeighbour));
      text += '\n';
    }
    block.write(text.data(), static_cast<std::streamsize>(text.size()));
    CloseResultFile(block, fileName);
  }
}
