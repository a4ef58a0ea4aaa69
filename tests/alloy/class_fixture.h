// Data shared by the class-management tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace classfixture {

// The distribution of a run after some growth, one "radius number" pair a
// line: classes ascending except one pair crossed by growth, and a class just
// nucleated at the end.
inline void LoadRealistic(std::vector<double>& radius, std::vector<double>& number) {
  for (std::string const& line : testsupport::readLines(testsupport::dataPath("cm_distribution.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    char* end = nullptr;
    radius.push_back(std::strtod(line.c_str(), &end));
    number.push_back(std::strtod(end, nullptr));
  }
}

}  // namespace classfixture
