// Unconnected nodes on several threads. Each worker takes the next node
// not yet taken and runs it whole, its console and log lines captured; the
// main thread replays the captures in node order, the node in turn while it
// runs, so that the console and "log.log" read as in a serial run.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "run/nodekalinor.h"
#include "run/processor_use.h"

void NodeKalinor::InitializeThreadCount() {
  char const* const value = std::getenv("KALINOR_THREADS");
  threadsMeasured = value == nullptr || *value == '\0';
  if (threadsMeasured) {
    // The processors the program may run on (taskset, a container's CPU
    // set), not the machine's: more threads than those only compete.
    std::size_t const usable = AllowedProcessors().size();
    std::size_t const cores = usable > 0 ? usable : std::thread::hardware_concurrency();
    threadCount = cores > 0 ? cores : 1;
    return;
  }
  double const count = IntegerOf("KALINOR_THREADS", value);
  if (count < 1.0) error.Fatal("Incorrect value for KALINOR_THREADS (must be >= 1)");
  // Past the number of nodes a count changes nothing; the bound only keeps
  // the conversion defined.
  double const largest = 1e6;
  threadCount = static_cast<std::size_t>(count < largest ? count : largest);
}

void NodeKalinor::RunNodesInParallel(std::size_t workers) {
  std::size_t const count = nodes.size();
  std::vector<NodeDiagnostics> diagnostics(count);
  std::vector<char> finished(count, 0);  // guarded by mutex
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};

  auto worker = [&]() {
    NodeWork work;
    while (!stop.load()) {
      std::size_t const k = next.fetch_add(1);
      if (k >= count) break;
      diagnostics[k].Capture([&] { RunNode(k, work, &stop); });
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished[k] = 1;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(worker);
  auto joinAll = [&]() {
    for (std::thread& thread : threads) thread.join();
  };

  for (std::size_t k = 0; k < count; ++k) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (finished[k] == 0) {
        // The node in turn shows its progress while it runs.
        lock.unlock();
        diagnostics[k].Replay();
        lock.lock();
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished[k] != 0; });
      }
    }
    diagnostics[k].Replay();
    if (diagnostics[k].Failed() || diagnostics[k].Exception()) {
      // A serial run would have stopped here: the later nodes are abandoned
      // and what they printed is never shown.
      stop.store(true);
      joinAll();
      EndIfFailed(diagnostics[k]);
    }
  }
  joinAll();
}

void NodeKalinor::EndIfFailed(NodeDiagnostics const& diagnostics) {
  if (std::exception_ptr const exception = diagnostics.Exception()) std::rethrow_exception(exception);
  if (!diagnostics.Failed()) return;
  // As Error::Fatal ends a serial run, once the fatal line is replayed.
  std::cout.flush();
  std::exit(1);
}

