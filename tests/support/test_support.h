// Helpers shared by the test suite: a scratch working directory, file access,
// and running code or the built program in a child process so that fatal
// paths (which end the process) can be observed from outside.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Creates a fresh directory under the system temp folder, makes it the
// working directory, and on destruction goes back and removes it.
class ScopedTempDir {
public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
  std::string previous_;
};

std::string readFile(const std::string& name);          // "" when absent
std::vector<std::string> readLines(const std::string& name);
void writeFile(const std::string& name, const std::string& content);
bool fileExists(const std::string& name);

struct ProcessResult {
  int exitStatus = -1;      // exit code, or -1 when killed by a signal
  std::string console;      // everything written to standard output
};

// Runs body in a forked child with standard output captured; the child exits
// with 0 if body returns.
ProcessResult runInChild(const std::function<void()>& body);

// Runs a program with arguments in the current working directory, standard
// output captured (standard error goes to the same capture).
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args);

// Runs body in a child inside a fresh working directory and expects it to
// end with the fatal message: exit status 1, and "FATAL ERROR: " + message
// as the only console line and the only line of "log.log".
void ExpectFatal(const std::function<void()>& body, const std::string& message);

// Path of a file under tests/data.
std::string dataPath(const std::string& name);

}  // namespace testsupport
