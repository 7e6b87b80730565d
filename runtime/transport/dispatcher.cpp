#include "runtime/transport/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "runtime/access/access_query.h"

namespace playnook::access {
namespace {

// Calls the backend's respond at most once, whichever thread gets there first.
class ReplyOnce {
 public:
  explicit ReplyOnce(Dispatcher::Respond respond) : respond_(std::move(respond)) {}
  void send(Reply reply) {
    if (!sent_.exchange(true)) respond_(std::move(reply));
  }

 private:
  std::atomic<bool> sent_{false};
  Dispatcher::Respond respond_;
};

// Never throws: a failing or throwing handler becomes an error reply.
Reply run_handler(const CommandHandler& handler, const CommandContext& context, const Payload& payload) {
  try {
    auto result = handler(context, payload);
    if (!result) return Reply::error(result.error().message);
    return std::move(*result);
  } catch (const std::exception& e) {
    return Reply::error("Command " + context.key + " failed: " + e.what());
  } catch (...) {
    return Reply::error("Command " + context.key + " failed");
  }
}

}  // namespace

Origin classify_call_origin(const IncomingCall& call, const CallSource& source) {
  if (call.path == CallPath::primary) return classify_origin(call.origin);
  if (source.frame) {
    if (source.frame->main_frame) return classify_origin(source.frame->origin);
    return RemoteOrigin{source.frame->origin};
  }
  const auto claimed = parse_serialized_origin(call.origin);
  if (!claimed || claimed != document_origin(source.webview_address)) return unreadable_origin();
  return classify_origin(call.origin);
}

Dispatcher::Dispatcher(std::string invoke_key, const AccessTable& table, CommandRegistry registry, WorkerPool& pool,
                       int report_fd)
    : key_check_(std::move(invoke_key), report_fd), table_(table), registry_(std::move(registry)), pool_(pool) {}

void Dispatcher::dispatch(IncomingCall call, const CallSource& source, Respond respond) const {
  if (!key_check_.check(call.invoke_key)) return;  // no reply: the caller must not learn anything
  auto reply = std::make_shared<ReplyOnce>(std::move(respond));

  CommandContext context;
  context.key = call.cmd;
  context.window_label = source.window_label;
  context.webview_label = source.webview_label;
  context.origin = classify_call_origin(call, source);
  context.options = std::move(call.options);

  // The access check comes before the lookup, so a caller without a grant cannot probe which
  // commands exist.
  if (needs_access_check(call.cmd, table_.app_commands())) {
    auto grants = table_.query(call.cmd, source.window_label, source.webview_label, context.origin);
    if (!grants) {
      reply->send(Reply::error("Command " + call.cmd + " not allowed by ACL"));
      return;
    }
    context.grants = std::move(*grants);
  }

  const auto command = registry_.lookup(call.cmd);
  if (!command) {
    reply->send(Reply::error(command.error().message));
    return;
  }
  const Command& found = **command;
  context.plugin = found.plugin;
  context.command = found.name;

  if (call.payload_error) {
    reply->send(Reply::error(*call.payload_error));
    return;
  }

  if (!found.async) {
    reply->send(run_handler(found.handler, context, call.payload));
    return;
  }
  // The task owns copies of the handler, the context and the payload, so nothing it uses can go
  // away while it waits in the queue.
  const bool queued =
      pool_.submit([reply, handler = found.handler, context = std::move(context), payload = std::move(call.payload)]() {
        reply->send(run_handler(handler, context, payload));
      });
  if (!queued) reply->send(Reply::error("Command " + call.cmd + " failed: the host is shutting down"));
}

}  // namespace playnook::access
