// The two wire forms of a reply: the HTTP response and the fallback callback script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/transport/reply_wire.h"

namespace playnook::commands {
namespace {

// Checks the two wire forms of a Reply as exact text: http_response gives headers and a body,
// fallback_reply_script gives one JavaScript expression that runs a callback by number. Most tests
// build replies, convert them and compare the whole result, so a change in quoting, escaping or
// header values shows at once. header and body_text unpack a response for that comparison; a
// header that is absent comes back as nullopt and so fails as a plain mismatch. The last test
// covers which of a call's two numbers is used.
std::optional<std::string> header(const transport::HttpResponse& response, std::string_view name) {
  const auto it = std::find_if(response.headers.begin(), response.headers.end(),
                               [&](const auto& entry) { return entry.first == name; });
  if (it == response.headers.end()) return std::nullopt;
  return it->second;
}

std::string body_text(const transport::HttpResponse& response) { return {response.body.begin(), response.body.end()}; }

TEST(TransportReply, HttpResponseCarriesTypeOutcomeAndCors) {
  struct Case {
    Reply reply;
    std::string content_type;
    std::string outcome;
    std::string body;
  };
  // The content type follows the payload and the outcome follows the success flag. A string error
  // goes out as bare text without JSON quotes, while an error holding an object stays JSON.
  const std::vector<Case> cases = {
      {Reply::json({{"a", 1}}), "application/json", "ok", R"({"a":1})"},
      {Reply::json(nullptr), "application/json", "ok", "null"},
      {Reply::bytes({'h', 'i'}), "application/octet-stream", "ok", "hi"},
      {Reply::error("Command plugin:shell|open not allowed by ACL"), "text/plain; charset=utf-8", "error",
       "Command plugin:shell|open not allowed by ACL"},
      {Reply{false, nlohmann::json{{"code", 3}}}, "application/json", "error", R"({"code":3})"},
  };
  for (const auto& c : cases) {
    const auto response = transport::http_response(c.reply, std::string_view("https://playnook.example"));
    // Failed commands are answered with 200 too, so only the Kestrel-Response header tells them
    // from successes.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Content-Type"), c.content_type);
    EXPECT_EQ(header(response, "Kestrel-Response"), c.outcome);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "https://playnook.example");
    // A cross-origin page can read a custom header only if it is exposed; without this the outcome
    // would be hidden from its script.
    EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Kestrel-Response");
    EXPECT_EQ(body_text(response), c.body);
  }
}

TEST(TransportReply, TransportErrorKeepsItsStatus) {
  const auto response =
      transport::http_response(transport::TransportError{405, "only POST and OPTIONS are allowed"}, std::nullopt);
  EXPECT_EQ(response.status, 405);
  EXPECT_EQ(header(response, "Kestrel-Response"), "error");
  // With no origin given, the response allows every origin.
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(body_text(response), "only POST and OPTIONS are allowed");

  const auto preflight = transport::http_response(transport::Preflight{"kestrel://localhost", std::nullopt});
  EXPECT_EQ(preflight.status, 200);
  EXPECT_TRUE(preflight.body.empty());
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Origin"), "kestrel://localhost");
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Methods"), "POST, OPTIONS");
}

TEST(TransportReply, InvalidUtf8InAJsonReplyDoesNotThrow) {
  const auto reply = Reply::json(std::string("a\xff"));
  EXPECT_EQ(body_text(transport::http_response(reply, std::nullopt)), "\"a\xef\xbf\xbd\"");
  EXPECT_EQ(transport::fallback_reply_script(1, reply, "d"),
            "window.__KESTREL_INTERNALS__.isCurrentDocument(\"d\")&&window.__KESTREL_INTERNALS__.runCallback(1, "
            "\"a\\ufffd\")");
}

TEST(TransportReply, FallbackScriptIsSafeForAnyPayloadAndToken) {
  // Stops after the opening parenthesis, so each expected script supplies the id, the payload and
  // the closing one. The && keeps runCallback from running when the document check is false.
  constexpr std::string_view kGuard =
      R"(window.__KESTREL_INTERNALS__.isCurrentDocument("0f3a")&&window.__KESTREL_INTERNALS__.runCallback()";
  struct Case {
    std::uint32_t id;
    Reply reply;
    std::string script;  // after the guard
  };
  // The first id is the largest 32-bit value and must not print as -1. Raw bytes become an array
  // of numbers.
  const std::vector<Case> cases = {
      {4294967295u, Reply::json({{"ok", true}}), R"(4294967295, {"ok":true}))"},
      {3, Reply::error("Command plugin:x|y not allowed by ACL"), R"(3, "Command plugin:x|y not allowed by ACL"))"},
      {3, Reply::error("quote \" backslash \\ newline \n </script>"),
       R"(3, "quote \" backslash \\ newline \n </script>"))"},
      {5, Reply::json("\xe2\x80\xa8 line\xe2\x80\xa9sep \xc3\xa9"), R"(5, "\u2028 line\u2029sep \u00e9"))"},
      {4, Reply::error("caf\xc3\xa9 \x7f bad\xff"), R"(4, "caf\u00e9 \u007f bad\ufffd"))"},
      {6, Reply::bytes({0, 1, 255}), R"(6, [0,1,255]))"},
      {7, Reply::json(std::string("\0)\x1b", 3)), R"(7, "\u0000)\u001b"))"},
  };
  // Accepts 0x20 to 0x7e only, so a raw newline, a DEL or any byte of a multi-byte character
  // fails.
  const auto plain_ascii = [](const std::string& script) {
    return std::all_of(script.begin(), script.end(), [](char ch) {
      return static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7f;
    });
  };
  for (const auto& c : cases) {
    const auto script = transport::fallback_reply_script(c.id, c.reply, "0f3a");
    EXPECT_EQ(script, std::string(kGuard) + c.script);
    EXPECT_TRUE(plain_ascii(script)) << script;
  }
  // A token is a string literal whatever it holds.
  EXPECT_EQ(transport::fallback_reply_script(1, Reply::json(nullptr), "\")&&alert(1)//\n\xff"),
            R"(window.__KESTREL_INTERNALS__.isCurrentDocument("\")&&alert(1)//\n\ufffd")&&)"
            R"(window.__KESTREL_INTERNALS__.runCallback(1, null))");
}

TEST(TransportReply, CallbackFollowsTheOutcome) {
  transport::IncomingCall call;
  call.callback = 10;
  call.error = 20;
  EXPECT_EQ(transport::reply_callback_id(call, Reply::json(1)), 10u);
  EXPECT_EQ(transport::reply_callback_id(call, Reply::error("no")), 20u);
}

}  // namespace
}  // namespace playnook::commands
