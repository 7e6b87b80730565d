/*
 * Queues tasks under a lock and runs them unlocked, one at a time, so a task may push more without
 * deadlock.
 */
#include "runtime/host/main_thread_queue.h"

#include "runtime/base/main_thread.h"

namespace playnook::host {

void MainThreadQueue::push(Task task) {
  bool need_wake = false;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    need_wake = !wake_pending_;
    wake_pending_ = true;
  }
  if (need_wake) wake_();
}

void MainThreadQueue::drain() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) {
        // Cleared under the lock that saw the queue empty, so the next push wakes the loop again.
        wake_pending_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace playnook::host
