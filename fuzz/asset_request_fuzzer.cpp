// Requests of the application's own scheme against the compiled asset store: every request is
// answered with one of the three files, the fallback page when nothing else fits, and nothing
// but those files is ever served.
//
// Input: the request address on the first line, the requesting origin after it. The address is
// also tried with the application origin in front, so the fuzzer spends its time on paths.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/compiled_assets.h"
#include "fuzz/fuzz_check.h"
#include "runtime/context/asset_request.h"
#include "runtime/context/asset_store.h"

using namespace playnook;
using namespace playnook::context;

namespace {

struct Served {
  std::vector<std::uint8_t> bytes;
  std::string_view content_type;
};

const AssetStore& store() {
  static const AssetStore s = playnook::compiled_asset_store();
  return s;
}

const std::map<std::string, Served>& decoded_assets() {
  static const auto assets = [] {
    std::map<std::string, Served> out;
    for (const auto& [key, type] : {std::pair<std::string, std::string_view>{"/splash.html", "text/html"},
                                    {"/index.html", "text/html"},
                                    {"/logo.png", "image/png"},
                                    {"/notice.html", "text/html"}}) {
      auto bytes = store().get(key);
      FUZZ_CHECK(bytes.has_value() && !bytes->empty());
      out.emplace(key, Served{std::move(*bytes), type});
    }
    return out;
  }();
  return assets;
}

// The key a request for `name` may be served from without falling back to the index page.
bool may_serve(std::string_view key, const std::string& name) {
  const std::string bare = name.starts_with('/') ? name.substr(1) : name;
  if (key == "/index.html") return true;
  if (key == "/logo.png") return bare == "logo.png";
  if (key == "/notice.html") return bare == "notice.html" || bare == "notice";
  return bare == "splash.html" || bare == "splash";  // "/splash.html"
}

void check(std::string_view uri, std::string_view origin) {
  const std::string name = asset_name_for(uri);
  FUZZ_CHECK(fuzz::is_utf8(name));
  if (!uri.starts_with(kAppOrigin)) FUZZ_CHECK(name == "index.html");

  const AssetResponse response = answer_asset_request(store(), uri, origin);
  // The fallback page is always there, so nothing is ever a miss.
  FUZZ_CHECK(response.status == 200);
  FUZZ_CHECK(response.headers.size() == 1 && response.headers[0].first == "Access-Control-Allow-Origin" &&
             response.headers[0].second == origin);
  const std::string* served_key = nullptr;
  for (const auto& [key, asset] : decoded_assets()) {
    if (response.body == asset.bytes) {
      served_key = &key;
      FUZZ_CHECK(response.content_type == asset.content_type);
    }
  }
  FUZZ_CHECK(served_key != nullptr);
  FUZZ_CHECK(may_serve(*served_key, name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto newline = text.find('\n');
  const std::string_view uri = text.substr(0, newline);
  const std::string_view origin = newline == std::string_view::npos ? kAppOrigin : text.substr(newline + 1);
  check(uri, origin);
  check(std::string(kAppOrigin) + std::string(uri), origin);
  return 0;
}
