#include "runtime/transport/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "runtime/access/access_query.h"
#include "runtime/base/main_thread.h"

namespace playnook::transport {
namespace {

// Calls the backend's respond at most once, whichever thread gets there first.
class ReplyOnce {
 public:
  explicit ReplyOnce(Dispatcher::Respond respond) : respond_(std::move(respond)) {}
  void send(commands::Reply reply) {
    if (!sent_.exchange(true)) respond_(std::move(reply));
  }

 private:
  std::atomic<bool> sent_{false};
  Dispatcher::Respond respond_;
};

// Never throws: a failing or throwing handler becomes an error reply.
commands::Reply run_handler(const commands::CommandHandler& handler, const commands::CommandContext& context,
                            const commands::Payload& payload) {
  try {
    auto result = handler(context, payload);
    if (!result) return commands::Reply::error(result.error().message);
    return std::move(*result);
  } catch (const std::exception& e) {
    return commands::Reply::error("Command " + context.key + " failed: " + e.what());
  } catch (...) {
    return commands::Reply::error("Command " + context.key + " failed");
  }
}

}  // namespace

access::Origin classify_call_origin(const IncomingCall& call, const CallSource& source) {
  if (call.path == CallPath::primary) return access::classify_origin(call.origin);
  if (source.frame) {
    if (source.frame->main_frame) return access::classify_origin(source.frame->origin);
    return access::RemoteOrigin{source.frame->origin};
  }
  const auto claimed = access::parse_serialized_origin(call.origin);
  if (!claimed || claimed != access::document_origin(source.webview_address)) return access::unreadable_origin();
  return access::classify_origin(call.origin);
}

Dispatcher::Dispatcher(std::string invoke_key, const access::AccessTable& table, commands::CommandRegistry registry,
                       commands::WorkerPool& pool, int report_fd)
    : key_check_(std::move(invoke_key), report_fd), table_(table), registry_(std::move(registry)), pool_(pool) {}

void Dispatcher::dispatch(IncomingCall call, const CallSource& source, Respond respond) const {
  PLAYNOOK_REQUIRE_MAIN_THREAD();
  if (!key_check_.check(call.invoke_key)) return;  // no reply: the caller must not learn anything
  dispatch_for_page(std::move(call), source, std::move(respond));
}

void Dispatcher::dispatch_for_page(IncomingCall call, const CallSource& source, Respond respond) const {
  auto reply = std::make_shared<ReplyOnce>(std::move(respond));

  commands::CommandContext context;
  context.key = call.cmd;
  context.window_label = source.window_label;
  context.webview_label = source.webview_label;
  context.origin = classify_call_origin(call, source);
  context.options = std::move(call.options);

  // The access check comes before the lookup, so a caller without a grant cannot probe which
  // commands exist.
  if (access::needs_access_check(call.cmd, table_.app_commands())) {
    auto grants = table_.query(call.cmd, source.window_label, source.webview_label, context.origin);
    if (!grants) {
      reply->send(commands::Reply::error("Command " + call.cmd + " not allowed by ACL"));
      return;
    }
    context.grants = std::move(*grants);
  }

  const auto command = registry_.lookup(call.cmd);
  if (!command) {
    reply->send(commands::Reply::error(command.error().message));
    return;
  }
  const commands::Command& found = **command;
  context.plugin = found.plugin;
  context.command = found.name;

  if (call.payload_error) {
    reply->send(commands::Reply::error(*call.payload_error));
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
  if (!queued) reply->send(commands::Reply::error("Command " + call.cmd + " failed: the host is shutting down"));
}

}  // namespace playnook::transport
