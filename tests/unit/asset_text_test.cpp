// Lossy UTF-8 repair and content-type recognition used when serving assets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/context/content_type.h"
#include "runtime/context/utf8.h"

namespace playnook::context {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(AssetTextTest, RepairsUtf8ByMaximalSubparts) {
  const std::string r = kFffd;
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // valid: unchanged
      {"a\x80z", "a" + r + "z"},  // lone continuation byte
      {"\xE2\x82", r},            // truncated at the end: one replacement
      {"\xF0\x9F\x98"
       "A",
       r + "A"},                                     // truncated before ASCII
      {"\xC0\xAF", r + r},                           // overlong lead: each byte on its own
      {"\xE0\x80\xAF", r + r + r},                   // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},                   // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},           // above U+10FFFF
      {"\xF5\x80", r + r},                           // never a lead byte
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},  // broken sequence, then a good one
      {std::string("\0\xFF", 2), std::string("\0", 1) + r},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(repair_utf8(input), expected) << testing::PrintToString(input);
  }
}

TEST(AssetTextTest, RecognisesContentFromBytesThenExtension) {
  struct Case {
    std::string bytes;
    std::string path;
    std::string type;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html>", "/x.png", "text/html"},  // bytes win over the extension
      {"\xEF\xBB\xBF\n  <html lang=\"en\">", "/x", "text/html"},
      {"<P>text", "/x", "text/html"},
      {"<bold>", "/x", "application/octet-stream"},  // not a tag from the list
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "/x", "image/svg+xml"},
      {"<?xml version=\"1.0\"?>\n<svg/>", "/x", "image/svg+xml"},
      {"<?xml version=\"1.0\"?><feed/>", "/x", "text/xml"},
      {"\x89PNG\r\n\x1A\n....", "/x.html", "image/png"},
      {"\xFF\xD8\xFF\xE0", "/x", "image/jpeg"},
      {"GIF89a..", "/x", "image/gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "/x", "image/webp"},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "/x", "application/octet-stream"},
      {"body { }", "/site.CSS", "text/css"},
      {"export {}", "/dir.v2/app.mjs", "text/javascript"},
      {"x", "/dir.v2/noext", "application/octet-stream"},
      {"", "/empty.json", "application/json"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(content_type_of(bytes, c.path), c.type) << testing::PrintToString(c.bytes) << " " << c.path;
  }
}

}  // namespace
}  // namespace playnook::context
