#include "app/reveal.h"

#include <time.h>

#include <cerrno>
#include <cstring>

#include "runtime/base/detached_thread.h"
#include "runtime/base/fatal.h"

namespace playnook {

namespace {
void close_splash(const host::AppHandle& app) {
  if (auto splash = app.get_window("splash")) (void)splash->close();
}

// Sleeps the whole delay: a sleep cut short by a signal goes on for the time left.
void sleep_through_signals(std::chrono::nanoseconds delay) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
  timespec left{static_cast<time_t>(seconds.count()), static_cast<long>((delay - seconds).count())};
  while (::nanosleep(&left, &left) != 0) {
    if (errno != EINTR) base::fatal("reveal fallback sleep failed", std::strerror(errno));
  }
}
}  // namespace

backend::PageLoadHandler make_page_load_handler(host::AppHandle app, RevealFlag flag) {
  return [app = std::move(app), flag = std::move(flag)](const host::WindowHandle& window, const std::string&,
                                                        backend::PageLoadEvent event) {
    if (event != backend::PageLoadEvent::Finished) return;
    if (!claim_reveal(*flag)) return;
    // Show, then focus, then close the splash; each failure is ignored and the next step runs.
    (void)window.show();
    (void)window.set_focus();
    close_splash(app);
  };
}

void reveal_fallback_fire(const host::AppHandle& app, std::atomic<bool>& flag) {
  if (!claim_reveal(flag)) return;
  if (auto main_window = app.get_window("main")) {
    (void)main_window->show();
    (void)main_window->set_focus();
  }
  close_splash(app);
}

Status start_reveal_fallback(host::AppHandle app, RevealFlag flag, std::chrono::nanoseconds delay) {
  return base::start_detached_thread(kRevealFallbackStack, [app = std::move(app), flag = std::move(flag), delay] {
    sleep_through_signals(delay);
    reveal_fallback_fire(app, *flag);
  });
}

}  // namespace playnook
