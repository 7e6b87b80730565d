// Work handed to the main thread from any thread, carried out there in the order it was issued.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace playnook::host {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;
  // `wake` asks the event loop to call drain() soon; it is called from the pushing thread,
  // once per batch (when the queue turns non-empty).
  explicit MainThreadQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  void push(Task task);
  // Main thread only: runs every queued task, including tasks queued while draining.
  void drain();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Task> tasks_;
  bool wake_pending_ = false;
};

}  // namespace playnook::host
