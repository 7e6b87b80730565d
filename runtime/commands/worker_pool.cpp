#include "runtime/commands/worker_pool.h"

#include <algorithm>
#include <utility>

namespace playnook::access {

WorkerPool::WorkerPool(std::size_t threads) {
  const std::size_t count = std::clamp<std::size_t>(threads, 1, 16);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this](const std::stop_token& stop) { run(stop); });
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  for (auto& worker : workers_) worker.request_stop();
  workers_.clear();  // joins; wait() below wakes on the stop request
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

void WorkerPool::run(const std::stop_token& stop) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      if (stop.stop_requested()) return;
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

}  // namespace playnook::access
