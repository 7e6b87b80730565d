// The main loop: the run, its end, tasks handed to it from other threads, and timers.
#include <memory>
#include <utility>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/launch_feedback.h"
#include "runtime/base/main_thread.h"

namespace playnook::backend::gtk {

int GtkBackend::run(std::function<void()> on_ready) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (instance_.handed_over()) return 0;
  on_ready_ = std::move(on_ready);
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        auto* backend = static_cast<GtkBackend*>(self);
        auto ready = std::move(backend->on_ready_);
        if (ready) ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  running_ = true;
  if (!quit_requested_) gtk_main();
  running_ = false;
  // Ended before any window came forward (quit during the splash): the launch feedback stops too.
  if (launch_) {
    end_launch_feedback(*launch_);
    gdk_display_flush(gdk_display_get_default());
  }
  instance_.flush();
  return 0;
}

void GtkBackend::quit() {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  quit_requested_ = true;
  if (!running_ || gtk_main_level() == 0 || ending_) return;
  ending_ = true;
  std::vector<WindowRecord*> records;
  for (auto& [label, record] : windows_) records.push_back(record.get());
  bid_pages_farewell(records, [] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

namespace {
// A task a GLib source runs once; the source owns it and frees it when it is removed.
using Task = std::function<void()>;

gboolean run_task(gpointer task) {
  (*static_cast<Task*>(task))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer task) { std::unique_ptr<Task>(static_cast<Task*>(task)).reset(); }

gpointer owned_by_source(Task task) { return std::make_unique<Task>(std::move(task)).release(); }
}  // namespace

void GtkBackend::wake(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned_by_source(std::move(task)), free_task);
}

void GtkBackend::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task, owned_by_source(std::move(task)),
                     free_task);
}

}  // namespace playnook::backend::gtk
