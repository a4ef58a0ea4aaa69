#include "foundation/error.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

const char* const logFileName = "log.log";
const char* const unwritableLog = "WARNING: Unable to open file log.log.";

thread_local NodeDiagnostics* capture = nullptr;

// Appends text (whole lines) to the log. The log is opened for every write
// so that each line is on disk when the call returns, even if the process
// is killed right after. On failure, the console warning once per line.
void AppendToLog(const std::string& text) {
  std::ofstream log(logFileName, std::ios::out | std::ios::app);
  if (log.is_open()) {
    log << text;
    log.flush();
    return;
  }
  for (char c : text) {
    if (c == '\n') std::cout << unwritableLog << std::endl;
  }
}

void LogLine(const std::string& line) {
  if (capture != nullptr) {
    capture->Append(true, line + '\n');
  } else {
    AppendToLog(line + '\n');
  }
}

}  // namespace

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

void NodeDiagnostics::Append(bool log, std::string const& text) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!segments.empty() && segments.back().log == log) {
    segments.back().text += text;
  } else {
    segments.push_back({log, text});
  }
}

void NodeDiagnostics::Replay() {
  std::vector<Segment> pending;
  {
    std::lock_guard<std::mutex> lock(mutex);
    pending.swap(segments);
  }
  for (Segment const& segment : pending) {
    if (segment.log) {
      AppendToLog(segment.text);
    } else {
      std::cout << segment.text;
    }
  }
}

void NodeDiagnostics::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  segments.clear();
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
  const std::string line = "FATAL ERROR: " + message;
  if (capture != nullptr) {
    capture->Append(false, line + '\n');
    capture->Append(true, line + '\n');
    capture->SetFailed();
    throw NodeFatalError();
  }
  // The console lines are written without a flush each: this one flushes
  // them all, so that everything printed before the error is shown.
  std::cout << line << std::endl;
  AppendToLog(line + '\n');
  std::exit(1);
}

void Error::FatalOnConsole(std::string message) const {
  std::cout << "FATAL ERROR: " << message << std::endl;
  std::exit(1);
}

void Error::Warning(std::string message) const { LogLine("WARNING: " + message); }

void Error::WarningOnConsole(std::string message) const {
  const std::string line = "WARNING: " + message;
  ConsoleWrite(line + '\n');
  LogLine(line);
}

void Error::Log(std::string message) const { LogLine(message); }

void ConsoleWrite(std::string const& text) {
  if (capture != nullptr) {
    capture->Append(false, text);
  } else {
    std::cout << text;
  }
}
