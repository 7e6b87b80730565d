// One host call from the wire to its reply, over the compiled access table and a registry of
// stand-in commands: a call with the wrong key gets no reply, any other exactly one, and no
// command runs for a caller the access rules do not admit.
//
// Input: a caller line "WINDOW<TAB>WEBVIEW<TAB>WEBVIEW ADDRESS<TAB>FLAGS", then the request:
// the fallback envelope (JSON) when FLAGS holds 'F', else an `ipc` request as in
// fuzz/http_text.h. The call carries the run's key unless FLAGS holds 'W' (the key as sent).
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/compiled_assets.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/http_text.h"
#include "runtime/access/access_query.h"
#include "runtime/access/glob.h"
#include "runtime/transport/dispatcher.h"
#include "runtime/transport/fallback_message.h"
#include "runtime/transport/reply_wire.h"
#include "tests/access/remote_grants.h"

using namespace playnook;
using namespace playnook::access;
using namespace playnook::commands;
using namespace playnook::transport;

namespace {

constexpr std::string_view kRunKey = "Hk5#a]b0x?Qz.1-:+=^!";
constexpr std::string_view kChannelFetch = "plugin:__KESTREL_CHANNEL__|fetch";

// What the current input's call looked like, for the checks the stand-in commands make.
struct Expectation {
  std::string cmd;
  CallPath path = CallPath::primary;
  std::string page_origin;
  CallSource source;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  Expectation expected;
  int replies = 0;
  int runs = 0;
  std::optional<Reply> last;
};

State& state() {
  static State s;
  return s;
}

bool is_local(std::string_view address) { return std::holds_alternative<LocalOrigin>(classify_origin(address)); }

// Whether the pinned remote grants (tests/access/remote_grants.json) admit a remote caller.
bool pinned_contract_admits(const CommandContext& context) {
  static const auto site = parse_url_origin(PLAYNOOK_DEV_URL);
  static const auto pinned =
      playnook::testing::pinned_remote_grants(PLAYNOOK_REMOTE_GRANTS_FILE, site ? serialize_origin(*site) : "");
  const auto caller = parse_url_origin(std::get<RemoteOrigin>(context.origin).url);
  const auto names = [](const std::vector<std::string>& patterns, const std::string& label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&label](const std::string& pattern) { return glob_match(pattern, label); });
  };
  return caller && std::any_of(pinned.begin(), pinned.end(), [&](const playnook::testing::PinnedRemoteGrant& grant) {
           return grant.command == context.key && parse_url_origin(grant.origin) == caller &&
                  (names(grant.windows, context.window_label) || names(grant.webviews, context.webview_label));
         });
}

// The checks every stand-in command makes when it runs: it was admitted, and for a reason the
// compiled rules give.
void on_run(const CommandContext& context) {
  State& s = state();
  const std::scoped_lock lock(s.mutex);
  ++s.runs;
  const Expectation& e = s.expected;
  FUZZ_CHECK(context.key == e.cmd);
  FUZZ_CHECK(context.window_label == e.source.window_label && context.webview_label == e.source.webview_label);
  const auto parts = split_command_key(context.key);
  FUZZ_CHECK(parts && parts->plugin == context.plugin && parts->command == context.command);
  if (std::holds_alternative<LocalOrigin>(context.origin)) {
    // Local only when the web view says so: on the fallback path the page's own word is not enough.
    if (e.path == CallPath::fallback) {
      FUZZ_CHECK(is_local(e.source.webview_address) && is_local(e.page_origin));
    } else {
      FUZZ_CHECK(is_local(e.page_origin));
    }
  }
  if (context.key == kChannelFetch) return;  // exempt from the access check
  FUZZ_CHECK(!context.grants.empty());
  if (e.path == CallPath::fallback) {
    // Admitted only for the origin the document reported, and only when it is the origin of the
    // web view's committed address: never for an opaque one or a full address.
    const auto claimed = parse_serialized_origin(e.page_origin);
    FUZZ_CHECK(claimed.has_value() && claimed == document_origin(e.source.webview_address));
  }
  if (std::holds_alternative<LocalOrigin>(context.origin)) {
    // Local pages are granted in the two windows of this program only.
    FUZZ_CHECK(context.window_label == "main" || context.window_label == "splash");
  } else {
    // Remote pages get what the pinned security contract names and nothing else.
    FUZZ_CHECK(pinned_contract_admits(context));
  }
}

CommandRegistry stand_in_registry() {
  CommandRegistry registry;
  const auto ok = [](const CommandContext& context, const Payload&) -> Expected<Reply> {
    on_run(context);
    return Reply::json(nullptr);
  };
  // Echoes the payload, so replies carry whatever the page sent.
  const auto echo = [](const CommandContext& context, const Payload& payload) -> Expected<Reply> {
    on_run(context);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) return Reply::bytes(*bytes);
    const auto& json = std::get<nlohmann::json>(payload);
    if (json.is_object() && json.contains("throw")) throw std::runtime_error(json.dump());
    if (json.is_object() && json.contains("fail")) return Error{json.dump()};
    return Reply::json(json);
  };
  registry.add("shell", "open", echo, /*async=*/true);
  registry.add("shell", "execute", ok);  // granted to nobody
  registry.add("event", "listen", echo);
  registry.add("window", "show", echo, /*async=*/true);
  registry.add("window", "set_focus", ok);
  registry.add("app", "version", ok);
  registry.add("__KESTREL_CHANNEL__", "fetch", echo);
  registry.add_plugin("tray");
  return registry;
}

const Dispatcher& dispatcher() {
  static const int report_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  static WorkerPool pool(2);
  static const Dispatcher d(std::string(kRunKey), playnook::compiled_access_table(), stand_in_registry(), pool,
                            report_fd);
  return d;
}

void check_reply(const IncomingCall& call, const Reply& reply) {
  const std::string script = fallback_reply_script(reply_callback_id(call, reply), reply, call.document);
  for (const char c : script) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
  if (call.path == CallPath::primary) {
    for (const auto& [name, value] : http_response(reply, call.origin).headers) {
      FUZZ_CHECK(fuzz::is_safe_header_value(value));
    }
  }
  if (!reply.ok) {
    const auto* message = std::get_if<std::string>(&reply.body);
    FUZZ_CHECK(message != nullptr && !message->empty());
  }
}

std::string_view next_field(std::string_view& line) {
  const auto tab = line.find('\t');
  const auto field = line.substr(0, tab);
  line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool ended = false;
  std::string_view caller = fuzz::take_line(text, ended);
  CallSource source;
  source.window_label = std::string(next_field(caller));
  source.webview_label = std::string(next_field(caller));
  source.webview_address = std::string(next_field(caller));
  const std::string_view flags = next_field(caller);
  const bool fallback = flags.find('F') != std::string_view::npos;
  const bool keep_key = flags.find('W') != std::string_view::npos;

  std::optional<IncomingCall> call;
  if (fallback) {
    if (auto parsed = parse_fallback_message(text)) call = std::move(*parsed);
  } else {
    const fuzz::HttpText request = fuzz::read_http_text(text);
    auto parsed = parse_ipc_request(request.method, request.uri, request.headers, request.body);
    if (auto* incoming = std::get_if<IncomingCall>(&parsed)) call = std::move(*incoming);
  }
  if (!call) return 0;
  if (!keep_key) call->invoke_key = std::string(kRunKey);
  const bool key_matches = invoke_keys_equal(kRunKey, call->invoke_key);

  const Dispatcher& d = dispatcher();
  State& s = state();
  {
    const std::scoped_lock lock(s.mutex);
    s.expected = Expectation{call->cmd, call->path, call->origin, source};
    s.replies = 0;
    s.runs = 0;
    s.last.reset();
  }
  const IncomingCall sent = *call;
  d.dispatch(std::move(*call), source, [&s](Reply reply) {
    const std::scoped_lock lock(s.mutex);
    ++s.replies;
    s.last = std::move(reply);
    s.changed.notify_all();
  });

  std::unique_lock lock(s.mutex);
  if (!key_matches) {
    // Dropped before anything else: no reply, and nothing ran or was queued.
    FUZZ_CHECK(s.replies == 0 && s.runs == 0);
    return 0;
  }
  // Asynchronous commands answer from the pool; a call that never gets its reply is a finding.
  FUZZ_CHECK(s.changed.wait_for(lock, std::chrono::seconds(10), [&s] { return s.replies > 0; }));
  FUZZ_CHECK(s.replies == 1 && s.runs <= 1);
  const Reply reply = *s.last;
  const bool ran = s.runs == 1;
  lock.unlock();

  check_reply(sent, reply);
  if (!reply.ok && std::get<std::string>(reply.body) == "Command " + sent.cmd + " not allowed by ACL") {
    FUZZ_CHECK(!ran);
    FUZZ_CHECK(needs_access_check(sent.cmd));
  }
  if (sent.payload_error) FUZZ_CHECK(!ran && !reply.ok);
  return 0;
}
