#include "foundation/number_text.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

// Room for every double at a precision up to 800: the exact decimal value of
// a double has at most 767 significant digits, plus sign, point and exponent.
constexpr int kLargestBufferedPrecision = 800;
constexpr std::size_t kBufferSize = 832;

}  // namespace

void AppendNumber(std::string& text, double value, int precision) {
  if (precision <= kLargestBufferedPrecision) {
    char buffer[kBufferSize];
    // The general format of to_chars with a precision is defined as printf's
    // %.*g in the C locale, which is what the streams of the program print.
    std::to_chars_result const result =
        std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::general, precision);
    if (result.ec == std::errc()) {
      text.append(buffer, result.ptr);
      return;
    }
  }
  int const length = std::snprintf(nullptr, 0, "%.*g", precision, value);
  if (length <= 0) return;
  std::size_t const start = text.size();
  std::size_t const size = static_cast<std::size_t>(length);
  text.resize(start + size + 1);
  std::snprintf(&text[start], size + 1, "%.*g", precision, value);
  text.resize(start + size);
}

std::string ExactNumber(double value) {
  // At most 17 significant digits, sign, point and "e-308": 24 characters.
  char buffer[32];
  std::to_chars_result const result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void AppendInteger(std::string& text, unsigned long long value) {
  char buffer[24];
  std::to_chars_result const result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}
