// A pthread attribute object owned for its scope.
#pragma once

#include <pthread.h>

namespace playnook::base {

struct ThreadAttributes {
  pthread_attr_t attr{};
  ThreadAttributes() { pthread_attr_init(&attr); }
  ~ThreadAttributes() { pthread_attr_destroy(&attr); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
};

}  // namespace playnook::base
