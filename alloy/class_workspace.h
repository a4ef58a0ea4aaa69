// Scratch lists of the class management of a phase, shared by the schemes
// (precipitate_classes.cpp) and the populations of lin and quad
// (precipitate_populations.cpp). Internal to those two sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "alloy/precipitateclass.h"

namespace classworkspace {

// Scratch lists of one call, kept between calls so that a re-grid on every
// accepted step allocates nothing once they have reached the working size.
// They live outside Precipitate so that the trial-step copies of a phase do
// not copy them; their contents mean nothing between calls.
struct Workspace {
  std::vector<double> radius;
  std::vector<double> value;
  std::vector<double> keptRadius;
  std::vector<double> keptNumber;
  std::vector<PrecipitateClass> classes;
  std::vector<std::uint8_t> labels;
  std::vector<std::size_t> order;
  std::vector<std::uint8_t> outLabels;
  std::vector<std::size_t> groupEnds;
  std::vector<double> allRadius;
  std::vector<double> allNumber;
  std::vector<double> outRadius;
  std::vector<double> outNumber;
};

inline Workspace& workspace() {
  static thread_local Workspace scratch;
  return scratch;
}

}  // namespace classworkspace
