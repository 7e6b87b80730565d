// Reading requests of the `ipc` scheme: the malformed-request messages and payload decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/transport/ipc_request.h"

namespace playnook::transport {
namespace {

constexpr std::string_view kUri = "ipc://localhost/plugin%3Ashell%7Copen";

Headers valid_headers(std::string content_type = "application/json") {
  Headers headers;
  headers.add("Content-Type", std::move(content_type));
  headers.add("Kestrel-Callback", "12");
  // The largest id that fits 32 bits, so the good request also covers the upper end of the range.
  headers.add("Kestrel-Error", "4294967295");
  headers.add("Kestrel-Invoke-Key", "k3y");
  headers.add("Origin", "kestrel://localhost");
  return headers;
}

Headers without(const Headers& headers, std::string_view name) {
  Headers copy;
  for (const auto& [key, value] : headers.entries()) {
    // Compares with exact case, so the name must be spelled as in valid_headers; another spelling
    // would leave the header in place.
    if (key != name) copy.add(key, value);
  }
  return copy;
}

Headers with(const Headers& headers, std::string_view name, std::string value) {
  // The old value is dropped first, so the result holds the header once and a test never depends
  // on which of two values wins.
  auto copy = without(headers, name);
  copy.add(std::string(name), std::move(value));
  return copy;
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

IpcRequest post(const Headers& headers, std::string_view body = "{}", std::string_view uri = kUri) {
  // The buffer ends with this function while the tests read the result afterwards, so the parsed
  // payload has to own its data.
  const auto data = bytes(body);
  return parse_ipc_request("POST", uri, headers, data);
}

TEST(TransportRequest, MalformedRequestsNameTheProblem) {
  const auto good = valid_headers();
  struct Case {
    std::string method;
    std::string uri;
    Headers headers;
    int status;
    std::string message;
  };
  // Neither byte can appear in UTF-8, so a header with this value cannot be read as a string.
  const std::string not_text = "\xff\xfe";
  // Each case spoils one part of a request that is otherwise good, so the message can come from
  // that part alone. Methods are matched with exact case. A URL is refused for a wrong scheme or
  // host, an empty command, a broken percent escape, or a name that decodes to invalid UTF-8 or a
  // line break. Callback ids must be plain decimal digits within 32 bits: 4294967296 is one too
  // large, and a sign, a leading space or a hex prefix is refused. An unsupported content type
  // gets 415 and is named without its parameters.
  const std::vector<Case> cases = {
      {"GET", std::string(kUri), good, 405, "only POST and OPTIONS are allowed"},
      {"PUT", std::string(kUri), good, 405, "only POST and OPTIONS are allowed"},
      {"post", std::string(kUri), good, 405, "only POST and OPTIONS are allowed"},
      {"POST", "ipc://localhost/", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost", good, 400, "invalid IPC request URL"},
      {"POST", "https://localhost/plugin%3Ashell%7Copen", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://elsewhere/plugin%3Ashell%7Copen", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost/plugin%3", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost/plugin%zz", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost/%ff%fe", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost/a%0Ab", good, 400, "invalid IPC request URL"},
      {"POST", "ipc://localhost/?x=1", good, 400, "invalid IPC request URL"},
      {"POST", std::string(kUri), without(good, "Kestrel-Invoke-Key"), 400, "missing Kestrel-Invoke-Key header"},
      {"POST", std::string(kUri), without(good, "Origin"), 400, "missing Origin header"},
      {"POST", std::string(kUri), without(good, "Kestrel-Callback"), 400, "missing Kestrel-Callback header"},
      {"POST", std::string(kUri), without(good, "Kestrel-Error"), 400, "missing Kestrel-Error header"},
      {"POST", std::string(kUri), with(good, "Kestrel-Invoke-Key", not_text), 400,
       "Kestrel invoke key header value must be a string"},
      {"POST", std::string(kUri), with(good, "Origin", not_text), 400, "Origin header value must be a string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Callback", not_text), 400,
       "Kestrel callback header value must be a string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Error", "1\n2"), 400,
       "Kestrel error header value must be a string"},
      {"POST", std::string(kUri), with(good, "Origin", "null"), 400, "Origin header is not a valid URL"},
      {"POST", std::string(kUri), with(good, "Origin", "localhost"), 400, "Origin header is not a valid URL"},
      {"POST", std::string(kUri), with(good, "Origin", "https://"), 400, "Origin header is not a valid URL"},
      {"POST", std::string(kUri), with(good, "Origin", ""), 400, "Origin header is not a valid URL"},
      {"POST", std::string(kUri), with(good, "Kestrel-Callback", "-1"), 400,
       "Kestrel callback header value must be a numeric string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Callback", "4294967296"), 400,
       "Kestrel callback header value must be a numeric string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Callback", ""), 400,
       "Kestrel callback header value must be a numeric string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Callback", " 7"), 400,
       "Kestrel callback header value must be a numeric string"},
      {"POST", std::string(kUri), with(good, "Kestrel-Error", "0x10"), 400,
       "Kestrel error header value must be a numeric string"},
      {"POST", std::string(kUri), with(good, "Content-Type", "text/plain;charset=UTF-8"), 415,
       "content type text/plain is not implemented"},
      {"POST", std::string(kUri), with(good, "Content-Type", "multipart/form-data; boundary=x"), 415,
       "content type multipart/form-data is not implemented"},
  };
  for (const auto& c : cases) {
    // The cases share the checks below, so the trace is what tells which one failed.
    SCOPED_TRACE(c.method + " " + c.uri + " -> " + c.message);
    const auto data = bytes("{}");
    const auto result = parse_ipc_request(c.method, c.uri, c.headers, data);
    const auto* error = std::get_if<TransportError>(&result);
    // get_if gives null when the request was accepted; stopping here keeps the next lines from
    // reading through it.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->status, c.status);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(TransportRequest, ChecksComeInTableOrder) {
  // Method before URL before headers: a GET with nothing else valid still gets the 405.
  const auto get = parse_ipc_request("GET", "nonsense", Headers{}, {});
  // The URL is bad and the headers are missing as well, so 405 shows that the method is looked at
  // first.
  EXPECT_EQ(std::get<TransportError>(get).status, 405);
  const auto no_headers = parse_ipc_request("POST", kUri, Headers{}, {});
  // With no headers at all, the invoke key is the one reported, ahead of the origin and the
  // callback ids.
  EXPECT_EQ(std::get<TransportError>(no_headers).message, "missing Kestrel-Invoke-Key header");
}

TEST(TransportRequest, DecodesAValidJsonCall) {
  // The media type is matched without regard to case, to the space before the semicolon or to the
  // parameter after it.
  auto headers = valid_headers("Application/JSON ; charset=UTF-8");
  headers.add("X-Custom", "yes");
  const auto result = post(headers, R"({"path":"https://example.com/","with":null})");
  const auto* call = std::get_if<IncomingCall>(&result);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->cmd, "plugin:shell|open");
  EXPECT_EQ(call->callback, 12u);
  EXPECT_EQ(call->error, 4294967295u);
  EXPECT_EQ(call->invoke_key, "k3y");
  EXPECT_EQ(call->origin, "kestrel://localhost");
  EXPECT_EQ(call->path, CallPath::primary);
  EXPECT_EQ(std::get<nlohmann::json>(call->payload)["path"], "https://example.com/");
  // Added as X-Custom and found as x-custom: unrelated headers stay with the call, and lookup
  // ignores case.
  EXPECT_EQ(call->headers.get("x-custom"), "yes");
  // The key is handed over in invoke_key alone and taken out of the headers that accompany the
  // call.
  EXPECT_FALSE(call->headers.get("Kestrel-Invoke-Key")) << "the key must not travel on in the headers";
}

TEST(TransportRequest, HeaderNamesIgnoreCase) {
  // The names are in mixed spellings that differ from those in valid_headers, and the request must
  // still be accepted whole.
  Headers headers;
  headers.add("content-type", "application/json");
  headers.add("KESTREL-CALLBACK", "1");
  headers.add("kestrel-error", "2");
  headers.add("kestrel-invoke-key", "k");
  headers.add("origin", "https://playnook.example");
  EXPECT_TRUE(std::holds_alternative<IncomingCall>(post(headers)));
}

TEST(TransportRequest, RawBytesBodyStaysBytes) {
  // The explicit length keeps the leading zero byte, which would otherwise end the string. The
  // last byte is an opening brace, yet the content type, not the look of the body, decides how it
  // is read.
  const std::string body("\x00\xff\x7b", 3);
  for (const std::string type : {"application/octet-stream", "application/octet-stream; x=y"}) {
    const auto result = post(valid_headers(type), body);
    const auto& call = std::get<IncomingCall>(result);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call.payload), bytes(body)) << type;
  }
  // No content type at all is read as raw bytes too.
  const auto untyped = post(without(valid_headers(), "Content-Type"), "abc");
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(std::get<IncomingCall>(untyped).payload), bytes("abc"));
}

TEST(TransportRequest, BadJsonBodyIsAClearError) {
  // An empty body, an object cut short, a missing value, a byte that is not UTF-8 inside a string,
  // and an array left open. An empty body is an error, not null.
  for (const std::string_view body : {"", "{", "{\"a\":}", "\"\xff\"", "[1,2"}) {
    const auto result = post(valid_headers(), body);
    const auto* error = std::get_if<TransportError>(&result);
    ASSERT_NE(error, nullptr) << body;
    EXPECT_EQ(error->status, 400);
    // Only the start is fixed, which leaves the detail after it free to differ from case to case.
    EXPECT_TRUE(error->message.starts_with("invalid JSON payload: ")) << error->message;
  }
  // The brackets are never closed, but the depth limit of 512 is reached long before the end of
  // the text, so the message is about nesting and not about the missing brackets.
  const std::string deep(100000, '[');
  const auto result = post(valid_headers(), deep);
  EXPECT_EQ(std::get<TransportError>(result).message, "invalid JSON payload: nested deeper than 512 levels");
}

TEST(TransportRequest, CommandNameIsPercentDecoded) {
  // Characters that are already plain pass through, scheme and host ignore case, and so do the hex
  // digits of an escape. The query and fragment are dropped before the name is taken. %C3%A9
  // decodes to two bytes that together form one UTF-8 character.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ipc://localhost/plugin%3Ashell%7Copen", "plugin:shell|open"},
      {"ipc://localhost/plugin:path|join", "plugin:path|join"},
      {"IPC://LOCALHOST/plugin%3apath%7cjoin", "plugin:path|join"},
      {"ipc://localhost/plugin%3Aevent%7Clisten?ignored#also", "plugin:event|listen"},
      {"ipc://localhost/caf%C3%A9", "caf\xc3\xa9"},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(command_from_ipc_uri(uri), expected) << uri;
}

TEST(TransportRequest, OptionsIsAPreflight) {
  Headers headers;
  headers.add("Origin", "https://playnook.example");
  headers.add("Access-Control-Request-Headers", "content-type,kestrel-callback");
  // The URL is not a valid one and there is no invoke key, yet the result is a preflight: OPTIONS
  // is settled before those checks. A browser sends a preflight without the custom headers and
  // only lists their names.
  const auto result = parse_ipc_request("OPTIONS", "anything", headers, {});
  const auto& preflight = std::get<Preflight>(result);
  EXPECT_EQ(preflight.origin, "https://playnook.example");
  // The list is kept as the text that was sent, not split into names.
  EXPECT_EQ(preflight.requested_headers, "content-type,kestrel-callback");
}

}  // namespace
}  // namespace playnook::transport
