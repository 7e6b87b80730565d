/*
 * Checks an AssetStore from two sides: the compiled-in store must reproduce the files under web
 * byte for byte, and small hand-built stores show what happens with broken streams and repeated
 * keys. A lookup that finds no key and one whose stream does not decode both give an empty
 * optional.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/compiled_assets.h"
#include "runtime/context/asset_store.h"

namespace playnook::context {
namespace {

std::vector<std::uint8_t> read_source_file(const std::string& relative) {
  std::ifstream in(std::string(PLAYNOOK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Brotli stream holding `text` in one uncompressed meta-block (RFC 7932, 9.2), then an
// empty last meta-block: lets a test store hold any bytes without an encoder.
std::vector<std::uint8_t> stored(std::string_view text) {
  // The length minus one sits in bits 4 to 19 and bit 20 marks the block as uncompressed, so text
  // must hold 1 to 65536 bytes. "hello" gives 0x40 | 0x100000 = 0x100040, written low byte first
  // as 40 00 10.
  const std::uint32_t header = ((static_cast<std::uint32_t>(text.size()) - 1) << 4) | (1U << 20);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + 4);
  for (const int shift : {0, 8, 16}) out.push_back(static_cast<std::uint8_t>(header >> shift));
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0x03);  // ISLAST, ISLASTEMPTY
  return out;
}

TEST(AssetStoreTest, HoldsTheFrontEndFilesInOrderAndDecodesEachExactly) {
  const AssetStore store = playnook::compiled_asset_store();
  const std::vector<std::string_view> keys(store.keys().begin(), store.keys().end());
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/splash.html", "/index.html", "/logo.png", "/notice.html"}));
  for (const std::string_view key : keys) {
    SCOPED_TRACE(key);
    const auto decoded = store.get(key);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, read_source_file("web" + std::string(key)));
    // Each call decodes into a fresh buffer the caller owns.
    EXPECT_NE(store.get(key)->data(), decoded->data());
  }
}

TEST(AssetStoreTest, LookupIsExactAndCaseSensitive) {
  const AssetStore store = playnook::compiled_asset_store();
  using namespace std::string_view_literals;
  // The sv suffix on the last key keeps its embedded zero byte. Converted from a plain literal it
  // would end there and become "/logo.png", which the store holds.
  const std::string_view misses[] = {"/LOGO.PNG", "logo.png", "/logo.png/", "/logo.pn",      "/logo.png ",
                                     "",          "/",        "/splash",    "/web/logo.png", "/logo.png\0"sv};
  for (const std::string_view key : misses) {
    EXPECT_FALSE(store.get(key).has_value()) << key;
  }
}

TEST(AssetStoreTest, StreamsThatDoNotDecodeGiveNothing) {
  // Decoding must end exactly at the end of the input: one stream lacks its final block and the
  // other has a byte left over, though "hello" is complete in both.
  std::vector<std::uint8_t> truncated = stored("hello");
  truncated.pop_back();
  std::vector<std::uint8_t> trailing = stored("hello");
  trailing.push_back(0x00);
  const AssetStore store({{"/ok", stored("hello")},
                          {"/empty-stream", {}},
                          {"/garbage", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                          {"/truncated", truncated},
                          {"/trailing", trailing},
                          {"/ok", stored("second entry with a repeated key")}});
  const auto ok = store.get("/ok");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(std::string(ok->begin(), ok->end()), "hello");  // first entry wins
  for (const char* key : {"/empty-stream", "/garbage", "/truncated", "/trailing"}) {
    EXPECT_FALSE(store.get(key).has_value()) << key;
  }
}

}  // namespace
}  // namespace playnook::context
