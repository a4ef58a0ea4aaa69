// Helpers shared by the test suite: a scratch working directory, file access,
// and running code or the built program in a child process so that fatal
// paths (which end the process) can be observed from outside.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Whether this build runs under AddressSanitizer, where a run of the program
// costs some twenty times what it costs in Release.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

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

// How a child's two output streams are captured. The order of the lines
// of both together, as a terminal shows them, and the stream each line
// went to cannot both be had from one run: a test picks one.
enum class Streams {
  Together,  // console: standard output and standard error, in the order written
  Apart      // standardOutput and standardError, each on its own
};

struct ProcessResult {
  int exitStatus = -1;         // exit code, or -1 when killed by a signal
  Streams streams = Streams::Together;
  std::string console;         // Together: both streams in the order written; Apart: empty
  std::string standardOutput;  // Apart only
  std::string standardError;   // Apart only
};

// Runs body in a forked child with its output captured; the child exits
// with 0 if body returns.
ProcessResult runInChild(const std::function<void()>& body, Streams streams = Streams::Together);

// Runs a program with arguments in the current working directory, its
// output captured.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         Streams streams = Streams::Together);

// Runs body in a child inside a fresh working directory and expects it to
// end with the fatal message: exit status 1, "FATAL ERROR: " + message as
// the only line of standard error and of "log.log", nothing on standard
// output.
void ExpectFatal(const std::function<void()>& body, const std::string& message);

// text with every "<cwd>" replaced by the working directory: for expected
// messages that name it, written in tables before the test's folder exists.
std::string withWorkingDirectory(std::string text);

// What a message about a file named in the data file and not found adds,
// with "<cwd>" for the working directory.
inline std::string const lookedForInWorkingDirectory =
    " (looked for relative to the working directory <cwd>; -path applies to the data file only)";

// The strength model of the Al-Sc alloy that the mechanical tests load:
// model 6 with its elastic, dislocation, grain and precipitate constants.
inline std::string const alScStrengthLines =
    "mechanicModel 6\n"
    "SSconstant Sc MPa_Wpct 12\n"
    "young 300 7e10\n"
    "poisson 300 0.3\n"
    "dislocations 1e12 0.3 0.5\n"
    "cristalloConstant 1e7 3.06 2.86e-10 cfc\n"
    "grainSize 1e-4 0 10 4e4\n"
    "precipitateConstants Al3Sc 2e-9 triangularPath 2e11 0.25 0 10 1 0\n";

// Path of a file under tests/data.
std::string dataPath(const std::string& name);

}  // namespace testsupport
