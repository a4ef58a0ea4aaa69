// How many of the processors the run may use were free for it over a
// stretch of time: idle, or running this process. Other programs on the
// machine take the rest, and a thread of the run put on one of those waits
// for it: the threads of connected nodes are sized to the free ones.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Idle processors on average between two readings of /proc/stat (before and
// after: its text), over the processors listed (numbers of its "cpuN"
// lines): the sum over them of the share of their time spent idle or
// waiting for input and output, each share in [0, 1]. A processor missing
// from either reading adds nothing. Negative, unknown, when the time of a
// processor shown in both did not move by a tick: over so short a stretch
// a busy processor and an idle one read alike.
double IdleProcessors(std::string const& before, std::string const& after, std::vector<int> const& processors);

// Processors free for a process over a stretch of wall seconds in which it
// took own seconds of processor time, with the /proc/stat texts at the
// start and the end: those idle (IdleProcessors) plus its own share, own /
// wall, at most the number listed. Negative when unknown: no processor
// listed, a reading missing, no wall time, or IdleProcessors unknown.
double FreeProcessors(std::string const& before, std::string const& after, std::vector<int> const& processors,
                      double own, double wall);

// The processors the process may run on (its CPU affinity, as taskset or a
// container sets it), by number; none when the system does not tell.
std::vector<int> AllowedProcessors();

class ProcessorUse {
public:
  // What a stretch is measured by, read at each of its ends: the text of
  // /proc/stat, the processor time of the process (s) and the wall clock
  // (s).
  struct Reading {
    std::string stat;
    double processTime = 0.0;
    double wall = 0.0;
  };

  // Starts the first stretch, over the processors of the process's CPU
  // affinity.
  ProcessorUse();
  // The same over processors, with read taking each reading.
  ProcessorUse(std::vector<int> processors, std::function<Reading()> read);

  // Processors idle or running this process, on average since the last
  // call (or the start), at most the number the process may use
  // (FreeProcessors); starts the next stretch. Negative when the system
  // does not tell, or the stretch was too short to tell.
  double FreeForThisProcess();

private:
  std::vector<int> processors;    // those the process may run on
  std::function<Reading()> read;  // takes a reading
  Reading start;                  // at the start of the stretch
};
