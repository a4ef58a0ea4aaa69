#include "foundation/error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runInChild;
using testsupport::ScopedTempDir;

TEST(Error, WarningAndLogAppendLinesAndKeepExistingLog) {
  ScopedTempDir dir;
  testsupport::writeFile("log.log", "earlier run\n");
  Error error;
  error.Warning("");
  error.Log("");
  error.Warning("low memory");
  error.Log("plain line");
  EXPECT_EQ(readFile("log.log"), "earlier run\nWARNING: \n\nWARNING: low memory\nplain line\n");
}

TEST(Error, FatalWritesConsoleAndLogThenExitsWithStatusOne) {
  ScopedTempDir dir;
  auto result = runInChild([] {
    Error error;
    error.Log("before");
    error.Fatal("something broke");
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "FATAL ERROR: something broke\n");
  EXPECT_EQ(readFile("log.log"), "before\nFATAL ERROR: something broke\n");
}

TEST(Error, UnwritableLogFallsBackToConsoleWarning) {
  ScopedTempDir dir;
  // A directory named log.log cannot be opened as a file, even by root.
  ASSERT_EQ(mkdir("log.log", 0755), 0);
  auto result = runInChild([] {
    Error error;
    error.Warning("lost");
    error.Fatal("stop");
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console,
            "WARNING: Unable to open file log.log.\n"
            "FATAL ERROR: stop\n"
            "WARNING: Unable to open file log.log.\n");
}

TEST(Error, ConsoleVariantsOfWarningAndFatal) {
  ScopedTempDir dir;
  testsupport::writeFile("log.log", "earlier run\n");
  auto result = runInChild([] {
    Error error;
    error.WarningOnConsole("look here");
    // Refusals before the run may touch a file leave the log as it was.
    error.FatalOnConsole("bad command line");
  });
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.console, "WARNING: look here\nFATAL ERROR: bad command line\n");
  EXPECT_EQ(readFile("log.log"), "earlier run\nWARNING: look here\n");
}

// A user who sends the results of a run to a file must still see why it
// stopped: warnings and fatal lines on standard error, progress lines on
// standard output, and together in the order written.
TEST(Error, WarningAndFatalLinesGoToStandardError) {
  auto body = [] {
    Error error;
    std::cout << "progress 1\n";
    error.WarningOnConsole("look here");
    error.Warning("log only");
    ConsoleWrite("progress 2\n");
    error.Fatal("stop");
  };
  {
    ScopedTempDir dir;
    auto const apart = runInChild(body, testsupport::Streams::Apart);
    EXPECT_EQ(apart.exitStatus, 1);
    EXPECT_EQ(apart.standardOutput, "progress 1\nprogress 2\n");
    EXPECT_EQ(apart.standardError, "WARNING: look here\nFATAL ERROR: stop\n");
    EXPECT_EQ(readFile("log.log"), "WARNING: look here\nWARNING: log only\nFATAL ERROR: stop\n");
  }
  ScopedTempDir dir;
  auto const together = runInChild(body);
  EXPECT_EQ(together.console, "progress 1\nWARNING: look here\nprogress 2\nFATAL ERROR: stop\n");
}

// One warning text is logged at most repeatedLogLimit times; the rest are
// counted in one line when the run ends, before a fatal line if there is
// one, and a capture replayed gives the log that direct writes give.
TEST(Error, RepeatedWarningsAreLoggedAFewTimesThenCounted) {
  std::size_t const limit = repeatedLogLimit;
  auto warn = [limit] {
    Error error;
    for (std::size_t i = 0; i < limit + 50; ++i) {
      error.Warning("again");
      if (i == 3) error.Warning("once");
    }
  };
  std::string logged;
  for (std::size_t i = 0; i < limit; ++i) logged += (i == 4 ? "WARNING: once\n" : "") + std::string("WARNING: again\n");
  logged += "WARNING: again repeated 50 more times; not logged\n";
  struct Case {
    char const* name;
    std::function<void()> body;
    int status;
    std::string logEnd;
  };
  std::vector<Case> const cases = {
      // A second count call adds nothing: each copy is counted once.
      {"completed run", [&] { warn(); LogOmittedWarnings(); LogOmittedWarnings(); }, 0, ""},
      {"fatal end", [&] { warn(); Error().Fatal("stop"); }, 1, "FATAL ERROR: stop\n"},
      {"replayed capture",
       [&] {
         NodeDiagnostics diagnostics;
         diagnostics.Capture([&] {
           warn();
           Error().Fatal("stop");
         });
         diagnostics.Replay();
       },
       0, "FATAL ERROR: stop\n"},
  };
  for (Case const& c : cases) {
    ScopedTempDir dir;
    auto const result = runInChild(c.body);
    EXPECT_EQ(result.exitStatus, c.status) << c.name;
    EXPECT_EQ(readFile("log.log"), logged + c.logEnd) << c.name;
  }
}
