// Diagnostics: the one channel through which every class reports problems.
// Fatal messages go to the console and "log.log" and end the process with
// status 1; warnings and plain log lines go to "log.log" only.
//
// A thread that runs one node among others in parallel captures its lines
// instead (NodeDiagnostics::Capture): they are kept in the order written, and
// the run replays them on the console and in "log.log" when the node's turn
// comes, so that both show what a serial run shows. A fatal error on such a
// thread throws NodeFatalError after capturing its line, and the run ends
// the process at the node's turn.
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Thrown by Error::Fatal on a capturing thread in place of ending the process.
struct NodeFatalError {};

// The console and "log.log" lines of one node run on a worker thread.
// Append and Replay may be called from different threads.
class NodeDiagnostics {
public:
  // Runs part with the calling thread's lines captured here; a fatal error
  // (or any other exception) in part marks the capture and ends part.
  void Capture(std::function<void()> const& part);
  // Keeps text (whole lines) for the console (log false) or "log.log".
  void Append(bool log, std::string const& text);
  // Writes what has been kept so far, in order, and forgets it: console
  // text to std::cout, log text appended to "log.log" (with the console
  // warning of an unwritable log once per line, as a direct write gives).
  void Replay();
  // Forgets what has been kept and the failure marks: for lines that a
  // serial run would never have produced.
  void Clear();
  // Marks the node as ended by a fatal error, or by another exception.
  void SetFailed();
  void SetException(std::exception_ptr exception);
  bool Failed() const;
  std::exception_ptr Exception() const;

private:
  struct Segment {
    bool log;
    std::string text;
  };
  mutable std::mutex mutex;
  std::vector<Segment> segments;
  bool failed = false;
  std::exception_ptr exception;
};

class Error {
public:
  // Prints "FATAL ERROR: " + message on the console and in "log.log", then
  // ends the process with exit status 1 (the console is flushed first).
  // Never returns. On a capturing thread: captures the line and throws
  // NodeFatalError.
  [[noreturn]] void Fatal(std::string message) const;
  // As Fatal, but on the console only: for refusals made before the run may
  // touch any file, so that what an earlier run left stays as it was.
  [[noreturn]] void FatalOnConsole(std::string message) const;
  // Appends "WARNING: " + message to "log.log".
  void Warning(std::string message) const;
  // As Warning, and the same line on the console: for warnings the user must
  // see even when the run succeeds.
  void WarningOnConsole(std::string message) const;
  // Appends the bare message to "log.log".
  void Log(std::string message) const;
};

// Writes text (whole lines) to the console of the calling thread: std::cout
// without a flush, or the capture of the node that the thread runs.
void ConsoleWrite(std::string const& text);
