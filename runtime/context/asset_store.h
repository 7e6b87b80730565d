// The front-end files compiled into the program, each kept as one Brotli stream and decoded
// anew on every lookup into a buffer the caller owns. Nothing decoded is cached.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/context/asset_tables.h"

namespace playnook::context {

class AssetStore {
 public:
  // Over compiled-in tables, which must outlive the store.
  explicit AssetStore(const AssetTables& tables);
  // Over entries made at run time, in store order (keys and streams are copied). On a
  // repeated key the first entry wins.
  explicit AssetStore(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries);

  // The decoded file, or nothing for an unknown key or a stream that does not decode.
  // The key must match exactly, byte for byte.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Keys in store order.
  std::span<const std::string_view> keys() const { return tables_.keys; }

 private:
  struct Owned;
  AssetTables tables_;
  std::shared_ptr<const Owned> owned_;  // backs tables_ for run-time stores; shared by copies
};

// Decodes one complete Brotli stream; nothing if it is malformed, truncated or followed by
// extra bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace playnook::context
