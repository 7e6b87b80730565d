/*
 * Checks how a custom-scheme request is put together from what the engine supplies: its body,
 * method and headers, and the reply sent when the body cannot be read. A body comes either from
 * memory or from a ChunkReader, which returns the number of bytes written, zero at the end and a
 * negative value on failure. Both routes share one size limit and report trouble as a BodyError,
 * whose status and message body_error_reply turns into a response the page can read.
 */
#include "runtime/backend_rules/scheme_task_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace playnook::backend_rules {
namespace {

// A stream that hands out `data` in chunks of at most `chunk` bytes, and fails after `fail_after`
// bytes when that is set.
ChunkReader stream_of(std::vector<std::uint8_t> data, std::size_t chunk, std::ptrdiff_t fail_after = -1) {
  // The lambda is not mutable, so its captures are const inside it. The shared counter can still
  // advance, and copies of the reader carry on from the same position.
  auto offset = std::make_shared<std::size_t>(0);
  return [data = std::move(data), chunk, fail_after, offset](std::span<std::uint8_t> buffer) -> std::ptrdiff_t {
    // Tested before each read, so failure falls on a chunk boundary: with chunks of 10 and
    // fail_after 20, two reads succeed and the third returns -1.
    if (fail_after >= 0 && *offset >= static_cast<std::size_t>(fail_after)) return -1;
    // Once everything has been handed out the last term is zero, and the returned 0 signals the
    // end of the stream.
    const std::size_t count = std::min({chunk, buffer.size(), data.size() - *offset});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(*offset), count, buffer.begin());
    *offset += count;
    return static_cast<std::ptrdiff_t>(count);
  };
}

// Multiplying by 7 and wrapping at 256 gives a pattern that repeats only every 256 bytes, so lost
// or misordered chunks show up in a comparison.
std::vector<std::uint8_t> bytes(std::size_t n) {
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  return data;
}

TEST(SchemeTaskBody, StreamIsDrainedUnderTheLimit) {
  struct Case {
    std::size_t size, chunk, limit;
    std::ptrdiff_t fail_after;
    int error_status;  // 0: read whole
  };
  // With chunks of 7, fourteen reads give 98 bytes. The next brings the total to 100, which fits,
  // or to 101, which is refused with 413.
  const std::vector<Case> cases = {
      {0, 10, 100, -1, 0},
      {100, 7, 100, -1, 0},            // exactly the limit
      {101, 7, 100, -1, 413},          // one byte over, found mid-chunk
      {200000, 65536, 300000, -1, 0},  // several full reads
      {50, 10, 100, 20, 400},          // the stream fails part-way
  };
  for (const auto& c : cases) {
    const auto data = bytes(c.size);
    const BodyRead read = drain_body(stream_of(data, c.chunk, c.fail_after), c.limit);
    if (c.error_status == 0) {
      EXPECT_FALSE(read.error) << c.size;
      EXPECT_EQ(read.body, data) << c.size;
    } else {
      ASSERT_TRUE(read.error) << c.size;
      EXPECT_EQ(read.error->status, c.error_status);
      // On error the bytes already read are discarded, so a caller cannot mistake a partial body
      // for a complete one.
      EXPECT_TRUE(read.body.empty());
    }
  }
}

TEST(SchemeTaskBody, InMemoryBodyWinsAndIsLimitedToo) {
  const auto memory = bytes(10);
  // Fails the test if it is called at all, which proves that a body in memory keeps the stream
  // untouched.
  const ChunkReader never = [](std::span<std::uint8_t>) -> std::ptrdiff_t {
    ADD_FAILURE() << "stream read although the body was in memory";
    return 0;
  };
  EXPECT_EQ(task_body(std::span<const std::uint8_t>(memory), &never, 100).body, memory);
  // Ten bytes against a limit of nine: the limit holds for memory too.
  const BodyRead over = task_body(std::span<const std::uint8_t>(memory), &never, 9);
  ASSERT_TRUE(over.error);
  EXPECT_EQ(over.error->status, 413);
  // Only a stream (the usual case for fetch POSTs), and neither.
  const ChunkReader stream = stream_of(memory, 3);
  EXPECT_EQ(task_body(std::nullopt, &stream, 100).body, memory);
  // Having neither source is an empty body, not an error.
  const BodyRead none = task_body(std::nullopt, nullptr, 100);
  EXPECT_FALSE(none.error);
  EXPECT_TRUE(none.body.empty());
}

TEST(SchemeTaskRequest, MethodAndHeaders) {
  // A missing method and an empty one both fall back to GET.
  EXPECT_EQ(task_method(std::nullopt), "GET");
  EXPECT_EQ(task_method(""), "GET");
  EXPECT_EQ(task_method("POST"), "POST");
  const transport::Headers headers = task_headers({{"Origin", "https://playnook.example"}, {"Content-Type", "a/b"}});
  // Lookup ignores the case of header names: they were added as "Origin" and "Content-Type".
  EXPECT_EQ(headers.get("origin"), "https://playnook.example");
  EXPECT_EQ(headers.get("content-type"), "a/b");
}

// The loss is inferred from three things together: the method is POST, the media type is exactly
// application/json, and there is neither a body in memory nor a stream. Valid JSON is never empty,
// so such a request cannot be what the page sent. Case, spaces and parameters after the semicolon
// are ignored in the type.
TEST(SchemeTaskRequest, JsonPostWithoutAnyBodyWasDroppedByTheEngine) {
  struct Case {
    const char* method;
    const char* content_type;  // nullptr: no header
    std::size_t in_memory_size;
    bool has_stream;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"POST", "application/json", 0, false, true},
      {"post", "Application/JSON; charset=utf-8", 0, false, true},
      {"POST", "  application/json ;charset=utf-8", 0, false, true},
      {"POST", "application/json", 2, false, false},  // "{}" arrived
      {"POST", "application/json", 0, true, false},   // a stream, read later
      // An empty byte payload is a real call; the engine cannot be told apart from the page there.
      {"POST", "application/octet-stream", 0, false, false},
      {"POST", "application/jsonx", 0, false, false},
      {"POST", nullptr, 0, false, false},
      {"GET", "application/json", 0, false, false},
      {"OPTIONS", "application/json", 0, false, false},
  };
  for (const auto& c : cases) {
    transport::Headers headers;
    if (c.content_type != nullptr) headers.add("content-type", c.content_type);
    EXPECT_EQ(engine_dropped_body(c.method, headers, c.in_memory_size, c.has_stream), c.dropped)
        << c.method << " " << (c.content_type ? c.content_type : "(none)") << " " << c.in_memory_size << " "
        << c.has_stream;
  }
}

// Without the allow-origin header the page's script could not read the status or message of a
// cross-origin reply.
TEST(SchemeTaskRequest, BodyErrorReplyCarriesStatusMessageAndCorsHeaders) {
  const backend::SchemeReply reply = body_error_reply(BodyError{413, "too big"}, "https://playnook.example");
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), "too big");
  const auto allow = std::ranges::find(reply.headers, std::string("Access-Control-Allow-Origin"),
                                       &std::pair<std::string, std::string>::first);
  // Fatal, because the iterator is dereferenced next.
  ASSERT_NE(allow, reply.headers.end());
  EXPECT_EQ(allow->second, "https://playnook.example");
}

}  // namespace
}  // namespace playnook::backend_rules
