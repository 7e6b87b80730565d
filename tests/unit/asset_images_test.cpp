// The checked-in artwork: the logo and icon files' layout and the compiled-in default icon.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/compiled_assets.h"
#include "runtime/context/default_icon.h"

namespace playnook::context {
namespace {

// A file that cannot be opened records a failure but still returns an empty vector, so callers
// have to check sizes before indexing.
std::vector<std::uint8_t> read_source_file(const std::string& relative) {
  std::ifstream in(std::string(PLAYNOOK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a big-endian number; the caller must ensure that four bytes are readable. Widening each
// byte before its shift keeps the top one out of signed int. Bytes 00 00 04 00 give 1024.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// Splits a PNG file into its chunks; an empty list if the signature or a length is wrong.
std::vector<Chunk> png_chunks(const std::vector<std::uint8_t>& file) {
  // The first byte is outside ASCII and the line endings are mixed, so a file damaged by text-mode
  // conversion fails here.
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) return {};
  std::vector<Chunk> chunks;
  for (std::size_t pos = 8; pos < file.size();) {
    // The smallest chunk takes 12 bytes: length, type and checksum of 4 each, with no data. The
    // loop condition keeps this subtraction from wrapping.
    if (file.size() - pos < 12) return {};
    const std::size_t length = be32(&file[pos]);
    // Comparing against the bytes left, rather than adding length to pos, keeps a huge length from
    // overflowing. The check above makes subtracting 12 valid.
    if (file.size() - pos - 12 < length) return {};
    chunks.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(pos) + 4,
                                  file.begin() + static_cast<std::ptrdiff_t>(pos) + 8),
                      {file.begin() + static_cast<std::ptrdiff_t>(pos) + 8,
                       file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length)}});
    // Steps over the checksum without verifying it. A 13-byte IHDR at 8 takes 25 bytes, so the
    // next chunk starts at 33.
    pos += 12 + length;
  }
  return chunks;
}

// Checks the layout every image of ours has: IHDR (8-bit RGBA, not interlaced), sRGB with
// relative colorimetric intent, pHYs at 2835 per metre, one IDAT, IEND.
void expect_png_layout(const std::vector<std::uint8_t>& file, std::uint32_t side) {
  const std::vector<Chunk> chunks = png_chunks(file);
  std::vector<std::string> types;
  for (const Chunk& c : chunks) types.push_back(c.type);
  // The exact list also protects the fixed indexes 0 to 4 below, and it rejects the empty result
  // of a malformed file. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "sRGB", "pHYs", "IDAT", "IEND"}));
  const std::vector<std::uint8_t>& ihdr = chunks[0].data;
  ASSERT_EQ(ihdr.size(), 13U);
  EXPECT_EQ(be32(&ihdr[0]), side);
  EXPECT_EQ(be32(&ihdr[4]), side);
  // After the two sizes come bit depth 8, colour type 6 for RGBA, then compression, filter and
  // interlace methods, all 0.
  EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].data, std::vector<std::uint8_t>{1});
  ASSERT_EQ(chunks[2].data.size(), 9U);
  EXPECT_EQ(be32(&chunks[2].data[0]), 2835U);
  EXPECT_EQ(be32(&chunks[2].data[4]), 2835U);
  // Unit 1 means the densities above are per metre; 2835 per metre is about 72 per inch.
  EXPECT_EQ(chunks[2].data[8], 1);
  EXPECT_TRUE(chunks[4].data.empty());
}

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes a PNG to straight 8-bit RGBA; an empty image on any error.
Image decode_png(const std::vector<std::uint8_t>& file) {
  // libpng needs a zeroed struct with its version set before the first call.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) return image;
  // The format must be set between the two read calls, because PNG_IMAGE_SIZE depends on it: a 32
  // by 32 image at 4 bytes a pixel needs 4096 bytes.
  png.format = PNG_FORMAT_RGBA;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 packs the rows without padding, which the pixel arithmetic in the tests
  // relies on. No background colour is needed, since alpha is kept.
  if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return Image{};
  }
  image.width = png.width;
  image.height = png.height;
  return image;
}

TEST(AssetImagesTest, LogoIsA1024SquareRgbaPngWithTheDrawingInsideItsBox) {
  const std::vector<std::uint8_t> file = read_source_file("web/logo.png");
  expect_png_layout(file, 1024);
  const Image logo = decode_png(file);
  ASSERT_EQ(logo.width, 1024U);
  ASSERT_EQ(logo.height, 1024U);
  // The bounds start reversed so that the first visible pixel sets all four.
  std::uint32_t x_min = 1024, x_max = 0, y_min = 1024, y_max = 0;
  bool partial = false;
  for (std::uint32_t y = 0; y < 1024; ++y) {
    for (std::uint32_t x = 0; x < 1024; ++x) {
      // Rows run from the top with 4 bytes a pixel, alpha last: x = 2, y = 1 reads byte (1024 + 2)
      // * 4 + 3 = 4107.
      const std::uint8_t alpha = logo.rgba[(std::size_t{y} * 1024 + x) * 4 + 3];
      if (alpha == 0) continue;
      partial = partial || alpha < 255;
      x_min = std::min(x_min, x);
      x_max = std::max(x_max, x);
      y_min = std::min(y_min, y);
      y_max = std::max(y_max, y);
    }
  }
  EXPECT_GE(x_min, 16U);
  EXPECT_LE(x_max, 990U);
  EXPECT_GE(y_min, 100U);
  EXPECT_LE(y_max, 923U);
  // Spans almost the whole width and about four fifths of the height.
  EXPECT_GE(x_max - x_min, 900U);
  EXPECT_GE(y_max - y_min, 780U);
  EXPECT_TRUE(partial) << "edges should be anti-aliased";
  EXPECT_EQ(logo.rgba[3], 0) << "corners are transparent";
}

TEST(AssetImagesTest, IconFilesHaveTheirSizesAndLayout) {
  const std::pair<const char*, std::uint32_t> pngs[] = {
      {"icons/32x32.png", 32}, {"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}};
  for (const auto& [path, side] : pngs) {
    SCOPED_TRACE(path);
    expect_png_layout(read_source_file(path), side);
  }

  // icns: "icns", total length, then (type, length including its 8-byte header, PNG) entries.
  const std::vector<std::uint8_t> icns = read_source_file("icons/icon.icns");
  ASSERT_GE(icns.size(), 8U);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  EXPECT_EQ(be32(&icns[4]), icns.size());
  // PNG-holding entry types and their pixel sizes.
  const std::map<std::string, std::uint32_t> icns_sides = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128},
                                                           {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
  std::size_t entries = 0;
  for (std::size_t pos = 8; pos < icns.size(); ++entries) {
    // The 8-byte entry header must fit before its type and length are read.
    ASSERT_LE(pos + 8, icns.size());
    const std::string type(icns.begin() + static_cast<std::ptrdiff_t>(pos),
                           icns.begin() + static_cast<std::ptrdiff_t>(pos + 4));
    const std::size_t length = be32(&icns[pos + 4]);
    ASSERT_TRUE(icns_sides.contains(type)) << type;
    // The length counts its own header, so anything below 8 would reverse the PNG range, and 0
    // would keep the loop from advancing.
    ASSERT_GE(length, 8U);
    ASSERT_LE(pos + length, icns.size());
    SCOPED_TRACE(type);
    expect_png_layout(
        {icns.begin() + static_cast<std::ptrdiff_t>(pos + 8), icns.begin() + static_cast<std::ptrdiff_t>(pos + length)},
        icns_sides.at(type));
    pos += length;
  }
  EXPECT_GE(entries, 5U);

  // ico: header (0, 1, count), 16-byte directory entries, PNG images at their offsets.
  const std::vector<std::uint8_t> ico = read_source_file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6U);
  // Neither reader checks bounds, so each use follows an ASSERT on the file size. Bytes 00 01 give
  // 256.
  const auto le16 = [&](std::size_t p) { return static_cast<std::uint32_t>(ico[p] | ico[p + 1] << 8); };
  const auto le32 = [&](std::size_t p) { return le16(p) | le16(p + 2) << 16; };
  EXPECT_EQ(le16(0), 0U);
  EXPECT_EQ(le16(2), 1U);
  const std::uint32_t count = le16(4);
  EXPECT_GE(count, 5U);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Directory entries follow the 6-byte header directly: entry 2 starts at 6 + 32 = 38.
    const std::size_t dir = 6 + 16 * std::size_t{i};
    ASSERT_LE(dir + 16, ico.size());
    // One byte cannot hold 256, so the format writes that width as 0.
    const std::uint32_t side = ico[dir] == 0 ? 256 : ico[dir];
    const std::size_t size = le32(dir + 8);
    const std::size_t offset = le32(dir + 12);
    ASSERT_LE(offset + size, ico.size());
    expect_png_layout(
        {ico.begin() + static_cast<std::ptrdiff_t>(offset), ico.begin() + static_cast<std::ptrdiff_t>(offset + size)},
        side);
  }
}

TEST(AssetImagesTest, DefaultWindowIconIsTheFirstIconsPixels) {
  const Image icon = decode_png(read_source_file("icons/32x32.png"));
  ASSERT_EQ(icon.width, 32U);
  ASSERT_EQ(icon.height, 32U);
  const WindowIcon compiled = playnook::default_window_icon();
  EXPECT_EQ(compiled.width, 32U);
  EXPECT_EQ(compiled.height, 32U);
  // 32 * 32 pixels of 4 bytes make 4096. The comparison below takes both end iterators, so a
  // length difference fails too.
  ASSERT_EQ(compiled.rgba.size(), 4096U);
  EXPECT_TRUE(std::equal(compiled.rgba.begin(), compiled.rgba.end(), icon.rgba.begin(), icon.rgba.end()));
}

TEST(AssetImagesTest, LargerWindowIconsAreThePackagesFiles) {
  const context::ApplicationData data = playnook::application_data();
  const std::pair<const char*, std::uint32_t> expected[] = {{"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}};
  // Must stop the test on a mismatch, because the loop indexes larger_icons by the expected count.
  ASSERT_EQ(data.larger_icons.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].first);
    const IconImage& icon = data.larger_icons[i];
    EXPECT_EQ(icon.side, expected[i].second);
    const std::vector<std::uint8_t> file = read_source_file(expected[i].first);
    // The embedded bytes are char, which may be signed: 0x89 would then be -119 and differ from
    // 137 without the cast.
    EXPECT_TRUE(std::equal(icon.png.begin(), icon.png.end(), file.begin(), file.end(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    const Image decoded = decode_png(file);
    EXPECT_EQ(decoded.width, icon.side);
  }
}

}  // namespace
}  // namespace playnook::context
