// Answers a request of the application's own scheme from the asset store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/context/asset_store.h"

namespace playnook::context {

// Origin of the application's own pages.
inline constexpr std::string_view kAppOrigin = "kestrel://localhost";

struct AssetResponse {
  int status = 0;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content type
  std::vector<std::uint8_t> body;
};

// Resolves `request_uri` to an asset: the exact name, then NAME.html, NAME/index.html and
// finally index.html, so every request finds the fallback page if nothing else. A miss on
// all four is a 500 "asset not found: NAME". Responses name `requesting_origin` in
// Access-Control-Allow-Origin and never carry a Content-Security-Policy header.
AssetResponse answer_asset_request(const AssetStore& store, std::string_view request_uri,
                                   std::string_view requesting_origin);

// The name a request asks for (cut at "?"/"#", origin removed, one trailing "/" dropped,
// percent-decoded with lossy UTF-8; "index.html" when empty, leading "/" removed).
std::string asset_name_for(std::string_view request_uri);

}  // namespace playnook::context
