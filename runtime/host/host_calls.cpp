#include "runtime/host/host_calls.h"

#include <variant>

#include "runtime/access/origin.h"
#include "runtime/base/main_thread.h"
#include "runtime/host/app_handle.h"
#include "runtime/transport/fallback_message.h"
#include "runtime/transport/reply_wire.h"

namespace playnook::host {

backend::SchemeReply to_scheme_reply(transport::HttpResponse response) {
  backend::SchemeReply reply;
  reply.status = response.status;
  // Content-Type has its own field in the backend's reply, so it is taken out of the header list.
  // The comparison is case-sensitive, and a repeated Content-Type keeps the last value.
  for (auto& [name, value] : response.headers) {
    if (name == "Content-Type")
      reply.content_type = std::move(value);
    else
      reply.headers.emplace_back(std::move(name), std::move(value));
  }
  reply.body = std::move(response.body);
  return reply;
}

namespace {

// A reply given during dispatch (a refusal, a synchronous command) is on the main thread already:
// it is answered at once, which saves a turn of the event loop on every such call. Asynchronous
// commands reply from a pool thread; their answer is handed to the main thread (the one recorded
// where the event loop started, not whichever thread happened to make the call).
template <typename Answer>
void answer_on_main_thread(const std::weak_ptr<HostState>& state, Answer answer) {
  if (base::on_main_thread()) {
    answer();
    return;
  }
  if (auto host = state.lock()) host->post(std::move(answer));
}

}  // namespace

HostCalls::HostCalls(std::string invoke_key, const access::AccessTable& table, commands::CommandRegistry registry,
                     std::weak_ptr<HostState> state)
    : state_(std::move(state)), dispatcher_(std::move(invoke_key), table, std::move(registry), pool_) {
  // The count of mismatch lines the rate limit held back is written when their interval ends,
  // on the main thread, also when no further mismatch comes.
  dispatcher_.on_mismatch_summary_due([weak = state_](std::chrono::milliseconds delay) {
    auto host = weak.lock();
    if (!host) return;
    host->backend().run_after(delay, [weak] {
      if (auto later = weak.lock(); later && later->calls() != nullptr)
        later->calls()->dispatcher_.write_mismatch_summary();
    });
  });
}

void HostCalls::on_ipc_request(const IpcSchemeRequest& request, std::function<void(backend::SchemeReply)> finish) {
  transport::IpcRequest parsed = transport::parse_ipc_head(request.method, request.uri, request.headers);
  if (const auto* preflight = std::get_if<transport::Preflight>(&parsed)) {
    finish(to_scheme_reply(transport::http_response(*preflight)));
    return;
  }
  if (const auto* error = std::get_if<transport::TransportError>(&parsed)) {
    const auto origin = request.headers.get("Origin");
    finish(to_scheme_reply(transport::http_response(*error, origin)));
    return;
  }
  auto& call = std::get<transport::IncomingCall>(parsed);
  // Nothing of the body is read for a caller without the key, or for a call that has run: not
  // even its size costs memory, and the engine lets go of the request at once.
  if (!dispatcher_.has_run_key(call.invoke_key) ||
      !accepted_.accept(request.window_label, call.document, call.callback, call.error)) {
    finish(to_scheme_reply(transport::http_dropped_response(call.origin)));
    return;
  }
  std::optional<std::vector<std::uint8_t>> body =
      request.read_body ? request.read_body(transport::kMaxBodyBytes) : std::vector<std::uint8_t>{};
  std::optional<transport::TransportError> body_error =
      body ? transport::take_ipc_body(call, std::move(*body)) : transport::body_too_large(call);
  if (body_error) {
    finish(to_scheme_reply(transport::http_response(*body_error, call.origin)));
    return;
  }
  const transport::CallSource source{request.window_label, request.window_label, request.webview_address};
  std::string origin = call.origin;
  dispatcher_.dispatch(
      std::move(call), source,
      [state = state_, finish = std::move(finish), origin = std::move(origin)](const commands::Reply& reply) {
        backend::SchemeReply response = to_scheme_reply(transport::http_response(reply, origin));
        answer_on_main_thread(state,
                              [finish, response = std::move(response)]() mutable { finish(std::move(response)); });
      });
}

void HostCalls::on_script_message(std::string_view text, const std::string& window_label,
                                  const std::string& webview_address, std::optional<transport::FrameReport> frame) {
  auto call = transport::parse_fallback_message(text);
  if (!call) return;  // nothing to answer: without readable callback identifiers there is no one to reply to
  if (!dispatcher_.has_run_key(call->invoke_key)) return;
  if (!accepted_.accept(window_label, call->document, call->callback, call->error)) return;
  const transport::CallSource source{window_label, window_label, webview_address, std::move(frame)};
  const std::uint32_t callback = call->callback;
  const std::uint32_t error = call->error;
  std::string document = call->document;
  dispatcher_.dispatch(
      std::move(call.value()), source,
      [state = state_, window_label, callback, error, document = std::move(document)](const commands::Reply& reply) {
        std::string script = transport::fallback_reply_script(reply.ok ? callback : error, reply, document);
        answer_on_main_thread(state, [state, window_label, script = std::move(script)] {
          auto host = state.lock();
          if (host && host->has_window(window_label)) (void)host->backend().evaluate_script(window_label, script);
        });
      });
}

void HostCalls::on_system_address(const std::string& command, std::string_view address, const std::string& window_label,
                                  const std::string& webview_address) {
  transport::IncomingCall call;
  call.cmd = command;
  call.payload = nlohmann::json{{"path", std::string(address)}};
  // As the engine would write the page's Origin header: its document origin, "null" without one.
  const auto origin = access::document_origin(webview_address);
  call.origin = origin ? access::serialize_origin(*origin) : "null";
  call.path = transport::CallPath::primary;
  const transport::CallSource source{window_label, window_label, webview_address};
  dispatcher_.dispatch_for_page(std::move(call), source, [](const commands::Reply&) {});
}

}  // namespace playnook::host
