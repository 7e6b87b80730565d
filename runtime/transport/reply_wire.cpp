/*
 * Writes replies for both paths: an HttpResponse for the primary one, a line of script for the
 * fallback one. Where a command's reply is written, std::visit picks the encoding by the type held
 * in reply.body: JSON, text or bytes. Each HTTP form passes through add_cors_headers, while the
 * script form relies on ASCII-only JSON. Nothing is kept between calls.
 */
#include "runtime/transport/reply_wire.h"

#include <algorithm>

#include "runtime/base/json_text.h"

namespace playnook::transport {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets Overloaded{...} take its Ts from the lambdas, whose types cannot be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::vector<std::uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The Expose-Headers entry is needed because a cross-origin page cannot otherwise read
// Kestrel-Response, which carries the outcome.
void add_cors_headers(HttpResponse& response, std::optional<std::string_view> origin) {
  response.headers.emplace_back("Access-Control-Allow-Origin", origin ? std::string(*origin) : std::string("*"));
  response.headers.emplace_back("Access-Control-Expose-Headers", "Kestrel-Response");
}

// JSON string text of a reply's text in plain ASCII. Most are messages of printable ASCII with
// nothing to escape, written as they are; any other is left to the serialiser.
std::string ascii_string_text(const std::string& text) {
  // One character outside the plain set sends the whole text to the serialiser.
  if (!std::all_of(text.begin(), text.end(), base::is_plain_json_char))
    return base::dump_json(nlohmann::json(text), /*ascii_only=*/true);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace

HttpResponse http_response(const commands::Reply& reply, std::optional<std::string_view> origin) {
  HttpResponse response;
  response.status = 200;
  // The closest parameter type wins, so a std::string body reaches the text handler although
  // nlohmann::json could be built from it.
  std::visit(Overloaded{
                 [&](const nlohmann::json& value) {
                   response.headers.emplace_back("Content-Type", "application/json");
                   // Not limited to ASCII, unlike the fallback path: this is a response body, not
                   // script source.
                   response.body = to_bytes(base::dump_json(value));
                 },
                 [&](const std::string& text) {
                   response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
                   response.body = to_bytes(text);
                 },
                 [&](const std::vector<std::uint8_t>& bytes) {
                   response.headers.emplace_back("Content-Type", "application/octet-stream");
                   response.body = bytes;
                 },
             },
             reply.body);
  // A failed command still has status 200; only this header tells it from a success.
  response.headers.emplace_back("Kestrel-Response", reply.ok ? "ok" : "error");
  add_cors_headers(response, origin);
  return response;
}

HttpResponse http_response(const TransportError& error, std::optional<std::string_view> origin) {
  HttpResponse response;
  response.status = error.status;
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.headers.emplace_back("Kestrel-Response", "error");
  add_cors_headers(response, origin);
  response.body = to_bytes(error.message);
  return response;
}

HttpResponse http_response(const Preflight& preflight) {
  HttpResponse response;
  response.status = 200;
  add_cors_headers(response, preflight.origin);
  response.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
  response.headers.emplace_back("Access-Control-Allow-Headers", preflight.requested_headers.value_or("*"));
  // In seconds: the browser may reuse the preflight's answer for up to ten minutes.
  response.headers.emplace_back("Access-Control-Max-Age", "600");
  return response;
}

HttpResponse http_dropped_response(std::optional<std::string_view> origin) {
  HttpResponse response;
  response.status = 403;
  response.headers.emplace_back("Kestrel-Response", "dropped");
  // Still needed on a dropped call: without these headers a cross-origin page could not read
  // "dropped".
  add_cors_headers(response, origin);
  return response;
}

// Does not look at reply.ok: the caller passes the identifier that fits the outcome, as
// reply_callback_id picks it.
std::string fallback_reply_script(std::uint32_t callback_id, const commands::Reply& reply, std::string_view document) {
  const std::string argument =
      std::visit(Overloaded{
                     [](const nlohmann::json& value) { return base::dump_json(value, /*ascii_only=*/true); },
                     [](const std::string& text) { return ascii_string_text(text); },
                     [](const std::vector<std::uint8_t>& bytes) {
                       // Built from a byte vector, the JSON value is an array of numbers: bytes 01
                       // FF become [1,255].
                       return base::dump_json(nlohmann::json(bytes), /*ascii_only=*/true);
                     },
                 },
                 reply.body);
  // The && stops the script before runCallback when the token is not the current document's. With
  // id 7 and the text body ok, the second half reads runCallback(7, "ok").
  return "window.__KESTREL_INTERNALS__.isCurrentDocument(" + ascii_string_text(std::string(document)) +
         ")&&window.__KESTREL_INTERNALS__.runCallback(" + std::to_string(callback_id) + ", " + argument + ")";
}

}  // namespace playnook::transport
