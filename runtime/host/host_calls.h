// Carries host calls from the backend's two transport entry points to the dispatcher and the
// replies back. Entry points run on the main thread; replies are handed back there too.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/access/access_table.h"
#include "runtime/backend/backend_config.h"
#include "runtime/commands/command_registry.h"
#include "runtime/commands/worker_pool.h"
#include "runtime/transport/accepted_calls.h"
#include "runtime/transport/dispatcher.h"
#include "runtime/transport/ipc_request.h"

namespace playnook::host {

class HostState;

// One request of the `ipc` scheme as the engine gave it.
struct IpcSchemeRequest {
  std::string method;
  std::string uri;
  transport::Headers headers;
  // Reads the whole body, or gives nullopt without reading on once it holds more than `limit`
  // bytes. Called at most once, and only for a call that carries the run's invoke key.
  std::function<std::optional<std::vector<std::uint8_t>>(std::size_t limit)> read_body;
  std::string window_label;
  std::string webview_address;  // the web view's committed address
};

// A transport reply in the form the backend hands its engine.
backend::SchemeReply to_scheme_reply(transport::HttpResponse response);

class HostCalls {
 public:
  HostCalls(std::string invoke_key, const access::AccessTable& table, commands::CommandRegistry registry,
            std::weak_ptr<HostState> state);

  // Primary path. `finish` answers the request and must be called on the main thread: the
  // host calls it there, once. The head is read and the key tested before the body is read; a
  // call with another invoke key, or one this document's calls were accepted with already, is
  // finished at once with the dropped response and its body never read. A reply that is ready at
  // once (a refusal, a synchronous command) is given before this returns.
  void on_ipc_request(const IpcSchemeRequest& request, std::function<void(backend::SchemeReply)> finish);
  // Fallback path: a script message from the web view of `window_label`; replies are evaluated
  // in that web view, for the calling document only. A call with another key, or accepted
  // already, gets no reply.
  // `frame` is the engine's own report of the posting frame where the engine gives one (macOS);
  // the call's origin is then taken from it instead of from the page's report.
  void on_script_message(std::string_view text, const std::string& window_label, const std::string& webview_address,
                         std::optional<transport::FrameReport> frame = std::nullopt);
  // A navigation of `window_label`'s page to `address` that goes to `command` instead (see
  // WindowSettings::system_address_command): called as the page at `webview_address` (the web
  // view's committed address) would call it, `{"path": address}`, under the same access rules.
  // Its outcome is not reported: a refused or failing call ends as quietly as the navigation
  // would have.
  void on_system_address(const std::string& command, std::string_view address, const std::string& window_label,
                         const std::string& webview_address);

 private:
  std::weak_ptr<HostState> state_;
  commands::WorkerPool pool_;
  transport::Dispatcher dispatcher_;
  transport::AcceptedCalls accepted_;
};

}  // namespace playnook::host
