// Layout of a compiled-in asset store, as written by tools/embed_assets.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace playnook::context {

// One slot of the lookup index: a key and the position of its entry in store order.
struct AssetIndexSlot {
  std::string_view key;
  std::uint32_t entry = 0;
};

struct AssetTables {
  std::span<const std::string_view> keys;                  // store order
  std::span<const std::span<const std::uint8_t>> streams;  // one Brotli stream per key, store order
  std::span<const AssetIndexSlot> index;                   // sorted by key, byte order, no duplicates
};

}  // namespace playnook::context
