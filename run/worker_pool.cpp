#include "run/worker_pool.h"

#include <chrono>

namespace {

// How long a thread waits awake for the next call or for the others to
// finish: about the time a sleeping thread takes to wake up again.
std::chrono::microseconds const awakeWait(100);

// Polls done until it holds or awakeWait has passed; true when it holds.
template <typename Done>
bool WaitAwake(Done const& done) {
  auto const end = std::chrono::steady_clock::now() + awakeWait;
  for (unsigned int k = 1;; ++k) {
    if (done()) return true;
    // The clock is read now and then only; yielding lets the other threads
    // of a busy machine run.
    if (k % 16 == 0 && std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threadCount) {
  for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit.store(true);
  }
  started.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void WorkerPool::RunTasks() {
  for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) (*task)(i);
}

void WorkerPool::Work() {
  std::size_t seen = 0;
  while (true) {
    auto const called = [&] { return quit.load() || generation.load() != seen; };
    if (!WaitAwake(called)) {
      std::unique_lock<std::mutex> lock(mutex);
      started.wait(lock, called);
    }
    if (quit.load()) return;
    seen = generation.load();
    RunTasks();
    if (busy.fetch_sub(1) == 1) {
      // Taking the mutex orders the notice after the caller's last check.
      std::lock_guard<std::mutex> lock(mutex);
      finished.notify_one();
    }
  }
}

void WorkerPool::ForEach(std::size_t taskCount, std::function<void(std::size_t)> const& work) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    task = &work;
    count = taskCount;
    next.store(0);
    busy.store(threads.size());
    generation.fetch_add(1);
  }
  started.notify_all();
  RunTasks();
  auto const done = [&] { return busy.load() == 0; };
  if (!WaitAwake(done)) {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, done);
  }
}
