#include "run/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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

std::uint64_t const lowHalf = 0xffffffffu;

}  // namespace

struct WorkerPool::Shared {
  explicit Shared(std::size_t shares) : claims(shares) {}

  // Runs the tasks of call `call` that are left, while it is the current
  // one: those of share `index` first, then those of the others.
  void RunTasks(std::uint32_t call, std::size_t index);
  // The loop of the thread that owns share `index`.
  void Work(std::size_t index);

  std::mutex mutex;
  std::condition_variable started;   // a new ForEach, or the end
  std::condition_variable finished;  // the last task of the call has returned
  std::function<void(std::size_t)> const* task = nullptr;
  // The number of the current call in the upper 32 bits, with the next task
  // to take of a share below (claims) or the number of tasks (limit): a
  // thread takes a task only while the call it saw is still the current
  // one. Call numbers wrap around: a thread would have to sleep through
  // 2^32 calls to take a task for another.
  struct alignas(64) Claim {
    std::atomic<std::uint64_t> next{0};
  };
  std::vector<Claim> claims;
  std::atomic<std::uint64_t> limit{0};
  std::atomic<std::size_t> done{0};  // tasks of the current call that have returned
  std::atomic<bool> quit{false};     // set under mutex
};

void WorkerPool::Shared::RunTasks(std::uint32_t call, std::size_t index) {
  std::size_t const shares = claims.size();
  for (std::size_t k = 0; k < shares; ++k) {
    std::size_t const share = (index + k) % shares;
    std::atomic<std::uint64_t>& next = claims[share].next;
    while (true) {
      std::uint64_t taken = next.load();
      if (taken >> 32 != call) return;
      std::uint64_t const bound = limit.load();
      // A bound of another call: the call has changed since next was read.
      if (bound >> 32 != call) return;
      std::uint64_t const count = bound & lowHalf;
      if ((taken & lowHalf) >= count * (share + 1) / shares) break;
      // Fails when another thread took the task, or the call has changed.
      if (!next.compare_exchange_weak(taken, taken + 1)) continue;
      (*task)(static_cast<std::size_t>(taken & lowHalf));
      if (done.fetch_add(1) + 1 == count) {
        // Taking the mutex orders the notice after the caller's last check.
        std::lock_guard<std::mutex> lock(mutex);
        finished.notify_one();
      }
    }
  }
}

void WorkerPool::Shared::Work(std::size_t index) {
  std::uint32_t seen = 0;
  auto const call = [&] { return static_cast<std::uint32_t>(limit.load() >> 32); };
  while (true) {
    auto const called = [&] { return quit.load() || call() != seen; };
    if (!WaitAwake(called)) {
      std::unique_lock<std::mutex> lock(mutex);
      started.wait(lock, called);
    }
    if (quit.load()) return;
    seen = call();
    RunTasks(seen, index);
  }
}

WorkerPool::WorkerPool(std::size_t threads)
    : shared(std::make_shared<Shared>(threads > 0 ? threads : 1)), size(threads > 0 ? threads : 1) {
  for (std::size_t t = 1; t < size; ++t) {
    // Each thread keeps the shared part alive; none is ever joined.
    std::thread([state = shared, t] { state->Work(t); }).detach();
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->quit.store(true);
  }
  shared->started.notify_all();
}

void WorkerPool::ForEach(std::size_t count, std::function<void(std::size_t)> const& work) {
  if (size == 1 || count > lowHalf) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  if (count == 0) return;
  Shared& state = *shared;
  std::uint32_t const call = static_cast<std::uint32_t>(state.limit.load() >> 32) + 1;
  std::uint64_t const tag = std::uint64_t{call} << 32;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.task = &work;
    state.done.store(0);
    for (std::size_t share = 0; share < size; ++share) state.claims[share].next.store(tag | count * share / size);
    // Last: the threads wait for it, and then find every share ready.
    state.limit.store(tag | count);
  }
  state.started.notify_all();
  state.RunTasks(call, 0);
  auto const allDone = [&] { return state.done.load() == count; };
  if (!WaitAwake(allDone)) {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.finished.wait(lock, allDone);
  }
}
