// Text of numbers for the result files and the console, written straight
// into a string.
#pragma once

#include <string>

// Appends value exactly as an output stream set to this precision (and to
// no other format flag) writes it, which is printf("%.*g", precision,
// value), without the locale and stdio machinery that costs several
// thousand instructions per number there. precision >= 0.
void AppendNumber(std::string& text, double value, int precision);

// The shortest text that reads back as value exactly ("inf", "-inf", and
// "nan" or "-nan" by its sign): a value shown in full.
std::string ExactNumber(double value);

// Appends a whole number in decimal, as a stream writes it.
void AppendInteger(std::string& text, unsigned long long value);
