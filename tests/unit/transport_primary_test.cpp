// The primary path as the host runs it: the invoke key is tested before any of the body is read,
// the body is bounded whatever its type, and it reaches the command without being copied.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/host/host_calls.h"

namespace playnook::host {
namespace {

using transport::Headers;

constexpr std::string_view kKey = "0123456789abcdefghij";

access::AccessTableData table_data() {
  access::AccessTableData data;
  // The command and the window label main have to match the URI and label that post() sends, or
  // echo is not granted to the call.
  data.allowed.push_back(
      access::CommandGrants{"plugin:test|echo", {access::Grant{access::LocalContext{}, {"main"}, {}}}});
  return data;
}

// A call's head; each call has identifiers of its own unless `callback` names them.
Headers headers(std::optional<std::string> key, std::string content_type, std::optional<std::uint32_t> callback = {},
                std::string document = "doc-1") {
  static std::uint32_t next = 100;
  const std::uint32_t id = callback.value_or(next += 2);
  Headers result;
  result.add("Content-Type", std::move(content_type));
  result.add("Kestrel-Callback", std::to_string(id));
  result.add("Kestrel-Error", std::to_string(id + 1));
  if (key) result.add("Kestrel-Invoke-Key", std::move(*key));
  result.add("Origin", "kestrel://localhost");
  result.add("Kestrel-Document", std::move(document));
  return result;
}

std::string header(const backend::SchemeReply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers)
    if (n == name) return v;
  return {};
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class PrimaryPath : public ::testing::Test {
 protected:
  PrimaryPath() : table_(table_data()) {
    commands::CommandRegistry registry;
    // Synchronous: answers on the calling thread, so the reply is given before on_ipc_request returns.
    registry.add(
        "test", "echo",
        [this](const commands::CommandContext&, const commands::Payload& payload) -> Expected<commands::Reply> {
          ++runs_;
          if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) {
            received_data_ = bytes->data();
            return commands::Reply::bytes(*bytes);
          }
          return commands::Reply::json(std::get<nlohmann::json>(payload));
        });
    calls_ = std::make_unique<HostCalls>(std::string(kKey), table_, std::move(registry), std::weak_ptr<HostState>{});
  }

  // Posts to the `ipc` scheme with `body` behind the reader; nullopt from the reader stands for a
  // body past the limit.
  void post(Headers request_headers, std::optional<std::vector<std::uint8_t>> body) {
    IpcSchemeRequest request;
    request.method = "POST";
    request.uri = "ipc://localhost/plugin%3Atest%7Cecho";
    request.headers = std::move(request_headers);
    request.window_label = "main";
    request.webview_address = "kestrel://localhost/";
    // The lambda owns the body and is mutable so that it can give it away. It suits a single read:
    // after the first, the vector inside has been moved from.
    request.read_body = [this, body = std::move(body)](std::size_t limit) mutable {
      // Counting the reads is how the tests show that a refusal came before the body was touched.
      ++reads_;
      limit_ = limit;
      // The address is taken before the move. Moving a vector hands over its buffer, so the same
      // address stays valid at the receiver as long as nothing copies the bytes.
      if (body) sent_data_ = body->data();
      return std::move(body);
    };
    // Replies pile up over the posts of one test, so the reply to a second answered post is at
    // index 1 unless replies_ is cleared.
    calls_->on_ipc_request(request, [this](backend::SchemeReply reply) { replies_.push_back(std::move(reply)); });
  }

  access::AccessTable table_;
  std::unique_ptr<HostCalls> calls_;
  int reads_ = 0;
  int runs_ = 0;
  std::size_t limit_ = 0;
  const std::uint8_t* sent_data_ = nullptr;
  const std::uint8_t* received_data_ = nullptr;
  std::vector<backend::SchemeReply> replies_;
};

TEST_F(PrimaryPath, WrongOrMissingKeyReadsNoBody) {
  const std::vector<std::uint8_t> body(1024, 'x');
  post(headers("not the key", "application/octet-stream"), body);
  EXPECT_EQ(reads_, 0);
  // No reply to the page's call, but the engine's request is finished at once, empty, with the
  // answer the page's transport ignores: nothing of it is held.
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].status, 403);
  EXPECT_TRUE(replies_[0].body.empty());
  EXPECT_EQ(header(replies_[0], "Kestrel-Response"), "dropped");
  EXPECT_EQ(header(replies_[0], "Access-Control-Allow-Origin"), "kestrel://localhost");

  post(headers(std::nullopt, "application/octet-stream"), body);
  EXPECT_EQ(reads_, 0);
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[1].status, 400);
  EXPECT_EQ(text(replies_[1].body), "missing Kestrel-Invoke-Key header");

  // An unsupported content type is refused from the head alone, too.
  post(headers(std::string(kKey), "text/plain"), body);
  EXPECT_EQ(reads_, 0);
  ASSERT_EQ(replies_.size(), 3u);
  EXPECT_EQ(replies_[2].status, 415);
  EXPECT_EQ(runs_, 0);
}

TEST_F(PrimaryPath, BodiesOverTheLimitAreRefusedWhateverTheirType) {
  struct Case {
    std::string content_type;
    std::string message;
  };
  // The number in both messages is 32 * 1024 * 1024 = 33554432, written out so that a change of
  // the limit shows up here.
  const Case cases[] = {
      {"application/octet-stream", "invalid bytes payload: the body is more than the limit of 33554432 bytes"},
      {"application/json", "invalid JSON payload: the body is more than the limit of 33554432 bytes"},
  };
  for (const Case& c : cases) {
    // Starts each case from no replies, so the size check below counts this post alone.
    replies_.clear();
    post(headers(std::string(kKey), c.content_type), std::nullopt);
    EXPECT_EQ(limit_, transport::kMaxBodyBytes);
    ASSERT_EQ(replies_.size(), 1u) << c.content_type;
    EXPECT_EQ(replies_[0].status, 400);
    EXPECT_EQ(text(replies_[0].body), c.message);
  }
  // Both content types report the same number, which holds only while the body limit and the JSON
  // text limit are equal.
  EXPECT_EQ(transport::kMaxBodyBytes, base::kMaxJsonTextBytes);
}

TEST_F(PrimaryPath, BodyIsReadOnceAndMovedToTheCommand) {
  post(headers(std::string(kKey), "application/octet-stream"), std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(reads_, 1);
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].status, 200);
  EXPECT_EQ(replies_[0].body, (std::vector<std::uint8_t>{1, 2, 3}));
  // Compares addresses, not contents: equal bytes in another buffer would pass the check above but
  // fail this one.
  EXPECT_EQ(received_data_, sent_data_) << "the command must see the buffer that was read, not a copy";

  // JSON takes the other branch of the echo command, which leaves received_data_ as the first post
  // set it.
  post(headers(std::string(kKey), "application/json"), std::vector<std::uint8_t>{'[', '7', ']'});
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(text(replies_[1].body), "[7]");
}

// A call runs once per document, whichever path repeats it: a resend on the fallback path after
// the primary request failed in the page (window.stop()) is not run when the primary one arrived.
TEST_F(PrimaryPath, ACallRunsOncePerDocumentOnEitherPath) {
  const std::vector<std::uint8_t> body{'[', '1', ']'};
  post(headers(std::string(kKey), "application/json", 7), body);
  post(headers(std::string(kKey), "application/json", 7), body);
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[0].status, 200);
  EXPECT_EQ(header(replies_[1], "Kestrel-Response"), "dropped");
  EXPECT_EQ(reads_, 1) << "the repeat's body is not read";
  EXPECT_EQ(runs_, 1);

  const auto envelope = [](std::uint32_t callback, const char* document) {
    return R"({"cmd":"plugin:test|echo","callback":)" + std::to_string(callback) + R"(,"error":)" +
           std::to_string(callback + 1) + R"(,"payload":[1],"options":{"customProtocolIpcBlocked":true},)" +
           R"("__KESTREL_INVOKE_KEY__":")" + std::string(kKey) +
           R"(","__KESTREL_PAGE_ORIGIN__":"kestrel://localhost","__KESTREL_DOCUMENT__":")" + document + R"("})";
  };
  calls_->on_script_message(envelope(7, "doc-1"), "main", "kestrel://localhost/");
  EXPECT_EQ(runs_, 1) << "the resend of a call that arrived";
  calls_->on_script_message(envelope(9, "doc-1"), "main", "kestrel://localhost/");
  EXPECT_EQ(runs_, 2) << "a resend whose primary request never arrived runs";
  calls_->on_script_message(envelope(9, "doc-1"), "main", "kestrel://localhost/");
  EXPECT_EQ(runs_, 2);
  calls_->on_script_message(envelope(7, "doc-2"), "main", "kestrel://localhost/");
  EXPECT_EQ(runs_, 3) << "the next document's own call";
  post(headers(std::string(kKey), "application/json", 7, "doc-2"), body);
  EXPECT_EQ(runs_, 3) << "and its repeat on the other path";
}

}  // namespace
}  // namespace playnook::host
