#include "run/worker_pool.h"

WorkerPool::WorkerPool(std::size_t threadCount) {
  for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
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
    {
      std::unique_lock<std::mutex> lock(mutex);
      started.wait(lock, [&] { return quit || generation != seen; });
      if (quit) return;
      seen = generation;
    }
    RunTasks();
    {
      std::lock_guard<std::mutex> lock(mutex);
      --busy;
    }
    finished.notify_one();
  }
}

void WorkerPool::ForEach(std::size_t taskCount, std::function<void(std::size_t)> const& work) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    task = &work;
    count = taskCount;
    next.store(0);
    busy = threads.size();
    ++generation;
  }
  started.notify_all();
  RunTasks();
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return busy == 0; });
}
