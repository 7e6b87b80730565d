// The fallback path's JSON envelope: any text gives a call or an error, a call always names a
// command and carries a payload the reply script can be built around, and the quick reading of
// the transport's own shape gives what the general reader gives.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/base/json_text.h"
#include "runtime/transport/fallback_message.h"
#include "runtime/transport/reply_wire.h"

using namespace playnook;
using namespace playnook::base;
using namespace playnook::commands;
using namespace playnook::transport;

namespace {

bool same_reading(const Expected<IncomingCall>& a, const Expected<IncomingCall>& b) {
  if (!a || !b) return !a && !b && a.error().message == b.error().message;
  return a->cmd == b->cmd && a->callback == b->callback && a->error == b->error && a->invoke_key == b->invoke_key &&
         a->origin == b->origin && a->options == b->options && a->payload == b->payload &&
         a->payload_error == b->payload_error && a->path == b->path && a->headers.empty() == b->headers.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Expected<IncomingCall> parsed = parse_fallback_message(text);
  FUZZ_CHECK(same_reading(parsed, parse_fallback_message_general(text)));
  if (!parsed) {
    FUZZ_CHECK(parsed.error().message.starts_with("IPC message dropped: "));
    return 0;
  }
  const IncomingCall& call = *parsed;
  FUZZ_CHECK(call.path == CallPath::fallback);
  FUZZ_CHECK(!call.cmd.empty());
  FUZZ_CHECK(call.headers.empty());
  FUZZ_CHECK(call.options.is_null() || call.options.is_object());
  if (call.payload_error) {
    // An unreadable payload is answered later, so the call carries none.
    FUZZ_CHECK(std::holds_alternative<nlohmann::json>(call.payload));
    FUZZ_CHECK(std::get<nlohmann::json>(call.payload).is_null());
    FUZZ_CHECK(!call.payload_error->empty());
  }

  // Whatever the envelope held, the reply scripts stay plain ASCII around the callback call.
  const Reply echoes[] = {
      std::holds_alternative<nlohmann::json>(call.payload)
          ? Reply::json(std::get<nlohmann::json>(call.payload))
          : Reply::bytes(std::get<std::vector<std::uint8_t>>(call.payload)),
      Reply::error(call.cmd),
      Reply::error(call.invoke_key),
  };
  for (const Reply& reply : echoes) {
    const std::uint32_t id = reply_callback_id(call, reply);
    const std::string script = fallback_reply_script(id, reply, call.document);
    FUZZ_CHECK(script.ends_with(")"));
    for (const char c : script)
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
    // The guard's token and the argument are one JSON value each: each parses back whole.
    constexpr std::string_view kGuard = "window.__KESTREL_INTERNALS__.isCurrentDocument(";
    FUZZ_CHECK(script.starts_with(kGuard));
    // The token's literal ends at its first quote that no backslash escapes.
    std::size_t end = kGuard.size() + 1;
    FUZZ_CHECK(script.size() > end && script[kGuard.size()] == '"');
    while (end < script.size() && script[end] != '"') end += script[end] == '\\' ? 2 : 1;
    FUZZ_CHECK(end < script.size());
    const auto parsed_token =
        parse_json_bounded(std::string_view(script).substr(kGuard.size(), end + 1 - kGuard.size()));
    FUZZ_CHECK(parsed_token.ok() && parsed_token->is_string());
    const std::string call_text = ")&&window.__KESTREL_INTERNALS__.runCallback(" + std::to_string(id) + ", ";
    FUZZ_CHECK(std::string_view(script).substr(end + 1).starts_with(call_text));
    const std::size_t start = end + 1 + call_text.size();
    const std::string_view argument = std::string_view(script).substr(start, script.size() - start - 1);
    FUZZ_CHECK(parse_json_bounded(argument).ok());
  }
  return 0;
}
