// Page addresses: the origin classification the access check relies on, the strict origin
// reader behind it and the full URL parser, held to each other where both read an address.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/access/origin.h"
#include "runtime/url/url.h"

using namespace playnook;
using namespace playnook::access;

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Origin origin = classify_origin(text);
  const auto read = parse_url_origin(text);
  const auto document = document_origin(text);
  const bool local = std::holds_alternative<LocalOrigin>(origin);
  FUZZ_CHECK(local == (document && document->scheme == "kestrel" && document->host == "localhost"));
  // A document's origin is the address's own, or that of the address one "blob:" wraps unless
  // that is a blob address too.
  const bool blob = ascii_lower(text.substr(0, 5)) == "blob:";
  const auto wrapped = blob ? parse_url_origin(text.substr(5)) : std::nullopt;
  FUZZ_CHECK(document == (blob ? (wrapped && wrapped->scheme == "blob" ? std::nullopt : wrapped) : read));
  // The strict reader may take "blob://host" as an address of a scheme named "blob"; a
  // document's origin never has that scheme.
  if (blob) FUZZ_CHECK(!read || read->scheme == "blob");
  if (document) FUZZ_CHECK(document->scheme != "blob");
  if (local) {
    FUZZ_CHECK(ascii_lower(text.substr(blob ? 5 : 0, 10)) == "kestrel://");
  } else {
    FUZZ_CHECK(std::get<RemoteOrigin>(origin).url == text);
  }
  if (read) {
    FUZZ_CHECK(!read->scheme.empty() && !read->host.empty());
    FUZZ_CHECK(read->scheme == ascii_lower(read->scheme) && read->host == ascii_lower(read->host));
    FUZZ_CHECK(!read->port || read->port != default_port(read->scheme));
    // Reading the origin's own text gives the same origin.
    std::string again = read->scheme + "://" + read->host;
    if (read->port) again += ":" + std::to_string(*read->port);
    FUZZ_CHECK(parse_url_origin(again) == read);
    FUZZ_CHECK(serialize_origin(*read) == again);
  }
  // A reported origin is taken only as the exact text of a tuple origin: never "null", never an
  // address with anything after the authority, and always the origin the strict reader sees.
  if (const auto reported = parse_serialized_origin(text)) {
    FUZZ_CHECK(reported == read && serialize_origin(*reported) == text);
    FUZZ_CHECK(text.find_first_of("/?#@\\", text.find("://") + 3) == std::string_view::npos);
  }

  const Expected<url::Url> url = url::parse_url(text);
  if (url) {
    FUZZ_CHECK(!url->scheme.empty() && !url->host.empty());
    FUZZ_CHECK(url->path.starts_with('/'));
    // The origin text parses back to the same scheme, host and port.
    const Expected<url::Url> again = url::parse_url(url->origin());
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->scheme == url->scheme && again->host == url->host);
    FUZZ_CHECK(again->effective_port() == url->effective_port());
    // Where both readers take an address (no NUL, which ends the text for the URL parser),
    // they must agree on whose it is.
    if (read && text.find('\0') == std::string_view::npos) {
      FUZZ_CHECK(read->scheme == url->scheme);
      FUZZ_CHECK(read->host == url->host);
      FUZZ_CHECK((read->port ? read->port : default_port(read->scheme)) == url->effective_port());
    }
  }
  return 0;
}
