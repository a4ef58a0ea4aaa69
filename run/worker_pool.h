// A fixed set of threads that run the tasks of one ForEach call at a time,
// the calling thread taking part. Used where the nodes of a common step
// are advanced side by side, many times over, so that threads are not
// started for every step. Between calls the threads wait a little while
// awake before they sleep: the calls of a run follow each other closely.
//
// On a busy machine a thread may wait milliseconds for a processor. So a
// call ends when its tasks have run, not when every thread has seen it (a
// thread scheduled late finds the tasks taken and waits for the next
// call), and the pool ends without waiting for its threads to end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class WorkerPool {
public:
  // threads >= 1 counts the calling thread: threads - 1 are started.
  explicit WorkerPool(std::size_t threads);
  // Tells the threads to end; they do so when next scheduled.
  ~WorkerPool();
  WorkerPool(WorkerPool const&) = delete;
  WorkerPool& operator=(WorkerPool const&) = delete;

  // Calls task(i) once for every i below count, spread over the threads,
  // and returns when every call has returned. task must not throw. The
  // calls are shared out in contiguous runs, thread t starting with the
  // tasks from count t / Size() on, then taking what the others have left:
  // the same nodes on the same thread from one call to the next keep their
  // data in that processor's cache.
  void ForEach(std::size_t count, std::function<void(std::size_t)> const& task);

  // Threads, the calling one included.
  std::size_t Size() const { return size; }

private:
  // What the threads use: it lasts until the last of them has ended.
  struct Shared;
  std::shared_ptr<Shared> shared;
  std::size_t size;
};
