// Kalinor: precipitation kinetics and strength of an alloy along a
// time-temperature history. Usage: kalinor [-path DIR/] [-file DATAFILE]
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "foundation/error.h"
#include "foundation/input.h"
#include "run/nodekalinor.h"

int main(int argc, char** argv) {
  std::cout << "Welcome to Kalinor v3.0" << '\n';
  // A mistyped command line must not cost the results of an earlier run:
  // it is refused before anything is deleted or written.
  Input().CheckCommandLine(argc, argv);
  // What an earlier run left must not be taken for this run's outcome: a
  // marker that stays would tell that this run completed, whatever happens.
  errno = 0;
  bool const markerRemoved = std::remove("computation.end") == 0 || errno == ENOENT;
  int const markerError = errno;
  std::remove("log.log");
  Error error;
  if (!markerRemoved) {
    error.Fatal("Unable to remove file:computation.end (" + SystemReason(markerError) + ")");
  }
  NodeKalinor run;
  run.Initialize(argc, argv);
  run.Run();
  LogOmittedWarnings();
  // The empty marker tells a calling script that the run completed; a fatal
  // error exits before reaching this point.
  errno = 0;
  std::ofstream marker("computation.end", std::ios::out | std::ios::trunc);
  if (!marker.is_open()) error.UnableToOpen("computation.end", errno);
  marker.close();
  if (marker.fail()) error.UnableToWrite("computation.end", errno);
  return 0;
}
