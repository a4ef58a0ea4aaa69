// Helpers of the end-to-end tests: run the built program in the current
// (temporary) folder and read its result tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace e2e {

inline std::string examplesDir() { return std::string(KALINOR_SOURCE_DIR) + "/examples/"; }

using testsupport::Streams;

// Runs kalinor with the given arguments in the working directory.
inline testsupport::ProcessResult runKalinor(std::vector<std::string> const& args,
                                             Streams streams = Streams::Together) {
  return testsupport::runProgram(KALINOR_BINARY, args, streams);
}

// Exit status of runUnprivileged when no unprivileged user can run the
// program here; the test is then skipped.
inline constexpr int unprivilegedSkip = 77;

// Runs kalinor with the given arguments in the working directory as a user
// whom permission bits bind: as root, which they do not bind, as the user
// nobody. The build may sit where that user cannot reach it.
inline testsupport::ProcessResult runUnprivileged(std::vector<std::string> const& args) {
  return testsupport::runInChild(
      [&args] {
        if (geteuid() == 0) {
          uid_t const nobody = 65534;
          if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(unprivilegedSkip);
        }
        if (access(KALINOR_BINARY, X_OK) != 0 || access(".", X_OK) != 0) _exit(unprivilegedSkip);
        std::vector<char*> argv{const_cast<char*>(KALINOR_BINARY)};
        for (std::string const& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(KALINOR_BINARY, argv.data());
        _exit(127);
      },
      Streams::Apart);
}

// Writes content as "data" in the working directory and runs kalinor on it.
inline testsupport::ProcessResult runData(std::string const& content,
                                          Streams streams = Streams::Together) {
  testsupport::writeFile("data", content);
  return runKalinor({}, streams);
}

inline std::vector<std::string> splitLines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A refused run: status 1, the fatal line last on the console and in the
// log, and no marker file, even where an earlier run left one. With the
// streams captured apart, the fatal line is the last of standard error and
// standard output holds none.
inline void ExpectFatal(testsupport::ProcessResult const& result, std::string const& message) {
  std::string const line = "FATAL ERROR: " + testsupport::withWorkingDirectory(message);
  bool const apart = result.streams == Streams::Apart;
  std::string const& shown = apart ? result.standardError : result.console;
  std::string const& output = apart ? result.standardOutput : result.console;
  EXPECT_EQ(result.exitStatus, 1) << shown;
  std::vector<std::string> const console = splitLines(shown);
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), line);
  if (apart) {
    EXPECT_EQ(output.find("FATAL ERROR"), std::string::npos) << output;
  }
  std::vector<std::string> const log = testsupport::readLines("log.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), line);
  EXPECT_FALSE(testsupport::fileExists("computation.end"));
  EXPECT_EQ(output.find("Computation ended"), std::string::npos);
}

// text with its first occurrence of from replaced by to; a from that is not
// there fails the test.
inline std::string replaced(std::string text, std::string const& from, std::string const& to) {
  std::size_t const at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline std::vector<std::string> tokens(std::string const& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

inline std::size_t countLines(std::vector<std::string> const& lines, std::string const& prefix) {
  std::size_t count = 0;
  for (std::string const& line : lines)
    if (line.compare(0, prefix.size(), prefix) == 0) ++count;
  return count;
}

// Rows of numbers of a result table, skipping the first headerLines lines.
inline std::vector<std::vector<double>> numericRows(std::string const& file,
                                                   std::size_t headerLines) {
  std::vector<std::vector<double>> rows;
  std::vector<std::string> const lines = testsupport::readLines(file);
  for (std::size_t i = headerLines; i < lines.size(); ++i) {
    std::vector<double> row;
    for (std::string const& word : tokens(lines[i])) row.push_back(std::strtod(word.c_str(), nullptr));
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// A small Al-0.2 wt% Sc data file at 623 K; profile and extra lines vary.
inline std::string alscData(std::string const& profile, std::string const& extra,
                            std::string const& nodes = "nodes 1\n") {
  return "matrix Al 4.04e-10 1.6484e-29 26.98\n"
         "element Sc 0.2 44.96 5.31e-4 164000\n"
         "precipitate Al3Sc 1.7268e-29 0.12 3326 0.947 sphere homogeneous Sc 1 Al 3\n"
         "classManagementType lin\n"
         "targetClassNumber 100\n"
         "temperatureProfile " + profile + "\n"
         "savethermodynamics resultsThermo 1\n"
         "savedistribution distribution 20\n" +
         nodes + extra;
}

}  // namespace e2e
