/*
 * Starts a detached pthread on a stack sized by the caller, handing the body over through
 * pthread_create's void pointer as a function on the heap.
 */
#include "runtime/base/detached_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

#include "runtime/base/thread_attributes.h"

namespace playnook::base {

namespace {

void* run_body(void* data) {
  // Takes ownership back before the call, so the body is destroyed when this function returns.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(data));
  (*body)();
  return nullptr;
}
}  // namespace

Status start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
  ThreadAttributes attributes;
  int error = pthread_attr_setstacksize(&attributes.attr, stack_bytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes.attr, PTHREAD_CREATE_DETACHED);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread{};
  // `owned` keeps the function until creation has succeeded, so a failure at any step frees it
  // here.
  if (error == 0) error = pthread_create(&thread, &attributes.attr, run_body, owned.get());
  if (error != 0) return Error{std::string(std::strerror(error))};
  (void)owned.release();  // the thread owns it now
  return success();
}

}  // namespace playnook::base
