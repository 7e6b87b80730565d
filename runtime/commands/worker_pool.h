// A small fixed set of threads that runs asynchronous host commands off the window thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace playnook::commands {

class WorkerPool {
 public:
  using Task = std::function<void()>;

  explicit WorkerPool(std::size_t threads = 3);
  // Stops the workers: each finishes the task in hand, tasks still queued are dropped unrun.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task and returns at once (the queue has no bound, so the caller never waits on
  // workers). False after shutdown began: the task was not queued. A task must not throw;
  // an exception that escapes one is caught and dropped so the worker survives.
  bool submit(Task task);

  std::size_t size() const { return workers_.size(); }

 private:
  void run();
  void stop_and_join();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;             // the workers' stop signal, guarded by mutex_
  std::vector<std::thread> workers_;  // last member: threads start after the rest is built
};

}  // namespace playnook::commands
