// Kalinor: precipitation kinetics and strength of an alloy along a
// time-temperature history. Usage: kalinor [-path DIR/] [-file DATAFILE]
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
  // What an earlier run left must not be taken for this run's outcome.
  std::remove("computation.end");
  std::remove("log.log");
  NodeKalinor run;
  run.Initialize(argc, argv);
  run.Run();
  LogOmittedWarnings();
  // The empty marker tells a calling script that the run completed; a fatal
  // error exits before reaching this point.
  std::ofstream("computation.end", std::ios::out | std::ios::trunc).close();
  return 0;
}
