// Diagnostics: the one channel through which every class reports problems.
// Fatal messages go to the console and "log.log" and end the process with
// status 1; warnings and plain log lines go to "log.log" only.
#pragma once

#include <string>

class Error {
public:
  // Prints "FATAL ERROR: " + message on the console and in "log.log", then
  // ends the process with exit status 1. Never returns.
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
