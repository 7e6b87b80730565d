// A later launch of the application, handed over by the session bus: the running client brings
// its window forward for it.
#include <algorithm>
#include <vector>

#include "backends/gtk/gtk_backend_impl.h"
#include "backends/gtk/launch_feedback.h"
#include "runtime/backend_rules/bring_forward.h"

namespace playnook::backend::gtk {

void GtkBackend::bring_forward(const LaunchToken& token) {
  std::vector<const WindowRecord*> records;
  records.reserve(windows_.size());
  for (const auto& [label, record] : windows_) records.push_back(record.get());
  std::sort(records.begin(), records.end(),
            [](const WindowRecord* a, const WindowRecord* b) { return a->creation < b->creation; });
  std::vector<backend_rules::WindowPresence> presence;
  presence.reserve(records.size());
  for (const WindowRecord* record : records)
    presence.push_back({record->label, gtk_widget_get_visible(GTK_WIDGET(record->window)) != FALSE});
  const auto label = backend_rules::window_to_bring_forward(presence);
  WindowRecord* record = label ? find(*label) : nullptr;
  if (record == nullptr) {
    end_launch_feedback(token);
    return;
  }
  present_for_launch(record->window, token, true);
}

}  // namespace playnook::backend::gtk
