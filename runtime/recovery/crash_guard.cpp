/*
 * Keeps the times of allowed reloads, oldest first; refused ones are not recorded, so they never
 * prolong a refusal.
 */
#include "runtime/recovery/crash_guard.h"

namespace playnook::recovery {

bool CrashGuard::allow_reload(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= window_) reloads_.pop_front();
  if (reloads_.size() >= limit_) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace playnook::recovery
