/*
 * Estimates how many processors were free for this process between two readings. Each processor's
 * idle share over the interval comes from the per-processor lines of /proc/stat, and the process's
 * own processor time divided by the wall time is added, capped at the number of processors allowed
 * to it. ProcessorUse keeps the last reading, and each FreeForThisProcess measures from it and
 * then replaces it, so successive calls cover back-to-back intervals. The reading function can be
 * passed in. Any result below zero means unknown.
 */
#include "run/processor_use.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace {

struct Times {
  double idle = 0.0;   // idle and waiting for input and output
  double total = 0.0;  // all the fields up to steal
};

// The times of the "cpuN" lines of a /proc/stat text, by N (in the
// system's ticks).
std::map<int, Times> ProcessorTimes(std::string const& text) {
  std::map<int, Times> times;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only lines of the form "cpu" and a digit count; the summary line "cpu " is skipped.
    if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    int number = 0;
    fields >> number;
    // user nice system idle iowait irq softirq steal: the guest fields
    // are counted in user and nice already.
    Times entry;
    double value = 0.0;
    // At most eight fields are summed; fields 3 and 4, idle and iowait, also go to the idle time.
    for (int k = 0; k < 8 && fields >> value; ++k) {
      entry.total += value;
      if (k == 3 || k == 4) entry.idle += value;
    }
    // A repeated processor number keeps the last line.
    times[number] = entry;
  }
  return times;
}

std::string ReadStat() {
  std::ifstream file("/proc/stat");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

double ProcessTime() {
  timespec now{};
  // A failed clock gives 0, so that reading adds no own time.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

ProcessorUse::Reading ReadSystem() {
  ProcessorUse::Reading reading;
  reading.stat = ReadStat();
  reading.processTime = ProcessTime();
  reading.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return reading;
}

}  // namespace

double IdleProcessors(std::string const& before, std::string const& after, std::vector<int> const& processors) {
  std::map<int, Times> const first = ProcessorTimes(before);
  std::map<int, Times> const last = ProcessorTimes(after);
  double idle = 0.0;
  for (int const processor : processors) {
    auto const from = first.find(processor);
    auto const to = last.find(processor);
    // A processor missing from either text adds nothing.
    if (from == first.end() || to == last.end()) continue;
    double const total = to->second.total - from->second.total;
    // Whole ticks: over less than one, busy and idle read alike.
    if (total <= 0.0) return -1.0;
    idle += std::clamp((to->second.idle - from->second.idle) / total, 0.0, 1.0);
  }
  return idle;
}

double FreeProcessors(std::string const& before, std::string const& after, std::vector<int> const& processors,
                      double own, double wall) {
  if (processors.empty() || before.empty() || after.empty() || !(wall > 0.0)) return -1.0;
  double const idle = IdleProcessors(before, after, processors);
  if (idle < 0.0) return -1.0;
  // For example, idle 1.5 plus 0.8 s of own time over 0.4 s wall gives 3.5, which becomes 2 with
  // two allowed processors.
  return std::min(idle + own / wall, static_cast<double>(processors.size()));
}

std::vector<int> AllowedProcessors() {
  std::vector<int> processors;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // When the affinity cannot be read the list is empty, and FreeProcessors then returns -1.
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return processors;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &allowed)) processors.push_back(processor);
  }
  return processors;
}

ProcessorUse::ProcessorUse() : ProcessorUse(AllowedProcessors(), ReadSystem) {}

ProcessorUse::ProcessorUse(std::vector<int> processors, std::function<Reading()> read)
    : processors(std::move(processors)), read(std::move(read)), start(this->read()) {}

double ProcessorUse::FreeForThisProcess() {
  Reading end = read();
  double const free = FreeProcessors(start.stat, end.stat, processors, end.processTime - start.processTime,
                                     end.wall - start.wall);
  // The next call measures from this reading.
  start = std::move(end);
  return free;
}
