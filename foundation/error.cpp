#include "foundation/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const logFileName = "log.log";
const char* const unwritableLog = "WARNING: Unable to open file log.log.";

thread_local NodeDiagnostics* capture = nullptr;

// Set by RequireLog: a log line that cannot be written ends the run.
std::atomic<bool> logRequired{false};

// The first log line lost before RequireLog, for RequireLog to report.
struct LogLoss {
  std::mutex mutex;
  bool lost = false;
  bool opened = false;  // the log opened, and the write failed
  int errorNumber = 0;
};

LogLoss& FirstLogLoss() {
  // Never destroyed: a fatal error may end the process from any point.
  static LogLoss* const loss = new LogLoss();
  return *loss;
}

// Writes whole lines to standard error. Standard output is flushed first so
// that the two streams, shown on one terminal, keep the order of writing.
void WriteError(std::string const& text) {
  std::cout.flush();
  std::cerr << text;
  std::cerr.flush();
}

// The log cannot hold the run's messages: the fatal line goes to standard
// error only.
[[noreturn]] void EndForLog(bool opened, int errorNumber) {
  WriteError(std::string("FATAL ERROR: Unable to ") + (opened ? "write" : "open") + " file:" + logFileName +
             " (" + SystemReason(errorNumber) + ")\n");
  // Node threads may still be running: _Exit leaves the static objects they
  // use alone, so the C streams are flushed here instead.
  std::fflush(nullptr);
  std::_Exit(1);
}

// Appends text (whole lines) to the log. The log is opened for every write
// so that each line is on disk when the call returns, even if the process
// is killed right after. On failure, once RequireLog has been called, the
// run ends unless the text is itself a fatal line; before, the console
// warning once per line.
void AppendToLog(const std::string& text, bool fatalLine = false) {
  errno = 0;
  std::ofstream log(logFileName, std::ios::out | std::ios::app);
  bool const opened = log.is_open();
  if (opened) {
    log << text;
    log.close();
    if (!log.fail()) return;
  }
  int const errorNumber = errno;
  if (logRequired.load() && !fatalLine) EndForLog(opened, errorNumber);
  {
    LogLoss& loss = FirstLogLoss();
    std::lock_guard<std::mutex> lock(loss.mutex);
    if (!loss.lost) {
      loss.lost = true;
      loss.opened = opened;
      loss.errorNumber = errorNumber;
    }
  }
  for (char c : text) {
    if (c == '\n') WriteError(std::string(unwritableLog) + '\n');
  }
}

// The copies of each warning text given in the run, in the order the texts
// were first given. Used from the main thread; the lock only guards against
// a warning given elsewhere while the main thread replays a capture.
class WarningLimit {
public:
  // Counts copies more of message; returns how many of them may be logged.
  std::size_t Admit(std::string const& message, std::size_t copies) {
    std::lock_guard<std::mutex> lock(mutex);
    auto const found = position.find(message);
    std::size_t at = 0;
    if (found == position.end()) {
      at = texts.size();
      position.emplace(message, at);
      texts.push_back({message, 0, 0});
    } else {
      at = found->second;
    }
    Text& text = texts[at];
    std::size_t const room = text.given < repeatedLogLimit ? repeatedLogLimit - text.given : 0;
    text.given += copies;
    return copies < room ? copies : room;
  }

  // The count lines of what was left out since the last call.
  std::string OmittedLines() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string lines;
    for (Text& text : texts) {
      if (text.given <= repeatedLogLimit) continue;
      std::size_t const omitted = text.given - repeatedLogLimit - text.reported;
      if (omitted == 0) continue;
      lines += "WARNING: " + text.message + " repeated " + std::to_string(omitted) +
               " more times; not logged\n";
      text.reported += omitted;
    }
    return lines;
  }

private:
  struct Text {
    std::string message;
    std::size_t given;     // copies given so far
    std::size_t reported;  // copies left out and already counted in the log
  };
  std::mutex mutex;
  std::unordered_map<std::string, std::size_t> position;
  std::vector<Text> texts;
};

WarningLimit& Limit() {
  // Never destroyed: a fatal error may end the process from any point.
  static WarningLimit* const limit = new WarningLimit();
  return *limit;
}

// What the warning kinds write, directly or at replay.
void WriteWarning(std::string const& message, bool toConsole, std::size_t copies) {
  std::size_t const admitted = Limit().Admit(message, copies);
  std::string const line = "WARNING: " + message + '\n';
  for (std::size_t i = 0; i < admitted; ++i) {
    if (toConsole) WriteError(line);
    AppendToLog(line);
  }
}

void WriteFatal(std::string const& line) {
  WriteError(line);
  AppendToLog(Limit().OmittedLines() + line, true);
}

// The file that a writer opening name would create, name being missing: name
// itself or, for a symbolic link to a missing file, the end of its chain of
// links. 0 with target set, EEXIST when a file was made meanwhile, or the
// errno value that ends the chain (ELOOP past the system's own limit).
int MissingTarget(std::string name, std::string& target) {
  int const maximumLinks = 40;
  for (int links = 0; links <= maximumLinks; ++links) {
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      target = name;
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) return EEXIST;
    char link[PATH_MAX];
    ssize_t const length = readlink(name.c_str(), link, sizeof link);
    if (length < 0) return errno;
    if (length == 0) return ENOENT;
    if (static_cast<std::size_t>(length) == sizeof link) return ENAMETOOLONG;
    // A relative link is read from the folder that holds it.
    std::size_t const slash = name.rfind('/');
    name = link[0] == '/' || slash == std::string::npos ? std::string(link, length)
                                                        : name.substr(0, slash + 1) + std::string(link, length);
  }
  return ELOOP;
}

}  // namespace

std::string SystemReason(int errorNumber) {
  if (errorNumber == 0) return "no reason given by the system";
  return std::strerror(errorNumber);
}

int WriteRefusal(std::string const& fileName) {
  char const* const name = fileName.c_str();
  struct stat status;
  if (stat(name, &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) {
      // Opening a FIFO would wait for its reader, and closing it again would
      // end the reader's input.
      return faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
    int const file = open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file < 0) return errno;
    close(file);
    return 0;
  }
  if (errno != ENOENT) return errno;
  std::string target;
  int const missing = MissingTarget(fileName, target);
  if (missing != 0) return missing == EEXIST ? 0 : missing;
  int const file = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // EEXIST: a file made meanwhile; the writer itself will tell.
  if (file < 0) return errno == EEXIST ? 0 : errno;
  close(file);
  unlink(target.c_str());
  return 0;
}

void RequireLog() {
  {
    LogLoss& loss = FirstLogLoss();
    std::lock_guard<std::mutex> lock(loss.mutex);
    if (loss.lost) EndForLog(loss.opened, loss.errorNumber);
  }
  int const refusal = WriteRefusal(logFileName);
  if (refusal != 0) EndForLog(false, refusal);
  logRequired.store(true);
}

void LogOmittedWarnings() {
  std::string const lines = Limit().OmittedLines();
  if (!lines.empty()) AppendToLog(lines);
}

void NodeDiagnostics::Capture(std::function<void()> const& part) {
  NodeDiagnostics* const previous = capture;
  capture = this;
  try {
    part();
  } catch (NodeFatalError const&) {
    // Error::Fatal has kept the line and marked the failure.
  } catch (...) {
    SetException(std::current_exception());
  }
  capture = previous;
}

void NodeDiagnostics::Append(LineKind kind, std::string const& text) {
  std::lock_guard<std::mutex> lock(mutex);
  if (kind == LineKind::Warning || kind == LineKind::ConsoleWarning) {
    std::size_t& copies = kept[text];
    if (copies >= repeatedLogLimit) {
      ++countedOnly[text];
      return;
    }
    ++copies;
    segments.push_back({kind, text});
    return;
  }
  if (!segments.empty() && segments.back().kind == kind && kind != LineKind::Fatal) {
    segments.back().text += text;
  } else {
    segments.push_back({kind, text});
  }
}

void NodeDiagnostics::Replay() {
  std::vector<Segment> pending;
  std::unordered_map<std::string, std::size_t> counted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    pending.swap(segments);
    counted.swap(countedOnly);
    kept.clear();
  }
  // Copies counted only come after every kept copy of their text, and a
  // fatal line ends the capture: they are counted before it.
  auto countLeftOut = [&counted]() {
    for (auto const& entry : counted) Limit().Admit(entry.first, entry.second);
    counted.clear();
  };
  for (Segment const& segment : pending) {
    switch (segment.kind) {
      case LineKind::Output:
        std::cout << segment.text;
        break;
      case LineKind::Log:
        AppendToLog(segment.text);
        break;
      case LineKind::Warning:
        WriteWarning(segment.text, false, 1);
        break;
      case LineKind::ConsoleWarning:
        WriteWarning(segment.text, true, 1);
        break;
      case LineKind::Fatal:
        countLeftOut();
        WriteFatal(segment.text);
        break;
    }
  }
  countLeftOut();
}

void NodeDiagnostics::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  segments.clear();
  kept.clear();
  countedOnly.clear();
  failed = false;
  exception = nullptr;
}

void NodeDiagnostics::SetFailed() {
  std::lock_guard<std::mutex> lock(mutex);
  failed = true;
}

void NodeDiagnostics::SetException(std::exception_ptr value) {
  std::lock_guard<std::mutex> lock(mutex);
  exception = value;
}

bool NodeDiagnostics::Failed() const {
  std::lock_guard<std::mutex> lock(mutex);
  return failed;
}

std::exception_ptr NodeDiagnostics::Exception() const {
  std::lock_guard<std::mutex> lock(mutex);
  return exception;
}

void Error::Fatal(std::string message) const {
  const std::string line = "FATAL ERROR: " + message + '\n';
  if (capture != nullptr) {
    capture->Append(LineKind::Fatal, line);
    capture->SetFailed();
    throw NodeFatalError();
  }
  WriteFatal(line);
  std::exit(1);
}

void Error::UnableToOpen(std::string const& fileName, int errorNumber) const {
  Fatal("Unable to open file:" + fileName + " (" + SystemReason(errorNumber) + ")");
}

void Error::UnableToWrite(std::string const& fileName, int errorNumber) const {
  Fatal("Unable to write file:" + fileName + " (" + SystemReason(errorNumber) + ")");
}

void Error::FatalOnConsole(std::string message) const {
  WriteError("FATAL ERROR: " + message + '\n');
  std::exit(1);
}

void Error::Warning(std::string message) const {
  if (capture != nullptr) {
    capture->Append(LineKind::Warning, message);
  } else {
    WriteWarning(message, false, 1);
  }
}

void Error::WarningOnConsole(std::string message) const {
  if (capture != nullptr) {
    capture->Append(LineKind::ConsoleWarning, message);
  } else {
    WriteWarning(message, true, 1);
  }
}

void Error::Log(std::string message) const {
  if (capture != nullptr) {
    capture->Append(LineKind::Log, message + '\n');
  } else {
    AppendToLog(message + '\n');
  }
}

void ConsoleWrite(std::string const& text) {
  if (capture != nullptr) {
    capture->Append(LineKind::Output, text);
  } else {
    std::cout << text;
  }
}
