// The main loop: the run, its end, tasks handed to it from other threads, and timers.
#include <glib-unix.h>

#include <memory>
#include <utility>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/launch_feedback.h"
#include "runtime/base/main_thread.h"
#include "runtime/base/quit_signals.h"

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
  // A signal asking the client to end is a quit like the menu's: the pages leave first. GLib
  // takes the signal and runs this on the main loop, where quitting is safe.
  std::vector<guint> signal_sources;
  for (const int number : base::quit_signals()) {
    struct Asked {
      GtkBackend* backend;
      int number;
    };
    signal_sources.push_back(g_unix_signal_add_full(
        G_PRIORITY_HIGH, number,
        [](gpointer data) -> gboolean {
          const auto* asked = static_cast<const Asked*>(data);
          if (asked->backend->ended_by_signal_ == 0) asked->backend->ended_by_signal_ = asked->number;
          asked->backend->quit();
          return G_SOURCE_CONTINUE;
        },
        std::make_unique<Asked>(Asked{this, number}).release(),
        [](gpointer data) { std::unique_ptr<Asked>(static_cast<Asked*>(data)).reset(); }));
  }
  running_ = true;
  if (!quit_requested_) gtk_main();
  running_ = false;
  for (const guint source : signal_sources) g_source_remove(source);
  // Ended before any window came forward (quit during the splash): the launch feedback stops too.
  if (launch_) {
    end_launch_feedback(*launch_);
    gdk_display_flush(gdk_display_get_default());
  }
  instance_.flush();
  if (ended_by_signal_ != 0) base::end_by_signal(ended_by_signal_);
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
