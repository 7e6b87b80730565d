// The Z85 encoder behind the invoke key: every multiple of four bytes encodes to five alphabet
// characters per group and decodes back to the same bytes; any other length gives nothing.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/base/z85.h"

namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

std::vector<std::uint8_t> decode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < 5; ++k) value = value * 85 + kAlphabet.find(text[i + k]);
    FUZZ_CHECK(value <= 0xFFFFFFFFu);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto encoded = playnook::base::z85_encode(bytes);
  if (size % 4 != 0) {
    FUZZ_CHECK(!encoded);
    return 0;
  }
  FUZZ_CHECK(encoded && encoded->size() == size / 4 * 5);
  for (const char c : *encoded) FUZZ_CHECK(kAlphabet.find(c) != std::string_view::npos);
  FUZZ_CHECK(decode(*encoded) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return 0;
}
