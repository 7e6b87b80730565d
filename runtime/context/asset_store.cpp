/*
 * Looks a key up by binary search in a sorted index, whose slot gives the position of the matching
 * Brotli stream, and decompresses that stream into a fresh vector. Both constructors end with the
 * same tables of spans, so lookup does not care whether the data is compiled in or held by the
 * store. A run-time store keeps its strings, bytes, views and index together in one shared block.
 */
#include "runtime/context/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>

namespace playnook::context {

struct AssetStore::Owned {
  std::vector<std::string> key_text;
  std::vector<std::vector<std::uint8_t>> stream_bytes;
  std::vector<std::string_view> keys;
  std::vector<std::span<const std::uint8_t>> streams;
  std::vector<AssetIndexSlot> index;
};

AssetStore::AssetStore(const AssetTables& tables) : tables_(tables) {}

AssetStore::AssetStore(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries) {
  auto owned = std::make_shared<Owned>();
  for (auto& entry : entries) {
    owned->key_text.push_back(std::move(entry.first));
    owned->stream_bytes.push_back(std::move(entry.second));
  }
  // Views are taken only after the vectors stopped growing.
  for (std::size_t i = 0; i < owned->key_text.size(); ++i) {
    owned->keys.emplace_back(owned->key_text[i]);
    owned->streams.emplace_back(owned->stream_bytes[i]);
    owned->index.push_back({owned->keys[i], static_cast<std::uint32_t>(i)});
  }
  const auto by_key = [](const AssetIndexSlot& a, const AssetIndexSlot& b) { return a.key < b.key; };
  // Stable sorting keeps equal keys in entry order, and unique then keeps the first of each run:
  // entries a, b, a sort to a=0, a=2, b=1 and end as a=0, b=1. The dropped entry's key and stream
  // stay in the tables, so keys() still lists it.
  std::stable_sort(owned->index.begin(), owned->index.end(), by_key);
  const auto same_key = [](const AssetIndexSlot& a, const AssetIndexSlot& b) { return a.key == b.key; };
  owned->index.erase(std::unique(owned->index.begin(), owned->index.end(), same_key), owned->index.end());
  // These spans point into the heap block, which moving or copying the shared pointer leaves in
  // place.
  tables_ = AssetTables{owned->keys, owned->streams, owned->index};
  owned_ = std::move(owned);
}

std::optional<std::vector<std::uint8_t>> AssetStore::get(std::string_view key) const {
  const auto slot = std::lower_bound(tables_.index.begin(), tables_.index.end(), key,
                                     [](const AssetIndexSlot& s, std::string_view k) { return s.key < k; });
  if (slot == tables_.index.end() || slot->key != key) return std::nullopt;
  return brotli_decode(tables_.streams[slot->entry]);
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    // With no output space offered, the decoder fills its internal buffer and asks for more
    // output; taking the chunk below makes room for the next round.
    std::size_t available_out = 0;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    // The decoder keeps output in its own ring buffer; take whatever it has so far.
    std::size_t produced = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &produced);
    out.insert(out.end(), chunk, chunk + produced);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // trailing bytes: not one clean stream
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR: return std::nullopt;
    }
  }
}

}  // namespace playnook::context
