#include "foundation/error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
