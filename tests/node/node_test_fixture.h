// Shared set-up of the node tests: a minimal valid data file, building a
// node in process (accepted files) or in a child process (refused files),
// and read access to the per-phase settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "node/kalinor.h"
#include "support/test_support.h"

// The phase keeps its settings private; tests read them through this
// friend, declared by Precipitate for the test suite.
struct PrecipitateTestAccess {
  static unsigned int targetClassNumber(Precipitate const& p) { return p.targetClassNumber; }
  static double classManagementType(Precipitate const& p) { return p.classManagementType; }
  static double nonLinearAlgorithm(Precipitate const& p) { return p.nonLinearAlgorithm; }
  static double diffusionCoefficientRatio(Precipitate const& p) { return p.diffusionCoefficientRatio; }
  static double limitOfpreciInClassForDissolution(Precipitate const& p) {
    return p.limitOfpreciInClassForDissolution;
  }
  static double changeNumberInClass(Precipitate const& p) { return p.changeNumberInClass; }
  static bool unstationnaryNucleation(Precipitate const& p) { return p.unstationnaryNucleation; }
  static double minDissolutionLimit(Precipitate const& p) { return p.minDissolutionLimit; }
  static double maxDissolutionLimit(Precipitate const& p) { return p.maxDissolutionLimit; }
  static double boost(Precipitate const& p) { return p.boostPrecipitateDiffusion; }
  static std::vector<double> const& radius(Precipitate const& p) { return p.radius; }
  static std::vector<double> const& number(Precipitate const& p) { return p.number; }
};

namespace nodetest {

// Smallest data file that builds a node: Al-Sc with one Al3Sc phase.
inline std::string const kBase =
    "matrix Al 4.04e-10 1.6484816e-29 26.982\n"
    "element Sc 0.2 44.956 5.31e-4 164000\n"
    "precipitate Al3Sc 1.7293e-29 0.12 4250 2.0 sphere homogeneous Sc 1 Al 3\n"
    "temperatureProfile 0 623 36000 623\n"
    "savethermodynamics th 10\n"
    "savedistribution di 10\n";

// kBase without the lines of one keyword.
inline std::string Without(std::string const& keyword, std::string const& text = kBase) {
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string const line = text.substr(start, end - start);
    if (line.compare(0, keyword.size() + 1, keyword + " ") != 0 && line != keyword)
      result += line + "\n";
    start = end + 1;
  }
  return result;
}

// Writes text as "data" in the current directory and initialises node from
// it; returns the console. Only for files the node accepts.
inline std::string Build(Kalinor& node, std::string const& text) {
  testsupport::writeFile("data", text);
  testing::internal::CaptureStdout();
  node.Initialize("data");
  return testing::internal::GetCapturedStdout();
}

struct ChildRun {
  int exitStatus;
  std::string console;
  std::string log;
};

// Initialises a node from text in a child process.
inline ChildRun BuildInChild(std::string const& text) {
  testsupport::writeFile("data", text);
  testsupport::ProcessResult const result = testsupport::runInChild([] {
    Kalinor node;
    node.Initialize("data");
  });
  return {result.exitStatus, result.console, testsupport::readFile("log.log")};
}

inline bool Contains(std::string const& text, std::string const& part) {
  return text.find(part) != std::string::npos;
}

// The refusal ends the run with status 1, message last on the console and in the log.
inline void ExpectRefused(ChildRun const& run, std::string const& message) {
  std::string const line = "FATAL ERROR: " + testsupport::withWorkingDirectory(message) + "\n";
  EXPECT_EQ(run.exitStatus, 1);
  ASSERT_GE(run.console.size(), line.size()) << run.console;
  EXPECT_EQ(run.console.substr(run.console.size() - line.size()), line) << run.console;
  ASSERT_GE(run.log.size(), line.size()) << run.log;
  EXPECT_EQ(run.log.substr(run.log.size() - line.size()), line) << run.log;
}

class NodeTest : public ::testing::Test {
protected:
  testsupport::ScopedTempDir dir;
};

}  // namespace nodetest
