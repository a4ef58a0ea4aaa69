// The pool of threads that advances connected nodes side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/worker_pool.h"
#include "support/test_support.h"

namespace {

// The ids of the threads of the process.
std::vector<std::string> Threads() {
  std::vector<std::string> tids;
  for (auto const& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    tids.push_back(entry.path().filename().string());
  }
  return tids;
}

// Those of the threads of the process that are not among before.
std::vector<std::string> ThreadsSince(std::vector<std::string> const& before) {
  std::vector<std::string> since;
  for (std::string const& tid : Threads()) {
    if (std::find(before.begin(), before.end(), tid) == before.end()) since.push_back(tid);
  }
  return since;
}

// The state letter of thread tid ('S' while it sleeps) from /proc.
char ThreadState(std::string const& tid) {
  std::ifstream stat("/proc/self/task/" + tid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t const end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

// The threads of the process before a pool is made. The first thread a
// process starts may bring one of the runtime's own that stays
// (ThreadSanitizer's): one is started and joined first, so that it is
// among them.
std::vector<std::string> ThreadsBeforeAPool() {
  std::thread([] {}).join();
  return Threads();
}

// Whether the threads started since before have all ended, waiting for
// them up to a time no thread that the system schedules at all would take.
bool ThreadsEnd(std::vector<std::string> const& before) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ThreadsSince(before).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Made before the pools of a test that runs in the test's own process, and
// at its end waits for their threads to end: a later test forks, and the
// child of a process with other threads may start none of its own
// (ThreadSanitizer ends it).
class ThreadsOfPoolsEnd {
public:
  ThreadsOfPoolsEnd() : before(ThreadsBeforeAPool()) {}
  ~ThreadsOfPoolsEnd() { EXPECT_TRUE(ThreadsEnd(before)) << "threads of a pool still run 10 s after it"; }
  ThreadsOfPoolsEnd(ThreadsOfPoolsEnd const&) = delete;
  ThreadsOfPoolsEnd& operator=(ThreadsOfPoolsEnd const&) = delete;

  std::vector<std::string> const before;
};

TEST(WorkerPool, EveryCallRunsEachOfItsTasksOnce) {
  // Calls follow each other closely, with fewer tasks than threads, as many
  // and more, and none: a thread late for one call must take no task of
  // the next one for it.
  std::vector<std::size_t> const counts = {0, 1, 2, 3, 4, 5, 7, 17, 100};
  ThreadsOfPoolsEnd const threadsEnd;
  WorkerPool pool(4);
  ASSERT_EQ(pool.Size(), 4u);
  std::vector<std::atomic<int>> runs(100);
  std::vector<std::atomic<std::size_t>> calls(100);
  for (std::size_t call = 1; call <= 3000; ++call) {
    std::size_t const count = counts[call % counts.size()];
    for (std::size_t i = 0; i < count; ++i) runs[i] = 0;
    pool.ForEach(count, [&](std::size_t i) {
      ++runs[i];
      calls[i] = call;
    });
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(runs[i].load(), 1) << "task " << i << " of call " << call;
      ASSERT_EQ(calls[i].load(), call) << "task " << i << " of call " << call;
    }
  }
}

TEST(WorkerPool, ItsThreadsEndAfterItAwakeOrAsleep) {
  // Just after a call the threads wait awake for the next one, polling;
  // a while later they sleep, and only a notice wakes them.
  for (bool const asleep : {false, true}) {
    SCOPED_TRACE(asleep ? "asleep" : "awake");
    ThreadsOfPoolsEnd const threadsEnd;
    auto pool = std::make_unique<WorkerPool>(3);
    std::vector<std::string> const workers = ThreadsSince(threadsEnd.before);
    ASSERT_EQ(workers.size(), 2u);
    pool->ForEach(6, [](std::size_t) {});
    if (asleep) {
      // A thread waits awake about 100 us: asleep long before this.
      auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (std::string const& tid : workers) {
        while (ThreadState(tid) != 'S' && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(ThreadState(tid), 'S') << "thread " << tid << " never sleeps between calls";
      }
    }
    pool.reset();
    EXPECT_TRUE(ThreadsEnd(threadsEnd.before));
  }
}

std::atomic<int> held{0};
std::atomic<bool> released{false};

// Keeps the thread it interrupts from running, as a busy machine may.
void Hold(int) {
  ++held;
  timespec const pause = {0, 1000000};
  while (!released.load()) nanosleep(&pause, nullptr);
}

TEST(WorkerPool, ThreadsThatDoNotRunHoldUpNeitherACallNorTheEnd) {
  testsupport::ProcessResult const result = testsupport::runInChild([] {
    alarm(10);  // a call that waits for the held threads never returns
    std::vector<std::string> const before = Threads();
    auto pool = std::make_unique<WorkerPool>(3);
    std::vector<std::string> const workers = ThreadsSince(before);
    if (workers.size() != 2) _exit(2);
    // Asleep between calls, the threads hold no lock: held now, they are
    // as threads the system does not schedule.
    for (std::string const& tid : workers) {
      while (ThreadState(tid) != 'S') std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct sigaction action = {};
    action.sa_handler = Hold;
    sigaction(SIGUSR1, &action, nullptr);
    for (std::string const& tid : workers) syscall(SYS_tgkill, getpid(), std::stoi(tid), SIGUSR1);
    while (held.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<int> runs(8, 0);
    std::thread::id const caller = std::this_thread::get_id();
    bool elsewhere = false;
    pool->ForEach(runs.size(), [&](std::size_t i) {
      ++runs[i];
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    if (elsewhere || std::count(runs.begin(), runs.end(), 1) != 8) _exit(3);
    pool.reset();
    released = true;
  });
  EXPECT_EQ(result.exitStatus, 0) << result.console;
}

}  // namespace
