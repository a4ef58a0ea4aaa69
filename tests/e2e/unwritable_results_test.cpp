// A run whose files cannot be written has failed: it ends with a fatal error
// naming the file and the system's reason, exit status 1 and no
// "computation.end", before its first row when the file cannot be created,
// and at the failing write when the disk fills up during the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_run.h"
#include "support/test_support.h"

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::ScopedTempDir;
using testsupport::writeFile;

std::string const shortProfile = "0 623 100 623";

std::string Reason(int errorNumber) { return std::strerror(errorNumber); }

// Every file of the working directory with its content; a link with where
// it points.
std::map<std::string, std::string> Folder() {
  std::map<std::string, std::string> files;
  for (auto const& entry : std::filesystem::directory_iterator(".")) {
    std::string const name = entry.path().filename().string();
    if (entry.is_symlink()) {
      files[name] = "<link to " + std::filesystem::read_symlink(entry.path()).string() + ">";
    } else {
      files[name] = entry.is_directory() ? "<folder>" : readFile(name);
    }
  }
  return files;
}

std::string Nodes(int count) {
  std::string lines = "nodes " + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) lines += "node " + std::to_string(i) + " " + std::to_string(i) + "e-3 0 0 1\n";
  return lines;
}

std::string const mechanics =
    "mechanicModel 6\nyoung 293 7.0e10\npoisson 293 0.345\ncristalloConstant 1e7 3.06 2.86e-10 cfc\n"
    "dislocations 1e12 0.3 0.5\ngrainSize 1e-4 0 10 4e4\nSSconstant Sc MPa_Wpct 0\n"
    "precipitateConstants Al3Sc 2e-9 triangularPath 1.65e11 0.2 0 10 1 0\n"
    "hardeningModel 4\nparametersForHardening 6e7 15\nstrainLoad load .txt\nhardeningComputation\n";

TEST(UnwritableResults, AFileThatCannotBeCreatedEndsTheRunAndLeavesTheFolderAsItWas) {
  struct Case {
    char const* name;
    std::string data;
    char const* folder;  // made in the working directory before the run, or none
    std::string message;
  };
  std::string const data = e2e::alscData(shortProfile, "");
  std::vector<Case> const cases = {
      {"no such folder", e2e::replaced(data, "resultsThermo 1", "nodir/resultsThermo 1"), nullptr,
       "Unable to open file:nodir/resultsThermo_0.dat (" + Reason(ENOENT) + ")"},
      // Refused to root as well: a file cannot hold another.
      {"a file in the path", e2e::replaced(data, "resultsThermo 1", "data/resultsThermo 1"), nullptr,
       "Unable to open file:data/resultsThermo_0.dat (" + Reason(ENOTDIR) + ")"},
      {"distribution file", e2e::replaced(data, "distribution 20", "nodir/distribution 20"), nullptr,
       "Unable to open file:nodir/distributionAl3Sc_0.dat (" + Reason(ENOENT) + ")"},
      {"mechanical file", e2e::alscData(shortProfile, mechanics), "resultsThermoMechanic_0.dat",
       "Unable to open file:resultsThermoMechanic_0.dat (" + Reason(EISDIR) + ")"},
      {"hardening-curves file", e2e::alscData(shortProfile, mechanics), "load_node0.dat",
       "Unable to open file:load_node0.dat (" + Reason(EISDIR) + ")"},
      // The last node's file: no node has written anything yet.
      {"a later node's file", e2e::alscData(shortProfile, "", Nodes(3)), "resultsThermo_2.dat",
       "Unable to open file:resultsThermo_2.dat (" + Reason(EISDIR) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    writeFile("data", c.data);
    writeFile("load.txt", "time eps\n0 0\n50 0.01\n100 0.02\n");
    // An earlier run's results, which a refused run must keep.
    writeFile("resultsThermo_0.dat", "earlier run\n");
    writeFile("distributionAl3Sc_0.dat", "earlier run\n");
    if (c.folder != nullptr) {
      ASSERT_EQ(mkdir(c.folder, 0755), 0);
    }
    std::map<std::string, std::string> const before = Folder();
    testsupport::ProcessResult const result = e2e::runKalinor({});
    e2e::ExpectFatal(result, c.message);
    std::map<std::string, std::string> after = Folder();
    after.erase("log.log");
    EXPECT_EQ(after, before);
  }
}

TEST(UnwritableResults, AnEndMarkerThatCannotBeRemovedEndsTheRunAtOnce) {
  // Left in place, an earlier run's marker would tell that this run
  // completed, whatever becomes of it.
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("computation.end", 0755), 0);
  writeFile("computation.end/keep", "");
  testsupport::ProcessResult const result = e2e::runData(e2e::alscData(shortProfile, ""));
  std::string const line = "FATAL ERROR: Unable to remove file:computation.end (" + Reason(ENOTEMPTY) + ")";
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(e2e::splitLines(result.console).back(), line);
  EXPECT_EQ(testsupport::readLines("log.log"), std::vector<std::string>{line});
  EXPECT_FALSE(fileExists("resultsThermo_0.dat"));
}

TEST(UnwritableResults, ABaseNameInAnExistingFolderRunsAsBefore) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("sub", 0755), 0);
  std::string const data = e2e::alscData(shortProfile, "");
  testsupport::ProcessResult const result = e2e::runData(
      e2e::replaced(e2e::replaced(data, "resultsThermo 1", "sub/resultsThermo 1"), "distribution 20", "sub/d 20"));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  std::vector<std::string> const console = e2e::splitLines(result.console);
  EXPECT_EQ(console[console.size() - 2], "Result files: sub/resultsThermo_0.dat, sub/dAl3Sc_0.dat");
  EXPECT_EQ(e2e::numericRows("sub/resultsThermo_0.dat", 3).front().front(), 0.0);
  EXPECT_EQ(readFile("log.log").find("Unable"), std::string::npos);
}

// A folder the user may not write, as a user whom permission bits bind.
TEST(UnwritableResults, AFolderThatCannotBeWrittenEndsTheRunBeforeItsFirstRow) {
  struct Case {
    char const* name;
    bool logLeft;  // an earlier run left a log.log that anyone may write
    std::string message;
  };
  std::vector<Case> const cases = {
      {"nothing left", false, "Unable to open file:log.log (" + Reason(EACCES) + ")"},
      // The clean-up cannot remove that log, and the run may append to it;
      // the marker of a complete run is the first file it cannot create.
      {"a log left", true, "Unable to open file:computation.end (" + Reason(EACCES) + ")"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    writeFile("data", e2e::alscData(shortProfile, ""));
    if (c.logLeft) {
      writeFile("log.log", "earlier run\n");
      ASSERT_EQ(chmod("log.log", 0666), 0);
    }
    ASSERT_EQ(chmod(".", 0555), 0);
    std::map<std::string, std::string> before = Folder();
    testsupport::ProcessResult const result = e2e::runUnprivileged({});
    if (result.exitStatus == e2e::unprivilegedSkip) GTEST_SKIP() << "no unprivileged user can run the program here";
    EXPECT_EQ(result.exitStatus, 1);
    std::vector<std::string> const errors = e2e::splitLines(result.standardError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "FATAL ERROR: " + c.message);
    // Before the check, each log line lost gives its console warning.
    for (std::size_t i = 0; i + 1 < errors.size(); ++i) EXPECT_EQ(errors[i], "WARNING: Unable to open file log.log.");
    EXPECT_EQ(result.standardOutput.find("Simulation time"), std::string::npos);
    if (c.logLeft) {
      EXPECT_EQ(testsupport::readLines("log.log").back(), "FATAL ERROR: " + c.message);
    } else {
      EXPECT_FALSE(fileExists("log.log"));
    }
    std::map<std::string, std::string> after = Folder();
    after.erase("log.log");
    before.erase("log.log");
    EXPECT_EQ(after, before);
  }
}

// The writer writes to a link's target: a target that cannot be created
// refuses the run before any file is touched.
TEST(UnwritableResults, ALinkToAFileThatCannotBeCreatedEndsTheRunAndLeavesTheFolderAsItWas) {
  struct Case {
    char const* name;
    std::vector<std::pair<char const*, char const*>> links;  // link, where it points
    int reason;
  };
  std::vector<Case> const cases = {
      {"into a missing folder", {{"distributionAl3Sc_0.dat", "nodir/distributionAl3Sc_0.dat"}}, ENOENT},
      // A relative link is read from its own folder: sub/next points to
      // sub/folder/d, not to folder/d, which could be created.
      {"a chain of links", {{"distributionAl3Sc_0.dat", "sub/next"}, {"sub/next", "folder/d"}}, ENOENT},
      {"to a folder", {{"distributionAl3Sc_0.dat", "folder"}}, EISDIR},
      {"a loop", {{"distributionAl3Sc_0.dat", "other"}, {"other", "distributionAl3Sc_0.dat"}}, ELOOP},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    writeFile("data", e2e::alscData(shortProfile, ""));
    writeFile("resultsThermo_0.dat", "earlier run\n");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    for (auto const& [link, target] : c.links) ASSERT_EQ(symlink(target, link), 0) << link;
    std::map<std::string, std::string> const before = Folder();
    testsupport::ProcessResult const result = e2e::runKalinor({});
    e2e::ExpectFatal(result, "Unable to open file:distributionAl3Sc_0.dat (" + Reason(c.reason) + ")");
    std::map<std::string, std::string> after = Folder();
    after.erase("log.log");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
  }
}

TEST(UnwritableResults, ALinkToAWritableFileIsWrittenThrough) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir("kept", 0755), 0);
  writeFile("kept/thermo.dat", "earlier run\n");
  ASSERT_EQ(symlink("kept/thermo.dat", "resultsThermo_0.dat"), 0);
  // A dangling link whose target can be created: the writer creates it.
  ASSERT_EQ(symlink("kept/distribution.dat", "distributionAl3Sc_0.dat"), 0);
  testsupport::ProcessResult const result = e2e::runData(e2e::alscData(shortProfile, ""));
  ASSERT_EQ(result.exitStatus, 0) << result.console;
  EXPECT_TRUE(fileExists("computation.end"));
  std::map<std::string, std::string> const files = Folder();
  EXPECT_EQ(files.at("resultsThermo_0.dat"), "<link to kept/thermo.dat>");
  EXPECT_EQ(files.at("distributionAl3Sc_0.dat"), "<link to kept/distribution.dat>");
  EXPECT_EQ(e2e::numericRows("kept/thermo.dat", 3).front().front(), 0.0);
  EXPECT_EQ(e2e::numericRows("kept/distribution.dat", 3).front().front(), 0.0);
}

TEST(UnwritableResults, ALinkIntoAFolderThatCannotBeWrittenEndsTheRunBeforeItsFirstRow) {
  ScopedTempDir dir;
  writeFile("data", e2e::alscData(shortProfile, ""));
  writeFile("resultsThermo_0.dat", "earlier run\n");
  ASSERT_EQ(chmod("resultsThermo_0.dat", 0666), 0);
  ASSERT_EQ(mkdir("locked", 0555), 0);
  ASSERT_EQ(symlink("locked/distributionAl3Sc_0.dat", "distributionAl3Sc_0.dat"), 0);
  ASSERT_EQ(chmod(".", 0777), 0);
  std::map<std::string, std::string> const before = Folder();
  testsupport::ProcessResult const result = e2e::runUnprivileged({});
  if (result.exitStatus == e2e::unprivilegedSkip) GTEST_SKIP() << "no unprivileged user can run the program here";
  e2e::ExpectFatal(result, "Unable to open file:distributionAl3Sc_0.dat (" + Reason(EACCES) + ")");
  std::map<std::string, std::string> after = Folder();
  after.erase("log.log");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(std::filesystem::is_empty("locked"));
}

// A disk that fills up during the run: the child may not grow a file past
// limit bytes, and a write beyond fails with EFBIG.
testsupport::ProcessResult RunWithFileSizeLimit(std::string const& threads, rlim_t limit) {
  return testsupport::runInChild([&threads, limit] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit const size = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
    setenv("KALINOR_THREADS", threads.c_str(), 1);
    execl(KALINOR_BINARY, KALINOR_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  });
}

std::size_t LargestFileOfNode(std::map<std::string, std::string> const& files, int node) {
  std::size_t largest = 0;
  std::string const tail = "_" + std::to_string(node) + ".dat";
  for (auto const& [name, content] : files) {
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      largest = std::max(largest, content.size());
  }
  return largest;
}

TEST(UnwritableResults, AWriteThatFailsDuringTheRunEndsItAsOnOneThread) {
  // Unconnected nodes, node 1 running longer than the others: only its
  // files outgrow the limit, half-way through its run. Connected nodes: all
  // outgrow it, the run ends at node 0's commit.
  struct Case {
    char const* name;
    std::string extra;
    int failingNode;
  };
  std::vector<Case> const cases = {
      {"nodes on threads", "nodeProperty 1 1 temperatureProfile 0 623 300 623\n", 1},
      {"lock-step", "connect 0 1 1e-3\nconnect 1 2 1e-3\n", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const data = e2e::alscData("0 623 10 623", c.extra + "notVerbose\n", Nodes(3));
    // The complete run sets the limit between the sizes the nodes reach.
    std::map<std::string, std::string> complete;
    {
      ScopedTempDir dir;
      ASSERT_EQ(e2e::runData(data).exitStatus, 0);
      complete = Folder();
    }
    std::size_t const failing = LargestFileOfNode(complete, c.failingNode);
    std::size_t const others = c.failingNode == 0 ? 0 : LargestFileOfNode(complete, 0);
    ASSERT_LT(others, failing);
    std::size_t const limit = (others + failing) / 2;

    std::map<std::string, std::string> serial;
    std::string serialConsole;
    for (std::string const threads : {"1", "3"}) {
      SCOPED_TRACE(threads + " threads");
      ScopedTempDir dir;
      writeFile("data", data);
      testsupport::ProcessResult const result = RunWithFileSizeLimit(threads, limit);
      ASSERT_EQ(result.exitStatus, 1) << result.console;
      std::string const last = e2e::splitLines(result.console).back();
      std::string const start = "FATAL ERROR: Unable to write file:";
      std::string const end = "_" + std::to_string(c.failingNode) + ".dat (" + Reason(EFBIG) + ")";
      EXPECT_EQ(last.compare(0, start.size(), start), 0) << last;
      ASSERT_GE(last.size(), end.size());
      EXPECT_EQ(last.substr(last.size() - end.size()), end);
      EXPECT_EQ(testsupport::readLines("log.log").back(), last);
      EXPECT_FALSE(fileExists("computation.end"));
      std::map<std::string, std::string> const files = Folder();
      if (c.failingNode == 1) {
        // Node 0 completed before node 1 failed, as in a serial run.
        EXPECT_EQ(files.at("resultsThermo_0.dat"), complete.at("resultsThermo_0.dat"));
        EXPECT_EQ(files.at("distributionAl3Sc_0.dat"), complete.at("distributionAl3Sc_0.dat"));
      }
      if (threads == "1") {
        serial = files;
        serialConsole = result.console;
      } else {
        EXPECT_EQ(result.console, serialConsole);
        EXPECT_EQ(files.at("log.log"), serial.at("log.log"));
      }
    }
  }
}

}  // namespace
