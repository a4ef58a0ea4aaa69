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

TEST(WorkerPool, EveryCallRunsEachOfItsTasksOnce) {
  // Calls follow each other closely, with fewer tasks than threads, as many
  // and more, and none: a thread late for one call must take no task of
  // the next one for it.
  std::vector<std::size_t> const counts = {0, 1, 2, 3, 4, 5, 7, 17, 100};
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

std::atomic<int> held{0};
std::atomic<bool> released{false};

// Keeps the thread it interrupts from running, as a busy machine may.
void Hold(int) {
  ++held;
  timespec const pause = {0, 1000000};
  while (!released.load()) nanosleep(&pause, nullptr);
}

// The ids of the threads of the process.
std::vector<std::string> Threads() {
  std::vector<std::string> tids;
  for (auto const& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    tids.push_back(entry.path().filename().string());
  }
  return tids;
}

// The state letter of thread tid ('S' while it sleeps) from /proc.
char ThreadState(std::string const& tid) {
  std::ifstream stat("/proc/self/task/" + tid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t const end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : '?';
}

TEST(WorkerPool, ThreadsThatDoNotRunHoldUpNeitherACallNorTheEnd) {
  testsupport::ProcessResult const result = testsupport::runInChild([] {
    alarm(10);  // a call that waits for the held threads never returns
    std::vector<std::string> const before = Threads();
    auto pool = std::make_unique<WorkerPool>(3);
    std::vector<std::string> workers;
    for (std::string const& tid : Threads()) {
      if (std::find(before.begin(), before.end(), tid) == before.end()) workers.push_back(tid);
    }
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
