// The main loop: the run, its end, tasks handed to it from other threads, and timers.
#include <memory>
#include <utility>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/launch_feedback.h"

namespace playnook::backend::gtk {

int GtkBackend::run(std::function<void()> on_ready) {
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
  quit_requested_ = true;
  if (!running_ || gtk_main_level() == 0 || ending_) return;
  ending_ = true;
  std::vector<WindowRecord*> records;
  for (auto& [label, record] : windows_) records.push_back(record.get());
  bid_pages_farewell(records, [] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void GtkBackend::wake(std::function<void()> task) {
  auto* heap_task = new std::function<void()>(std::move(task));  // owned by the idle source
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap_task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkBackend::run_after(std::chrono::milliseconds delay, std::function<void()> task) {
  using Task = std::function<void()>;
  auto owned = std::make_unique<Task>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)).reset(); });
}

}  // namespace playnook::backend::gtk
