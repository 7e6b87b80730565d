// The `ipc` scheme's request parser and its replies: every request is a call, a preflight or an
// error the page can read, and nothing of it can split the reply's headers or leak the key.
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/http_text.h"
#include "runtime/base/json_text.h"
#include "runtime/transport/ipc_request.h"
#include "runtime/transport/reply_wire.h"

using namespace playnook;
using namespace playnook::base;
using namespace playnook::commands;
using namespace playnook::transport;

namespace {

void check_headers(const HttpResponse& response) {
  for (const auto& [name, value] : response.headers) {
    FUZZ_CHECK(fuzz::is_safe_header_value(name));
    FUZZ_CHECK(fuzz::is_safe_header_value(value));
  }
}

std::optional<std::string_view> text_origin(const fuzz::HttpText& request) {
  const auto origin = request.headers.get("Origin");
  if (origin && is_header_text(*origin)) return origin;
  return std::nullopt;
}

void check_call(const fuzz::HttpText& request, const IncomingCall& call) {
  FUZZ_CHECK(request.method == "POST");
  FUZZ_CHECK(call.path == CallPath::primary);
  FUZZ_CHECK(!call.cmd.empty() && is_header_text(call.cmd));
  FUZZ_CHECK(command_from_ipc_uri(request.uri) == call.cmd);
  FUZZ_CHECK(request.headers.get("Kestrel-Invoke-Key") == call.invoke_key);
  FUZZ_CHECK(request.headers.get("Origin") == call.origin);
  FUZZ_CHECK(is_header_text(call.invoke_key) && is_header_text(call.origin));
  // The key never travels on with the headers a command may see.
  FUZZ_CHECK(call.headers.count("Kestrel-Invoke-Key") == 0);
  FUZZ_CHECK(call.headers.entries().size() ==
             request.headers.entries().size() - request.headers.count("Kestrel-Invoke-Key"));
  FUZZ_CHECK(!call.payload_error);
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.payload)) {
    FUZZ_CHECK(*bytes == request.body);
  } else {
    // The JSON payload survives the trip back to the page.
    (void)dump_json(std::get<nlohmann::json>(call.payload), /*ascii_only=*/true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fuzz::HttpText request = fuzz::read_http_text(text);
  (void)command_from_ipc_uri(text);

  const IpcRequest parsed = parse_ipc_request(request.method, request.uri, request.headers, request.body);
  if (const auto* call = std::get_if<IncomingCall>(&parsed)) {
    check_call(request, *call);
    check_headers(http_response(Reply::json(nullptr), call->origin));
  } else if (const auto* preflight = std::get_if<Preflight>(&parsed)) {
    FUZZ_CHECK(request.method == "OPTIONS");
    check_headers(http_response(*preflight));
  } else {
    const auto& error = std::get<TransportError>(parsed);
    if (request.method != "POST" && request.method != "OPTIONS") {
      FUZZ_CHECK(error.status == 405 && error.message == "only POST and OPTIONS are allowed");
    }
    FUZZ_CHECK(error.status == 400 || error.status == 405 || error.status == 415);
    FUZZ_CHECK(!error.message.empty());
    const HttpResponse response = http_response(error, text_origin(request));
    check_headers(response);
    FUZZ_CHECK(response.status == error.status);
  }
  return 0;
}
