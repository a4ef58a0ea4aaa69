/*
 * Gives the tests scratch directories, whole-file reads and writes, and child processes whose
 * output is captured. ScopedTempDir makes a fresh directory, switches into it, and on destruction
 * switches back and deletes it. runInChild and runProgram both fork. The child sends its standard
 * streams to temporary files through redirect, while the parent waits in collect, reads those
 * files into a ProcessResult and removes them. ExpectFatal combines these pieces to check that a
 * body fails with exit status 1 and writes the same single line to standard error and to log.log.
 */
#include "support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace testsupport {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kalinor-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy
  // rather than the string's own characters.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
  // The old directory is saved before switching, so the destructor can return there before
  // removing the temporary one.
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  // Tests may leave read-only files or folders behind; make them removable.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void writeFile(const std::string& name, const std::string& content) {
  std::ofstream out(name, std::ios::binary);
  out << content;
}

bool fileExists(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0;
}

namespace {

struct CaptureFiles {
  std::string output;  // standard output, and standard error too when together
  std::string error;   // standard error when apart, else empty
};

std::string captureFileName() {
  // The process id together with this counter gives every capture in one process its own name and
  // keeps it apart from other processes' files.
  static int counter = 0;
  return (std::filesystem::temp_directory_path() /
          ("kalinor-capture-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
      .string();
}

CaptureFiles captureFiles(Streams streams) {
  CaptureFiles files{captureFileName(), ""};
  if (streams == Streams::Apart) files.error = captureFileName();
  return files;
}

// In the child: both streams into one file (one open file, so the lines keep
// the order of writing), or each into its own.
void redirect(const CaptureFiles& files) {
  // Flushing first sends any buffered text to the old streams before they are reopened onto the
  // capture files.
  std::fflush(stdout);
  std::fflush(stderr);
  if (std::freopen(files.output.c_str(), "w", stdout) == nullptr) _exit(99);
  if (files.error.empty()) {
    dup2(fileno(stdout), STDERR_FILENO);
  } else if (std::freopen(files.error.c_str(), "w", stderr) == nullptr) {
    _exit(99);
  }
}

ProcessResult collect(pid_t child, const CaptureFiles& files) {
  int status = 0;
  waitpid(child, &status, 0);
  ProcessResult result;
  // A child ended by a signal, such as the alarm a test sets, has no exit code and is reported as
  // -1.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (files.error.empty()) {
    result.console = readFile(files.output);
  } else {
    result.streams = Streams::Apart;
    result.standardOutput = readFile(files.output);
    result.standardError = readFile(files.error);
    std::remove(files.error.c_str());
  }
  std::remove(files.output.c_str());
  return result;
}

}  // namespace

ProcessResult runInChild(const std::function<void()>& body, Streams streams) {
  const CaptureFiles files = captureFiles(streams);
  // Without this flush, text still buffered in the parent would be copied into the child and
  // written a second time.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    redirect(files);
    body();
    std::fflush(stdout);
    // exit rather than _exit flushes the reopened streams into the capture files; a body that
    // calls _exit itself passes its own status through.
    std::exit(0);
  }
  return collect(child, files);
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         Streams streams) {
  const CaptureFiles files = captureFiles(streams);
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    redirect(files);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv could not start the program.
    _exit(127);
  }
  return collect(child, files);
}

void ExpectFatal(const std::function<void()>& body, const std::string& message) {
  ScopedTempDir dir;
  const ProcessResult result = runInChild(body, Streams::Apart);
  // Built after dir has become current, so <cwd> names the directory the child inherited and wrote
  // log.log in.
  const std::string line = "FATAL ERROR: " + withWorkingDirectory(message) + "\n";
  EXPECT_EQ(result.exitStatus, 1) << message;
  EXPECT_EQ(result.standardError, line);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(readFile("log.log"), line);
}

std::string withWorkingDirectory(std::string text) {
  std::string const directory = std::filesystem::current_path().string();
  // Searching on from past the inserted directory stops a directory name that itself contains
  // "<cwd>" from being replaced again. For example, "<cwd>/a" with /tmp/x current becomes
  // "/tmp/x/a".
  for (std::size_t at = text.find("<cwd>"); at != std::string::npos; at = text.find("<cwd>", at + directory.size()))
    text.replace(at, 5, directory);
  return text;
}

std::string dataPath(const std::string& name) { return std::string(KALINOR_TEST_DATA_DIR) + "/" + name; }

}  // namespace testsupport
