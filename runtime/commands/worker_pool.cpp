/*
 * Tasks pass from submitting threads to the workers through one deque. The mutex guards the queue
 * and the stop flag but is released while a task runs, so tasks can overlap and may call submit
 * themselves. Shutdown sets the flag, wakes the workers, then joins them.
 */
#include "runtime/commands/worker_pool.h"

#include <algorithm>
#include <utility>

namespace playnook::commands {

WorkerPool::WorkerPool(std::size_t threads) {
  const std::size_t count = std::clamp<std::size_t>(threads, 1, 16);
  workers_.reserve(count);
  try {
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { run(); });
  } catch (...) {
    stop_and_join();  // a joinable std::thread must not be destroyed
    throw;
  }
}

WorkerPool::~WorkerPool() { stop_and_join(); }

void WorkerPool::stop_and_join() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool WorkerPool::submit(Task task) {
  {
    const std::scoped_lock lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tested before the queue is looked at, so a stop wins over tasks still waiting.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // Tasks report their own failures; this only keeps the worker alive.
    }
  }
}

}  // namespace playnook::commands
