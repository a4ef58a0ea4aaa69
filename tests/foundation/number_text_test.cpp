#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A stream set to the precision and to nothing else: the text that the
// numbers formatted by hand must match.
std::string StreamText(double value, int precision) {
  std::ostringstream stream;
  stream.precision(precision);
  stream << value;
  return stream.str();
}

std::vector<double> SampleValues() {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-5, 1e-4, 9.5, 999999.5, 123456, 1234567,
                                1e15, 1e16, 1e17, 0.1, 2.0 / 3.0, 4.04e-10, 6.02214076e23,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Every bit pattern is as likely (all magnitudes and subnormals), and
  // numbers with few digits, where rounding ties and trailing zeros arise.
  std::mt19937_64 random(20);
  for (int i = 0; i < 600; ++i) {
    std::uint64_t const bits = random();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(std::ldexp(static_cast<double>(random() % 1000000), static_cast<int>(random() % 80) - 40));
    values.push_back(static_cast<double>(random() % 200001) / 1000.0 - 100.0);
  }
  return values;
}

TEST(NumberText, WritesEveryNumberAsAStreamOfThatPrecision) {
  std::vector<double> const values = SampleValues();
  // 801 is past the buffered precisions and takes the other path.
  for (int precision : {0, 1, 2, 6, 12, 15, 16, 17, 18, 30, 800, 801}) {
    std::size_t const count = precision > 30 ? 200 : values.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::string text = "x ";
      AppendNumber(text, values[i], precision);
      ASSERT_EQ(text, "x " + StreamText(values[i], precision))
          << "precision " << precision << ", value " << values[i];
    }
  }
}

TEST(NumberText, AnExactNumberReadsBackAsItsValueAndIsNoLongerThanItNeeds) {
  for (double const value : SampleValues()) {
    std::string const text = ExactNumber(value);
    if (std::isnan(value)) {
      EXPECT_EQ(text.substr(text.size() - 3), "nan");
      continue;
    }
    double const read = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&read, &value, sizeof value), 0) << text;
    if (std::isinf(value)) continue;
    // No longer than printf's %g in the fewest digits that read back as the
    // value (a large whole number may be shorter written out in full).
    int fewest = 1;
    while (std::strtod(StreamText(value, fewest).c_str(), nullptr) != value) ++fewest;
    EXPECT_LE(text.size(), StreamText(value, fewest).size()) << text;
  }
  // Six significant digits show these as 1, 1 and 4.94066e-324.
  EXPECT_EQ(ExactNumber(1.0000001), "1.0000001");
  EXPECT_EQ(ExactNumber(std::nextafter(1.0, 2.0)), "1.0000000000000002");
  EXPECT_EQ(ExactNumber(std::numeric_limits<double>::denorm_min()), "5e-324");
  EXPECT_EQ(ExactNumber(-1e-12), "-1e-12");
  EXPECT_EQ(ExactNumber(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberText, WritesWholeNumbersAsAStream) {
  for (unsigned long long value : {0ULL, 7ULL, 200ULL, 18446744073709551615ULL}) {
    std::string text;
    AppendInteger(text, value);
    std::ostringstream stream;
    stream << value;
    EXPECT_EQ(text, stream.str());
  }
}

}  // namespace
