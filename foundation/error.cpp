#include "foundation/error.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

const char* const logFileName = "log.log";

// The log is opened for every message so that each line is on disk when the
// call returns, even if the process is killed right after.
void AppendToLog(const std::string& line) {
  std::ofstream log(logFileName, std::ios::out | std::ios::app);
  if (log.is_open()) {
    log << line << std::endl;
  } else {
    std::cout << "WARNING: Unable to open file log.log." << std::endl;
  }
}

}  // namespace

void Error::Fatal(std::string message) const {
  const std::string line = "FATAL ERROR: " + message;
  std::cout << line << std::endl;
  AppendToLog(line);
  std::exit(1);
}

void Error::FatalOnConsole(std::string message) const {
  std::cout << "FATAL ERROR: " << message << std::endl;
  std::exit(1);
}

void Error::Warning(std::string message) const { AppendToLog("WARNING: " + message); }

void Error::WarningOnConsole(std::string message) const {
  const std::string line = "WARNING: " + message;
  std::cout << line << std::endl;
  AppendToLog(line);
}

void Error::Log(std::string message) const { AppendToLog(message); }
