#include "runtime/backend/backend.h"

namespace playnook::backend {

namespace {
Error unsupported() { return Error{"page recovery is not supported by this backend"}; }
}  // namespace

Status Backend::load_url(std::string_view, const std::string&) { return unsupported(); }
Status Backend::reload(std::string_view) { return unsupported(); }
Status Backend::stop_loading(std::string_view) { return unsupported(); }
Status Backend::show_notice(std::string_view, const std::string&) { return unsupported(); }
Status Backend::hide_notice(std::string_view) { return unsupported(); }
Status Backend::go_back(std::string_view) { return unsupported(); }
Status Backend::show_progress_line(std::string_view, bool) { return unsupported(); }
// The interface takes its tasks as sinks; a backend without timers or a network monitor drops them.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Backend::run_after(std::chrono::milliseconds, std::function<void()>) {}
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Backend::watch_network(std::function<void()>) {}

}  // namespace playnook::backend
