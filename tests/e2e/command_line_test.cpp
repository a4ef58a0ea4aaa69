// The command line is checked before the run deletes or writes anything:
// help, unknown arguments, options without their value and a data file that
// cannot be read leave the files of an earlier run exactly as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_run.h"
#include "foundation/input.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedTempDir;

// Name and content of every file in the working directory.
std::map<std::string, std::string> FolderContent() {
  std::map<std::string, std::string> files;
  for (auto const& entry : std::filesystem::directory_iterator("."))
    files[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : testsupport::readFile(entry.path().string());
  return files;
}

std::string const welcome = "Welcome to Kalinor v3.0\n";

// What a complete earlier run leaves beside its data file.
void WriteEarlierRun() {
  testsupport::writeFile("log.log", "Constant parameters values\nearlier log\n");
  testsupport::writeFile("computation.end", "");
  testsupport::writeFile("resultsThermo_0.dat", "earlier results\n");
  testsupport::writeFile("distributionAl3Sc_0.dat", "earlier distribution\n");
}

// A command line refused before any file is touched: the usage and the
// fatal line on standard error, status 1, and no log.log written.
void ExpectRefused(testsupport::ProcessResult const& result, std::string const& fatal) {
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, welcome);
  EXPECT_EQ(result.standardError, CommandLineUsage() + "FATAL ERROR: " + fatal + "\n");
}

struct CommandLineCase {
  std::vector<std::string> args;
  int exitStatus;
  std::string fatal;  // "" for help
};

TEST(CommandLine, HelpAndRefusalsLeaveAnEarlierRunUntouched) {
  std::vector<CommandLineCase> const cases = {
      {{"-h"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"-file", "data", "--help"}, 0, ""},
      {{"--version"}, 1, "Unknown argument '--version'"},
      {{"-fiel", "data"}, 1, "Unknown argument '-fiel'"},
      {{"data"}, 1, "Unknown argument 'data'"},
      {{"-file", "data", "extra"}, 1, "Unknown argument 'extra'"},
      {{"-path", "./", "-file"}, 1, "Kalinor have been launch with an incorrect number of arguments: -file lacks its value"},
      {{"-file"}, 1, "Kalinor have been launch with an incorrect number of arguments: -file lacks its value"},
      {{"-path"}, 1, "Kalinor have been launch with an incorrect number of arguments: -path lacks its value"},
      {{"-path", "-file"}, 1, "Kalinor have been launch with an incorrect number of arguments: -file lacks its value"},
  };
  for (CommandLineCase const& c : cases) {
    std::string joined;
    for (std::string const& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    ScopedTempDir dir;
    // What a complete earlier run leaves, data file included.
    testsupport::writeFile("data", e2e::alscData("0 623 100 623", ""));
    WriteEarlierRun();
    std::map<std::string, std::string> const before = FolderContent();

    // Help is the output asked for; a refusal's usage is part of its
    // error report, on standard error with the fatal line.
    auto const result = e2e::runKalinor(c.args, e2e::Streams::Apart);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    if (c.fatal.empty()) {
      EXPECT_EQ(result.standardOutput, welcome + CommandLineUsage());
      EXPECT_EQ(result.standardError, "");
    } else {
      EXPECT_EQ(result.standardOutput, welcome);
      EXPECT_EQ(result.standardError, CommandLineUsage() + "FATAL ERROR: " + c.fatal + "\n");
    }
    EXPECT_EQ(FolderContent(), before);
  }
}

// Most often a run started in the wrong folder, or a name mistyped: like a
// wrong argument, it costs nothing of an earlier run there.
TEST(CommandLine, ADataFileThatCannotBeReadIsRefusedBeforeAnEarlierRunIsTouched) {
  struct DataCase {
    char const* name;
    std::vector<std::string> args;
    std::string fatal;
  };
  std::vector<DataCase> const cases = {
      {"no data file", {}, "File data not found"},
      {"a mistyped name", {"-file", "nothere.txt"}, "File nothere.txt not found"},
      // Scripts match the start; the rest says why a name that exists is refused.
      {"a folder named like the data file", {"-file", "runs"},
       "File runs not found; it is a directory, not a data file"},
      {"a folder as prefix and name", {"-path", "./", "-file", "runs/"},
       "File ./runs/ not found; it is a directory, not a data file"},
      {"a path without its slash", {"-path", "runs", "-file", "data"},
       "File runsdata not found; -path runs is a directory: did you mean -path runs/ ?"},
  };
  for (DataCase const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::filesystem::create_directory("runs");
    testsupport::writeFile("runs/data", e2e::alscData("0 623 100 623", ""));
    WriteEarlierRun();
    std::map<std::string, std::string> const before = FolderContent();
    ExpectRefused(e2e::runKalinor(c.args, e2e::Streams::Apart), c.fatal);
    EXPECT_EQ(FolderContent(), before);
  }
  {
    SCOPED_TRACE("a data file its user may not read");
    ScopedTempDir dir;
    testsupport::writeFile("data", e2e::alscData("0 623 100 623", ""));
    ASSERT_EQ(chmod("data", 0), 0);
    WriteEarlierRun();
    // The user could delete or replace every file of the earlier run.
    ASSERT_EQ(chmod(".", 0777), 0);
    for (char const* name : {"log.log", "computation.end", "resultsThermo_0.dat", "distributionAl3Sc_0.dat"})
      ASSERT_EQ(chmod(name, 0666), 0);
    std::map<std::string, std::string> const before = FolderContent();
    testsupport::ProcessResult const result = e2e::runUnprivileged({});
    if (result.exitStatus == e2e::unprivilegedSkip) GTEST_SKIP() << "no unprivileged user can run the program here";
    ExpectRefused(result, "File data not found");
    EXPECT_EQ(FolderContent(), before);
  }
}

TEST(CommandLine, UsageNamesTheOptionsTheDefaultTheStatusesAndWhereResultsGo) {
  std::string const usage = CommandLineUsage();
  for (std::string const part : {"-path", "-file", "-h, --help", "default: data", "working directory",
                                 "0 after a complete run", "1 after a fatal error", "KALINOR_THREADS=N",
                                 "README.md"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(CommandLine, TheArgumentAfterAnOptionIsItsValueWhateverItsSpelling) {
  ScopedTempDir dir;
  // "-h" after -file names the data file; it is not a request for help.
  ExpectRefused(e2e::runKalinor({"-file", "-h"}, e2e::Streams::Apart), "File -h not found");
  // A value spelled as an option acts as one: -file -path x reads x-path.
  testsupport::writeFile("x-path", e2e::alscData("0 623 100 623", ""));
  EXPECT_EQ(e2e::runKalinor({"-file", "-path", "x"}).exitStatus, 0);
  EXPECT_TRUE(testsupport::fileExists("computation.end"));
}

// The data file is the prefix and the name joined as written: a directory
// given without its '/' gets a hint, anything else the plain message.
TEST(CommandLine, APathThatNamesADirectoryWithoutItsSlashGetsAHint) {
  struct PathCase {
    std::string path;
    std::string fatal;
  };
  std::vector<PathCase> const cases = {
      {"runs", "File runsdata not found; -path runs is a directory: did you mean -path runs/ ?"},
      {"runs/sub", "File runs/subdata not found; -path runs/sub is a directory: did you mean -path runs/sub/ ?"},
      {"runs/", "File runs/missing not found"},
      {"nowhere", "File nowheredata not found"},
      {"plain", "File plaindata not found"},
  };
  for (PathCase const& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedTempDir dir;
    std::filesystem::create_directories("runs/sub");
    testsupport::writeFile("runs/data", e2e::alscData("0 623 100 623", ""));
    testsupport::writeFile("plain", "a file, not a directory\n");
    std::string const file = c.path == "runs/" ? "missing" : "data";
    ExpectRefused(e2e::runKalinor({"-path", c.path, "-file", file}, e2e::Streams::Apart), c.fatal);
    EXPECT_FALSE(testsupport::fileExists("log.log"));
  }
  // With its '/' the same directory holds the data file.
  ScopedTempDir dir;
  std::filesystem::create_directory("runs");
  testsupport::writeFile("runs/data", e2e::alscData("0 623 100 623", ""));
  EXPECT_EQ(e2e::runKalinor({"-path", "runs/", "-file", "data"}).exitStatus, 0);
  EXPECT_TRUE(testsupport::fileExists("computation.end"));
}

}  // namespace
