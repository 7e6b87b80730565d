/*
 * Keeps the main thread's id in one atomic that is set once and never cleared; the checks compare
 * the caller's id with it.
 */
#include "runtime/base/main_thread.h"

#include <atomic>
#include <string>
#include <thread>

#include "runtime/base/fatal.h"

namespace playnook::base {

namespace {
// A default-constructed id names no thread: nothing recorded yet.
std::atomic<std::thread::id>& recorded() {
  static std::atomic<std::thread::id> id{};
  return id;
}
}  // namespace

void record_main_thread(SourcePlace where) {
  std::thread::id none{};
  const std::thread::id self = std::this_thread::get_id();
  // A failed exchange loads the stored id into none, so none == self means this thread was
  // recorded before; any other id goes on to fatal.
  if (recorded().compare_exchange_strong(none, self) || none == self) return;
  fatal("the main thread is already another thread", {}, where);
}

bool on_main_thread() {
  const std::thread::id main = recorded().load(std::memory_order_acquire);
  return main == std::thread::id{} || main == std::this_thread::get_id();
}

void require_main_thread(const char* function, SourcePlace where) {
  if (!on_main_thread()) fatal(std::string(function) + " called off the main thread", {}, where);
}

}  // namespace playnook::base
