#include "runtime/context/asset_request.h"

#include <array>
#include <optional>

#include "runtime/context/content_type.h"
#include "runtime/context/utf8.h"

namespace playnook::context {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes the byte XX; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string key_for(std::string_view name) {
  return name.starts_with('/') ? std::string(name) : '/' + std::string(name);
}

std::string_view to_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string asset_name_for(std::string_view request_uri) {
  std::string_view path = request_uri.substr(0, request_uri.find_first_of("?#"));
  path = path.starts_with(kAppOrigin) ? path.substr(kAppOrigin.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = repair_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

AssetResponse answer_asset_request(const AssetStore& store, std::string_view request_uri,
                                   std::string_view requesting_origin) {
  const std::string name = asset_name_for(request_uri);
  const std::array<std::string, 4> tries = {key_for(name), key_for(name + ".html"), key_for(name + "/index.html"),
                                            key_for("index.html")};
  AssetResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(requesting_origin));
  for (const std::string& key : tries) {
    std::optional<std::vector<std::uint8_t>> bytes = store.get(key);
    if (!bytes) continue;  // unknown key, or a stream that does not decode: try the next
    if (key.ends_with(".html")) {
      // Pages are served as UTF-8 text; no content-security policy is configured, so they
      // get no nonce, no hash and no header.
      const std::string text = repair_utf8(to_text(*bytes));
      if (text != to_text(*bytes)) bytes->assign(text.begin(), text.end());
    }
    response.status = 200;
    // The served key's extension is the fallback, not the request's: a request for
    // "/splash" or "/x.png" answered with a page must not take its type from the request.
    response.content_type = std::string(content_type_of(*bytes, key));
    response.body = std::move(*bytes);
    return response;
  }
  const std::string message = "asset not found: " + name;
  response.status = 500;
  response.content_type = "text/plain";
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace playnook::context
