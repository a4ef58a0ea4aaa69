// Diagnostics: the one channel through which every class reports problems.
// Fatal messages go to the console and "log.log" and end the process with
// status 1; warnings and plain log lines go to "log.log" only. Every
// "WARNING: " and "FATAL ERROR: " line of the console goes to standard
// error, standard output being flushed first, so that a user who redirects
// the results of a run to a file still sees why it stopped; progress and
// echo lines stay on standard output.
//
// Until RequireLog is called, a line that cannot be written to "log.log"
// gives the console warning "WARNING: Unable to open file log.log."
// instead; after it, such a line ends the run.
//
// One warning text goes to "log.log" at most repeatedLogLimit times per run
// (a warning given at every step would otherwise fill the disk); the count
// of those left out is logged when the run ends, fatal or not.
//
// A thread that runs one node among others in parallel captures its lines
// instead (NodeDiagnostics::Capture): they are kept in the order written, and
// the run replays them on the console and in "log.log" when the node's turn
// comes, so that both show what a serial run shows. A fatal error on such a
// thread throws NodeFatalError after capturing its line, and the run ends
// the process at the node's turn.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Thrown by Error::Fatal on a capturing thread in place of ending the process.
struct NodeFatalError {};

// Where a captured line goes when it is replayed.
enum class LineKind {
  Output,          // standard output
  Log,             // "log.log"
  Warning,         // "log.log", within the per-run limit of its text
  ConsoleWarning,  // standard error and "log.log", within that limit
  Fatal            // standard error and "log.log", after the count of left-out warnings
};

// The console and "log.log" lines of one node run on a worker thread.
// Append and Replay may be called from different threads.
class NodeDiagnostics {
public:
  // Runs part with the calling thread's lines captured here; a fatal error
  // (or any other exception) in part marks the capture and ends part.
  void Capture(std::function<void()> const& part);
  // Keeps text (whole lines; for the warning kinds one line without its end)
  // to be written as kind says. Past repeatedLogLimit kept copies of one
  // warning text, only their number is kept: the per-run limit leaves them
  // out anyway, and a node that warns at every step would otherwise fill
  // memory before its turn comes.
  void Append(LineKind kind, std::string const& text);
  // Writes what has been kept so far, in order and as a serial run writes
  // it, and forgets it: the limit of repeated warnings is applied here, in
  // node order, so that parallel and serial runs log the same lines.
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
    LineKind kind;
    std::string text;
  };
  mutable std::mutex mutex;
  std::vector<Segment> segments;
  // Per warning text since the last Replay: copies appended, and copies
  // counted only.
  std::unordered_map<std::string, std::size_t> kept;
  std::unordered_map<std::string, std::size_t> countedOnly;
  bool failed = false;
  std::exception_ptr exception;
};

class Error {
public:
  // Prints "FATAL ERROR: " + message on standard error and in "log.log"
  // (after the count lines of left-out warnings), then ends the process with
  // exit status 1 (standard output is flushed first).
  // Never returns. On a capturing thread: captures the line and throws
  // NodeFatalError.
  [[noreturn]] void Fatal(std::string message) const;
  // As Fatal, but on standard error only: for refusals made before the run may
  // touch any file, so that what an earlier run left stays as it was.
  [[noreturn]] void FatalOnConsole(std::string message) const;
  // Appends "WARNING: " + message to "log.log", within the per-run limit.
  void Warning(std::string message) const;
  // As Warning, and the same line on standard error: for warnings the user
  // must see even when the run succeeds.
  void WarningOnConsole(std::string message) const;
  // Appends the bare message to "log.log".
  void Log(std::string message) const;
  // Fatal "Unable to open file:<fileName> (<reason>)" and "Unable to write
  // file:<fileName> (<reason>)", the reason being the system's message for
  // errorNumber (an errno value): a run that cannot write its results has
  // failed.
  [[noreturn]] void UnableToOpen(std::string const& fileName, int errorNumber) const;
  [[noreturn]] void UnableToWrite(std::string const& fileName, int errorNumber) const;
};

// The system's message for errorNumber (an errno value); a stand-in when it
// is 0, as after a stream failure that set no errno.
std::string SystemReason(int errorNumber);

// The errno value that says why this process cannot write fileName, 0 when
// it can. The folder is left as it was: an existing regular file is opened
// for appending (never truncated) and closed, a FIFO or device only has its
// permission checked, and a missing file is created and removed again. A
// symbolic link is judged by its target, where the writer writes: a link to
// a missing file is refused when that file cannot be created.
int WriteRefusal(std::string const& fileName);

// From this call on, a line that cannot be written to "log.log" ends the
// process with status 1, its "FATAL ERROR: Unable to open file:log.log
// (<reason>)" (or "Unable to write file:") line on standard error only.
// Ends the process so at once when a line given before the call was lost,
// or when the log cannot be written now. Called once the run is set up,
// before its first result row.
void RequireLog();

// Copies of one warning text that go to "log.log" in a run.
constexpr std::size_t repeatedLogLimit = 100;

// Logs, for every warning text left out since the last call (in the order
// the texts were first given), "WARNING: <message> repeated <n> more times;
// not logged". Error::Fatal calls it before its own line; the program calls
// it when a run completes.
void LogOmittedWarnings();

// Writes text (whole lines) to the console of the calling thread: std::cout
// without a flush, or the capture of the node that the thread runs.
void ConsoleWrite(std::string const& text);
