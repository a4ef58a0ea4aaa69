#include "foundation/error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Once the run requires its log, a line that cannot reach it ends the run on
// the console alone; a line lost before is reported when the log is
// required; a fatal line is never turned into another.
TEST(Error, RequiredLogEndsTheRunWhenALineIsLost) {
  bool const fullDisk = access("/dev/full", W_OK) == 0;
  std::string const unwritable = "WARNING: Unable to open file log.log.\n";
  std::string const notAFile = "FATAL ERROR: Unable to open file:log.log (" + std::string(std::strerror(EISDIR)) + ")\n";
  struct Case {
    char const* name;
    std::function<void()> body;
    int status;
    std::string console;
  };
  std::vector<Case> cases = {
      {"line lost before",
       [] {
         mkdir("log.log", 0755);
         Error().Log("lost");
         RequireLog();
         Error().Log("never reached");
       },
       1, unwritable + notAFile},
      {"log gone after",
       [] {
         RequireLog();
         std::remove("log.log");
         mkdir("log.log", 0755);
         Error().Warning("lost");
       },
       1, notAFile},
      {"fatal line lost after",
       [] {
         RequireLog();
         mkdir("log.log", 0755);
         Error().Fatal("stop");
       },
       1, "FATAL ERROR: stop\n" + unwritable},
  };
  if (fullDisk) {
    cases.push_back({"full disk",
                     [] {
                       symlink("/dev/full", "log.log");
                       RequireLog();
                       Error().Warning("lost");
                     },
                     1,
                     "FATAL ERROR: Unable to write file:log.log (" + std::string(std::strerror(ENOSPC)) + ")\n"});
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    auto const result = runInChild(c.body);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.console, c.console);
  }
  // The case just short of them: a log that can be written.
  ScopedTempDir dir;
  auto const result = runInChild([] {
    RequireLog();
    Error().Warning("kept");
  });
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(readFile("log.log"), "WARNING: kept\n");
}

// The probe of a result file tells why it cannot be written, and leaves the
// folder as it was.
TEST(Error, WriteRefusalNamesTheReasonAndChangesNothing) {
  ScopedTempDir dir;
  testsupport::writeFile("earlier.dat", "earlier run\n");
  testsupport::writeFile("afile", "");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  struct Case {
    char const* name;
    int refusal;
  };
  std::vector<Case> const cases = {
      {"earlier.dat", 0}, {"new.dat", 0},           {"folder/new.dat", 0},   {"/dev/null", 0},
      {"nodir/x.dat", ENOENT}, {"afile/x.dat", ENOTDIR}, {"folder", EISDIR},
  };
  for (Case const& c : cases) EXPECT_EQ(WriteRefusal(c.name), c.refusal) << c.name;
  EXPECT_EQ(readFile("earlier.dat"), "earlier run\n");
  EXPECT_FALSE(testsupport::fileExists("new.dat"));
  EXPECT_FALSE(testsupport::fileExists("folder/new.dat"));
  // Permission bits do not stop root, which may write a read-only file.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod("earlier.dat", 0444), 0);
    EXPECT_EQ(WriteRefusal("earlier.dat"), EACCES);
  }
}
