// Reading the envelope page script posts to the "ipc" message handler.
#include <gtest/gtest.h>

#include <string>

#include "runtime/base/json_text.h"
#include "runtime/transport/fallback_message.h"
#include "runtime/transport/plain_envelope.h"

namespace playnook::transport {
namespace {

// Checks how a posted text becomes an IncomingCall. There are three outcomes: a call, a call that
// carries a payload error to be answered later, and an error that drops the message because the
// envelope itself is unusable. A quick reader takes the plain shapes the page's transport writes
// and a general reader takes the rest. The last test holds the two together by comparing full
// results, so a change to either must keep values and error texts the same.
TEST(TransportFallback, DecodesAJsonEnvelope) {
  const auto call = parse_fallback_message(
      R"({"cmd":"plugin:shell|open","callback":7,"error":4294967295,"payload":{"path":"mailto:a@b.c"},)"
      R"("options":{"customProtocolIpcBlocked":true},"__KESTREL_INVOKE_KEY__":"k3y",)"
      R"("__KESTREL_PAGE_ORIGIN__":"kestrel://localhost"})");
  ASSERT_TRUE(call) << call.error().message;
  EXPECT_EQ(call->path, CallPath::fallback);
  EXPECT_EQ(call->cmd, "plugin:shell|open");
  EXPECT_EQ(call->callback, 7u);
  // The largest 32-bit value is still accepted; one more, 4294967296, is among the dropped
  // messages below.
  EXPECT_EQ(call->error, 4294967295u);
  EXPECT_EQ(call->invoke_key, "k3y");
  EXPECT_EQ(call->origin, "kestrel://localhost");
  EXPECT_EQ(call->options["customProtocolIpcBlocked"], true);
  // std::get throws if the payload is held as raw bytes, so this also checks which form was
  // chosen.
  EXPECT_EQ(std::get<nlohmann::json>(call->payload)["path"], "mailto:a@b.c");
  EXPECT_FALSE(call->payload_error);
}

TEST(TransportFallback, BytesPayloadBecomesRawBytes) {
  // The payload type decides the form: the same array without it would stay JSON. 0 and 255 are
  // the ends of a byte's range.
  const auto call = parse_fallback_message(
      R"({"cmd":"c","callback":1,"error":2,"payload":[0,127,255],"payloadType":"bytes","__KESTREL_INVOKE_KEY__":"k"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->payload), (std::vector<std::uint8_t>{0, 127, 255}));

  // A bad byte array is not dropped silently: it is answered, after the key test, as an error.
  for (const char* payload : {R"([256])", R"([-1])", R"([1.5])", R"("abc")", R"({"0":1})"}) {
    // The envelope is sound, so there is a callback to answer and the call is kept. The payloads
    // fail for being above 255, below 0, a fraction, or no array at all.
    const auto bad = parse_fallback_message(std::string(R"({"cmd":"c","callback":1,"error":2,"payload":)") + payload +
                                            R"(,"payloadType":"bytes","__KESTREL_INVOKE_KEY__":"k"})");
    ASSERT_TRUE(bad) << payload;
    EXPECT_TRUE(bad->payload_error) << payload;
  }
  // An unknown payload type is handled the same way, and even without a key the message still
  // makes a call.
  const auto unknown_type =
      parse_fallback_message(R"({"cmd":"c","callback":1,"error":2,"payload":[],"payloadType":"xml"})");
  ASSERT_TRUE(unknown_type);
  EXPECT_TRUE(unknown_type->payload_error);
}

TEST(TransportFallback, KeyThatIsNotAStringStillMakesACall) {
  // The key test must see (and report) it, so the message is not dropped here.
  const auto numeric = parse_fallback_message(R"({"cmd":"c","callback":1,"error":2,"__KESTREL_INVOKE_KEY__":42})");
  ASSERT_TRUE(numeric);
  // A number is kept as its JSON text, so the later key test has something to compare.
  EXPECT_EQ(numeric->invoke_key, "42");
  const auto missing = parse_fallback_message(R"({"cmd":"c","callback":1,"error":2})");
  ASSERT_TRUE(missing);
  // An absent key reads as empty text, and below an absent payload reads as null; neither is an
  // error at this point.
  EXPECT_EQ(missing->invoke_key, "");
  EXPECT_TRUE(std::get<nlohmann::json>(missing->payload).is_null());
}

TEST(TransportFallback, MalformedMessagesAreDropped) {
  // The bytes ff and fe cannot occur in UTF-8, so the command is not valid text.
  const std::string invalid_utf8 = "{\"cmd\":\"\xff\xfe\",\"callback\":1,\"error\":2}";
  // Kept as an array because a std::string made from a plain pointer would end at the first NUL
  // and lose the part under test.
  static const char kWithNul[] = "{\"cmd\":\"c\"\0,\"callback\":1,\"error\":2}";
  // The size less one leaves out the closing NUL and keeps the one inside.
  const std::string embedded_nul(kWithNul, sizeof kWithNul - 1);
  // Callback and error must both be present as whole numbers from 0 to 4294967295, and the command
  // must be text that is not empty. The runs of 100000 brackets come cut off and balanced, so
  // being well formed does not spare a text from the depth limit.
  const std::vector<std::string> cases = {
      "",
      "not json",
      "[1,2,3]",
      "\"a string\"",
      "{}",
      R"({"cmd":5,"callback":1,"error":2})",
      R"({"cmd":"","callback":1,"error":2})",
      R"({"cmd":"c","error":2})",
      R"({"cmd":"c","callback":"1","error":2})",
      R"({"cmd":"c","callback":-1,"error":2})",
      R"({"cmd":"c","callback":4294967296,"error":2})",
      R"({"cmd":"c","callback":1.5,"error":2})",
      R"({"cmd":"c","callback":1})",
      invalid_utf8,
      embedded_nul,
      // A byte-order mark is not JSON inside the text (the parser skips one only at its start).
      "{\"cmd\":\"x\",\"callback\":1,\"error\":2,\"payload\":\xEF\xBB\xBF"
      "1}",
      std::string(100000, '['),
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"cmd\":" + std::string(100000, '{'),
  };
  for (const auto& text : cases) {
    const auto result = parse_fallback_message(text);
    // Only the start of the text is printed, as some cases are up to 200000 characters long.
    EXPECT_FALSE(result) << text.substr(0, 60);
    // The error may be read only when there is no value; the test stays in the loop so that the
    // other cases still run.
    if (!result) {
      EXPECT_TRUE(result.error().message.starts_with("IPC message dropped: "));
    }
  }
}

TEST(TransportFallback, DepthLimitSparesStrings) {
  // Brackets inside strings are text, not nesting.
  const std::string text = R"({"cmd":"c","callback":1,"error":2,"payload":")" + std::string(2000, '[') + R"(\"]"})";
  const auto call = parse_fallback_message(text);
  ASSERT_TRUE(call) << call.error().message;
  // 2000 brackets, the escaped quote and one closing bracket make 2002. A depth count that took
  // the escaped quote for the end of the string would count that last bracket as nesting.
  EXPECT_EQ(std::get<nlohmann::json>(call->payload).get<std::string>().size(), 2002u);
  // Moderate real nesting is fine.
  const std::string nested =
      R"({"cmd":"c","callback":1,"error":2,"payload":)" + std::string(500, '[') + std::string(500, ']') + "}";
  // 500 arrays inside the envelope's object make 501 levels. The table in the last test marks the
  // edge: 511 arrays pass and 512 are too deep.
  EXPECT_TRUE(parse_fallback_message(nested));
}

TEST(TransportFallback, HugeMessageIsRefusedNotCrashed) {
  // 64 MiB of byte values written as JSON: refused with a message instead of exhausting memory.
  std::string text = R"({"cmd":"c","callback":1,"error":2,"payloadType":"bytes","payload":[)";
  std::string chunk;
  // 262144 times four characters is one MiB, so the 64 copies below make 64 MiB.
  for (int i = 0; i < 1024 * 1024 / 4; ++i) chunk += "255,";
  // Reserved once, so that appending does not copy the growing text again and again.
  text.reserve(text.size() + 64 * chunk.size() + 4);
  for (int i = 0; i < 64; ++i) text += chunk;
  // A last value follows the trailing comma, so the text is valid JSON and its size alone is the
  // reason for refusal.
  text += "0]}";
  const auto result = parse_fallback_message(text);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("limit"), std::string::npos) << result.error().message;
}

// Everything a reading gives, as one text to compare.
std::string describe(const Expected<IncomingCall>& read) {
  // The message is part of the text, so both readers must fail with the same words, not just both
  // fail.
  if (!read) return "error: " + read.error().message;
  const IncomingCall& call = *read;
  // The prefix keeps a JSON array and raw bytes with the same numbers from looking equal.
  std::string payload =
      std::holds_alternative<nlohmann::json>(call.payload)
          ? base::dump_json(std::get<nlohmann::json>(call.payload))
          : "bytes " + base::dump_json(nlohmann::json(std::get<std::vector<std::uint8_t>>(call.payload)));
  // A missing payload error is written as a dash, and the path is included, so a difference in
  // either shows up.
  return call.cmd + " | " + std::to_string(call.callback) + " " + std::to_string(call.error) + " | " + call.invoke_key +
         " | " + call.origin + " | " + base::dump_json(call.options) + " | " + payload + " | " +
         call.payload_error.value_or("-") + " | " + std::to_string(static_cast<int>(call.path));
}

TEST(TransportFallback, QuickReadingAgreesWithTheGeneralReader) {
  // Ends with a comma, and tail closes the object, so a case adds its own fields between them. The
  // callback is above 2147483647 and would come out wrong if read as a signed 32-bit number.
  const std::string head = R"({"cmd":"plugin:app|version","callback":3735928559,"error":0,)";
  const std::string tail = R"("__KESTREL_INVOKE_KEY__":"k3y","__KESTREL_PAGE_ORIGIN__":"https://playnook.example"})";
  // Whether the quick reader delimits the text, and the text.
  const std::vector<std::pair<bool, std::string>> cases = {
      // What the page's transport writes.
      {true, head + R"("payload":{},"options":{"customProtocolIpcBlocked":true},)" + tail},
      {true, head + R"("payload":{"path":"a \"quoted\" \\ \u00e9 é {[","n":[1,2.5e3,null,true]},"options":{},)" + tail},
      {true, head + R"("payload":[0,127,255],"options":null,"payloadType":"bytes",)" + tail},
      {true, head + R"("payload":[256],"payloadType":"bytes",)" + tail},
      {true, head + R"("payload":"text","payloadType":"xml",)" + tail},
      {true, head + R"("payload":"x","payloadType":"json",)" + tail},
      {true, R"({"cmd":"c","callback":1,"error":2})"},
      {true, " {\n\t\"cmd\" : \"c\" ,\r\"callback\":1 ,\"error\" :2 ,\"payload\": 7 } \n"},
      {true, head + R"("payload":)" + std::string(511, '[') + std::string(511, ']') + "," + tail},
      {true, head + R"("payload":")" + std::string(600, '[') + R"(",)" + tail},
      {true, head + R"("options":[1],)" + tail},
      {true, head + R"("options":{"customProtocolIpcBlocked":false},)" + tail},
      {true, head + R"("options":{"customProtocolIpcBlocked":true,"headers":{"a":"b"}},)" + tail},
      // Delimited, but the payload is too deep or not JSON: the general reader reports it.
      {true, head + R"("payload":)" + std::string(512, '[') + std::string(512, ']') + "," + tail},
      {true, head + R"("payload":{"a":1],)" + tail},
      {true, head + R"("payload":tru,)" + tail},
      // Read by the general reader, to the same result or error.
      {false, head + R"("payload":{"a":"}",)" + tail},
      {false, head + R"("payload":[1,2)"},
      {false, R"({"cmd":"c\u0041","callback":1,"error":2})"},
      {false, "{\"cmd\":\"caf\xc3\xa9\",\"callback\":1,\"error\":2}"},
      {false, "{\"cmd\":\"\xff\",\"callback\":1,\"error\":2}"},
      {false, R"({"cmd":"c","callback":1,"error":2,"cmd":"d"})"},
      {false, R"({"cmd":"c","callback":1,"error":2,"extra":{"x":[]}})"},
      {false, R"({"cmd":"c","callback":1,"error":2,"__KESTREL_INVOKE_KEY__":42})"},
      {false, R"({"cmd":"c","callback":1,"error":2,"__KESTREL_PAGE_ORIGIN__":null})"},
      {false, R"({"cmd":"c","callback":1,"error":2,"payloadType":7,"payload":[]})"},
      {false, R"({"cmd":"","callback":1,"error":2})"},
      {false, R"({"cmd":"c","callback":01,"error":2})"},
      {false, R"({"cmd":"c","callback":1.0,"error":2})"},
      {false, R"({"cmd":"c","callback":1e2,"error":2})"},
      {false, R"({"cmd":"c","callback":-1,"error":2})"},
      {false, R"({"cmd":"c","callback":4294967296,"error":2})"},
      {false, R"({"cmd":"c","callback":42949672950,"error":2})"},
      {false, R"({"cmd":"c","callback":1})"},
      {false, R"({"cmd":"c","callback":1,"error":2,})"},
      {false, R"({"cmd":"c","callback":1,"error":2}})"},
      {false, R"({"cmd":"c","callback":1,"error":2} x)"},
      {false, R"({"cmd":"c" "callback":1,"error":2})"},
      {false, R"({"cmd":"c","callback":1 2,"error":2})"},
      {false, head + std::string("\"payload\":99\0\0x\"}", 17)},
      // A byte-order mark where a value starts: the parser skips one at the start of its input,
      // so a value read on its own would pass where the whole envelope does not.
      {false,
       "{\"cmd\":\"x\",\"callback\":1,\"error\":2,\"payload\":\xEF\xBB\xBF"
       "1}"},
      {false, head + "\"payload\":\xEF\xBB\xBF\"abc\"," + tail},
      {false, head + "\"options\":\xEF\xBB\xBF{}," + tail},
      {false, head + "\"payload\": \xEF\xBB\xBF[1]," + tail},
      {false, R"(["cmd","c"])"},
      {false, ""},
  };
  // The flag says only that the quick reader found where the fields begin and end; the payload may
  // still be bad. The case with NULs passes its length, 17, because it would otherwise end at the
  // first NUL.
  for (const auto& [quick, text] : cases) {
    // Without this check, a quick reader that turned everything away would still pass the
    // comparison below.
    EXPECT_EQ(read_plain_envelope(text).has_value(), quick) << text.substr(0, 120);
    EXPECT_EQ(describe(parse_fallback_message(text)), describe(parse_fallback_message_general(text)))
        << text.substr(0, 120);
  }
}

}  // namespace
}  // namespace playnook::transport
