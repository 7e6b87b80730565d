/*
 * Turns the text of one message into a call by two routes. Text within the size limit is first
 * offered to the plain-envelope reader; whatever that route declines is read again from the start
 * by the general reader, which alone produces the errors that drop a message. Both routes end in
 * set_payload, so the payload type is judged in one place and a bad payload travels inside the
 * call instead of failing it.
 */
#include "runtime/transport/fallback_message.h"

#include <limits>
#include <optional>
#include <utility>

#include "runtime/base/json_text.h"
#include "runtime/transport/plain_envelope.h"

namespace playnook::transport {
namespace {

using nlohmann::json;

// A null pointer stands for an absent member and gives nullopt, as does a number held as floating
// point, such as 1.0. The unsigned case is tested in its own type, since a value above the signed
// 64-bit range would not survive the signed read below. 4294967295 passes and 4294967296 does not.
std::optional<std::uint32_t> as_u32(const json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  }
  const auto n = value->get<std::int64_t>();
  if (n < 0 || n > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// The result points into `object`, so it holds only while that object lives and the member is not
// removed.
const json* member(const json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

Expected<std::vector<std::uint8_t>> bytes_from_array(const json& payload) {
  if (!payload.is_array()) return Error{"invalid bytes payload: expected an array of byte values"};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(payload.size());
  for (const auto& item : payload) {
    const auto n = as_u32(&item);
    // Negative and non-integer items have already become nullopt, so only the upper end is left to
    // test: 255 is kept, while 256 or -1 fails the whole array.
    if (!n || *n > 255)
      return Error{"invalid bytes payload: " + base::dump_json(item).substr(0, 32) + " is not a byte value"};
    bytes.push_back(static_cast<std::uint8_t>(*n));
  }
  return bytes;
}

// Sets the payload as "payloadType" says: JSON by default, bytes from an array of byte values.
void set_payload(IncomingCall& call, json payload, const json* type) {
  // Only a null pointer means the type was not given; a member that is present with the value null
  // is not a string and ends as an invalid payloadType.
  if (type == nullptr || (type->is_string() && type->get_ref<const std::string&>() == "json")) {
    call.payload = std::move(payload);
  } else if (type->is_string() && type->get_ref<const std::string&>() == "bytes") {
    auto bytes = bytes_from_array(payload);
    if (bytes) {
      call.payload = std::move(*bytes);
    } else {
      // The call goes on with a null payload, and the dispatcher answers with the error text
      // before any handler runs.
      call.payload = json();
      call.payload_error = bytes.error().message;
    }
  } else {
    call.payload = json();
    call.payload_error = "invalid payloadType " + base::dump_json(*type).substr(0, 32);
  }
}

// One value of a plain envelope. The values nearly every call carries (the empty payload, and
// the options the transport writes for a call that gave none) are made without the parser. The
// envelope itself is one level deep, so its values may nest one less.
std::optional<json> plain_value(std::optional<std::string_view> text) {
  // An absent value and the text null both become JSON null, which leaves nullopt to mean that the
  // text did not parse.
  if (!text || *text == "null") return json();
  if (*text == "{}") return json::object();
  // The match is on exact bytes; the same object written with a space in it goes through the
  // parser and comes out equal.
  if (*text == R"({"customProtocolIpcBlocked":true})") return json{{"customProtocolIpcBlocked", true}};
  auto parsed = base::parse_json_bounded(*text, base::kMaxJsonDepth - 1);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The call from an envelope of the plain shape; nullopt where its payload or options are not
// JSON, which the general reader reports.
std::optional<IncomingCall> call_from_plain(const PlainEnvelope& envelope) {
  auto payload = plain_value(envelope.payload);
  auto options = plain_value(envelope.options);
  if (!payload || !options) return std::nullopt;
  IncomingCall call;
  call.path = CallPath::fallback;
  call.cmd = envelope.cmd;
  call.callback = envelope.callback;
  call.error = envelope.error;
  if (envelope.invoke_key) call.invoke_key = *envelope.invoke_key;
  if (envelope.page_origin) call.origin = *envelope.page_origin;
  if (envelope.document) call.document = *envelope.document;
  if (options->is_object()) call.options = std::move(*options);
  // An absent type has to reach set_payload as a null pointer, because a pointer to a JSON null
  // would be refused. The local value keeps the pointer valid during the call.
  const json type = envelope.payload_type ? json(*envelope.payload_type) : json();
  set_payload(call, std::move(*payload), envelope.payload_type ? &type : nullptr);
  return call;
}

}  // namespace

Expected<IncomingCall> parse_fallback_message(std::string_view text) {
  if (text.size() <= base::kMaxJsonTextBytes) {
    if (const auto plain = read_plain_envelope(text)) {
      if (auto call = call_from_plain(*plain)) return std::move(*call);
    }
  }
  return parse_fallback_message_general(text);
}

Expected<IncomingCall> parse_fallback_message_general(std::string_view text) {
  auto parsed = base::parse_json_bounded(text);
  if (!parsed) return Error{"IPC message dropped: " + parsed.error().message};
  json& envelope = *parsed;
  if (!envelope.is_object()) return Error{"IPC message dropped: not a JSON object"};

  const json* cmd = member(envelope, "cmd");
  if (cmd == nullptr || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return Error{"IPC message dropped: no command name"};
  }
  const auto callback = as_u32(member(envelope, "callback"));
  const auto error = as_u32(member(envelope, "error"));
  if (!callback || !error) return Error{"IPC message dropped: callback identifiers must be unsigned 32-bit numbers"};

  IncomingCall call;
  call.path = CallPath::fallback;
  call.cmd = cmd->get<std::string>();
  call.callback = *callback;
  call.error = *error;
  // A key of another type is carried as its JSON text, so the number 12 arrives at the key test as
  // "12".
  if (const json* key = member(envelope, "__KESTREL_INVOKE_KEY__"); key != nullptr) {
    call.invoke_key = key->is_string() ? key->get<std::string>() : base::dump_json(*key);
  }
  // Unlike the key, an origin or document token that is not a string is treated as absent.
  if (const json* page = member(envelope, "__KESTREL_PAGE_ORIGIN__"); page != nullptr && page->is_string()) {
    call.origin = page->get<std::string>();
  }
  if (const json* document = member(envelope, "__KESTREL_DOCUMENT__"); document != nullptr && document->is_string()) {
    call.document = document->get<std::string>();
  }
  if (const json* options = member(envelope, "options"); options != nullptr && options->is_object()) {
    call.options = *options;
  }
  // Presence is tested first because indexing a non-const object would insert the missing member.
  // Moving the value out spares a copy of a large payload and leaves the other members in place,
  // so payloadType can still be looked up afterwards.
  json payload = envelope.contains("payload") ? std::move(envelope["payload"]) : json();
  set_payload(call, std::move(payload), member(envelope, "payloadType"));
  return call;
}

}  // namespace playnook::transport
