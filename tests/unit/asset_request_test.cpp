#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/compiled_assets.h"
#include "runtime/context/asset_request.h"

namespace playnook::context {
namespace {

std::string read_web_file(const std::string& name) {
  std::ifstream in(std::string(PLAYNOOK_SOURCE_DIR) + "/web/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One uncompressed Brotli meta-block holding `text` (see asset_store_test.cpp).
std::vector<std::uint8_t> stored(std::string_view text) {
  const std::uint32_t header = ((static_cast<std::uint32_t>(text.size()) - 1) << 4) | (1U << 20);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + 4);
  for (const int shift : {0, 8, 16}) out.push_back(static_cast<std::uint8_t>(header >> shift));
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0x03);
  return out;
}

TEST(AssetRequestTest, ResolvesRequestsByTheFourTries) {
  const AssetStore compiled = playnook::compiled_asset_store();
  const std::string splash = read_web_file("splash.html");
  const std::string index = read_web_file("index.html");
  const std::string logo = read_web_file("logo.png");

  std::vector<std::uint8_t> corrupt = stored("<!doctype html><p>splash");
  corrupt.resize(corrupt.size() - 3);
  // A store whose splash page does not decode, with a page holding a stray Latin-1 byte.
  const AssetStore damaged({{"/splash.html", corrupt},
                            {"/index.html", stored("fallback")},
                            {"/bad.html", stored("<p>caf\xE9</p>")},
                            {"/data.json", stored("{}")},
                            {"/sprite", stored("\x89PNG\r\n\x1A\nrest")},
                            {"/docs/index.html", stored("<!-- docs -->")}});
  // No fallback page: misses surface as errors.
  const AssetStore bare({{"/a.txt", stored("a")}, {"/index.html", {0x00, 0x01}}});

  const std::string app = "kestrel://localhost";
  struct Case {
    std::string uri;
    const AssetStore* store;
    std::string origin;
    int status;
    std::string content_type;
    std::string body;
  };
  const Case cases[] = {
      // The worked requests.
      {app + "/splash.html", &compiled, app, 200, "text/html", splash},
      {app + "/logo.png", &compiled, app, 200, "image/png", logo},
      {app + "/", &compiled, app, 200, "text/html", index},
      {app + "/splash", &compiled, app, 200, "text/html", splash},
      {app + "/anything/else", &compiled, app, 200, "text/html", index},
      {app + "/logo.png?v=2", &compiled, app, 200, "image/png", logo},
      // Edges of the address.
      {app, &compiled, app, 200, "text/html", index},
      {app + "?x=1", &compiled, app, 200, "text/html", index},
      {app + "/LOGO.PNG", &compiled, app, 200, "text/html", index},
      {app + "/splash.html/", &compiled, app, 200, "text/html", splash},
      {app + "/splash.html//", &compiled, app, 200, "text/html", index},  // only one "/" is dropped
      {app + "/%6Cogo.png", &compiled, app, 200, "image/png", logo},
      {app + "/%6cogo%2Epng", &compiled, app, 200, "image/png", logo},
      {app + "/logo.png#top", &compiled, app, 200, "image/png", logo},
      {app + "/splash.html#a?b=/logo.png", &compiled, app, 200, "text/html", splash},
      {app + "//logo.png", &compiled, app, 200, "image/png", logo},  // name "/logo.png" keeps its "/"
      {app + "/index", &compiled, app, 200, "text/html", index},
      {"https://example.com/logo.png", &compiled, app, 200, "text/html", index},  // not our scheme: empty path
      {app + "/logo.png", &compiled, "http://127.0.0.1:8080", 200, "image/png", logo},
      // A stream that does not decode is a miss; the next try is made.
      {app + "/splash.html", &damaged, app, 200, "text/html", "fallback"},
      {app + "/splash", &damaged, app, 200, "text/html", "fallback"},
      {app + "/docs", &damaged, app, 200, "text/html", "<!-- docs -->"},
      // Pages are repaired to UTF-8; types come from the bytes first, then the extension.
      {app + "/bad.html", &damaged, app, 200, "text/html", "<p>caf\xEF\xBF\xBD</p>"},
      {app + "/data.json", &damaged, app, 200, "application/json", "{}"},
      {app + "/sprite", &damaged, app, 200, "image/png", "\x89PNG\r\n\x1A\nrest"},
      // Nothing found, not even the (undecodable) fallback page.
      {app + "/missing", &bare, app, 500, "text/plain", "asset not found: missing"},
      {app, &bare, app, 500, "text/plain", "asset not found: index.html"},
      {app + "/%FF%FEx", &bare, app, 500, "text/plain", "asset not found: \xEF\xBF\xBD\xEF\xBF\xBDx"},
      {app + "/caf%C3%A9/%zz", &bare, app, 500, "text/plain", "asset not found: caf\xC3\xA9/%zz"},
      {app + "/a.txt", &bare, app, 200, "text/plain", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const AssetResponse r = answer_asset_request(*c.store, c.uri, c.origin);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, c.content_type);
    // Exactly one header: never a Content-Security-Policy, nothing extra.
    EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{{"Access-Control-Allow-Origin", c.origin}}));
    EXPECT_TRUE(std::string(r.body.begin(), r.body.end()) == c.body) << "body of " << r.body.size() << " bytes";
  }
}

}  // namespace
}  // namespace playnook::context
