// A fixed set of threads that run the tasks of one ForEach call at a time,
// the calling thread taking part. Used where the nodes of a common step
// are advanced side by side, many times over, so that threads are not
// started for every step. Between calls the threads wait a little while
// awake before they sleep: the calls of a run follow each other closely.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
  // threads >= 1 counts the calling thread: threads - 1 are started.
  explicit WorkerPool(std::size_t threads);
  // Stops and joins the threads.
  ~WorkerPool();
  WorkerPool(WorkerPool const&) = delete;
  WorkerPool& operator=(WorkerPool const&) = delete;

  // Calls task(i) once for every i below count, spread over the threads in
  // no fixed order, and returns when every call has returned. task must not
  // throw.
  void ForEach(std::size_t count, std::function<void(std::size_t)> const& task);

private:
  void Work();
  void RunTasks();

  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable started;   // a new ForEach, or the end
  std::condition_variable finished;  // the last thread has run out of tasks
  std::function<void(std::size_t)> const* task = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> generation{0};  // ForEach calls so far, raised under mutex
  std::atomic<std::size_t> busy{0};        // threads still in the current call
  std::atomic<bool> quit{false};           // set under mutex
};
