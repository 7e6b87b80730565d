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

Headers headers(std::optional<std::string> key, std::string content_type) {
  Headers result;
  result.add("Content-Type", std::move(content_type));
  result.add("Kestrel-Callback", "1");
  result.add("Kestrel-Error", "2");
  // Without a key the header is left out altogether, which the host answers differently from a
  // wrong key.
  if (key) result.add("Kestrel-Invoke-Key", std::move(*key));
  result.add("Origin", "kestrel://localhost");
  return result;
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
          if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&payload)) {
            // Notes where the payload's buffer lies, for comparison with the address the reader
            // noted in sent_data_.
            received_data_ = bytes->data();
            return commands::Reply::bytes(*bytes);
          }
          return commands::Reply::json(std::get<nlohmann::json>(payload));
        });
    // The weak_ptr is empty, so these calls run with no HostState behind them.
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

  // Declared before calls_, so it is destroyed after the HostCalls that was built with it.
  access::AccessTable table_;
  std::unique_ptr<HostCalls> calls_;
  int reads_ = 0;
  std::size_t limit_ = 0;
  const std::uint8_t* sent_data_ = nullptr;
  const std::uint8_t* received_data_ = nullptr;
  std::vector<backend::SchemeReply> replies_;
};

TEST_F(PrimaryPath, WrongOrMissingKeyReadsNoBody) {
  const std::vector<std::uint8_t> body(1024, 'x');
  post(headers("not the key", "application/octet-stream"), body);
  EXPECT_EQ(reads_, 0);
  EXPECT_TRUE(replies_.empty()) << "a call with another key gets no reply";

  // The wrong key above left replies_ empty, so the single reply counted here belongs to this
  // post. A missing key is answered with 400, a wrong one with silence.
  post(headers(std::nullopt, "application/octet-stream"), body);
  EXPECT_EQ(reads_, 0);
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].status, 400);
  EXPECT_EQ(text(replies_[0].body), "missing Kestrel-Invoke-Key header");

  // An unsupported content type is refused from the head alone, too.
  post(headers(std::string(kKey), "text/plain"), body);
  EXPECT_EQ(reads_, 0);
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[1].status, 415);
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

}  // namespace
}  // namespace playnook::host
