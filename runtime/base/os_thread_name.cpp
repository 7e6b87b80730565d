#include "runtime/base/os_thread_name.h"

#include <pthread.h>

#include <string>

namespace playnook::base {

void set_os_thread_name(std::string_view name) {
  const std::string short_name(name.substr(0, 15));
#if defined(__APPLE__)
  // Darwin names only the calling thread, so its call takes the name alone.
  pthread_setname_np(short_name.c_str());
#else
  pthread_setname_np(pthread_self(), short_name.c_str());
#endif
}

}  // namespace playnook::base
