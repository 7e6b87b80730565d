/*
 * Splits an absolute URL into owned strings and joins them back into an origin or a whole address.
 * parse_url lets uriparser check the syntax, then copies each part out, so a Url outlives the
 * parser's data. Scheme and host are lowered on the way in, and the default-port lookup relies on
 * that.
 */
#include "runtime/url/url.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace playnook::url {

namespace {
// An absent part has null pointers and gives the same empty string as a part that is present but
// empty.
std::string range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Compares exactly, so the scheme must already be in lower case.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

// Owns the parsed structure for the parse's lifetime.
struct ParsedUri {
  UriUriA uri{};
  // Runs on every return from parse_url, the error returns included.
  ~ParsedUri() { uriFreeUriMembersA(&uri); }
};
}  // namespace

std::optional<std::uint16_t> Url::effective_port() const { return port ? port : default_port(scheme); }

std::string Url::origin() const {
  std::string text = scheme + "://" + host;
  // For https, 443 is dropped and 8443 is kept. A scheme without a known default compares against
  // an empty optional, so its written port is kept.
  if (port && port != default_port(scheme)) text += ":" + std::to_string(*port);
  return text;
}

std::string Url::text() const {
  std::string whole = origin() + path;
  if (!query.empty()) whole += "?" + query;
  if (!fragment.empty()) whole += "#" + fragment;
  return whole;
}

Expected<Url> parse_url(std::string_view text) {
  // uriparser needs a terminating NUL, which a view does not promise. Its ranges point into this
  // copy, so the copy must live until the last range_text call.
  const std::string owned(text);
  ParsedUri parsed;
  const char* error_at = nullptr;
  if (uriParseSingleUriA(&parsed.uri, owned.c_str(), &error_at) != URI_SUCCESS) {
    const auto offset = error_at ? error_at - owned.c_str() : 0;
    return Error{"invalid URL syntax at character " + std::to_string(offset)};
  }
  Url url;
  url.scheme = lower(range_text(parsed.uri.scheme));
  if (url.scheme.empty()) return Error{"relative URL without a base"};
  // Catches addresses such as "mailto:x", which have a scheme but no host part.
  const bool has_authority = parsed.uri.hostText.first != nullptr;
  if (!has_authority) return Error{"URL has no authority"};
  url.host = lower(range_text(parsed.uri.hostText));
  // uriparser leaves the brackets out of the host text: "[::1]" arrives as "::1". They are put
  // back so that a port can follow the host unambiguously.
  if (parsed.uri.hostData.ip6 != nullptr || parsed.uri.hostData.ipFuture.first != nullptr)
    url.host = "[" + url.host + "]";
  if (url.host.empty() || url.host == "[]") return Error{"empty host"};
  const std::string port_text = range_text(parsed.uri.portText);
  if (!port_text.empty()) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // Rejects leftover characters and numbers too large for the type. The range check comes before
    // the cast, which would turn 65536 into 0.
    if (ec != std::errc{} || end != port_text.data() + port_text.size() || value > 65535)
      return Error{"invalid port number"};
    url.port = static_cast<std::uint16_t>(value);
  }
  // The segments come without slashes. "/a/" is the segments "a" and "", so the trailing slash
  // survives.
  for (UriPathSegmentA* segment = parsed.uri.pathHead; segment != nullptr; segment = segment->next)
    url.path += "/" + range_text(segment->text);
  if (url.path.empty()) url.path = "/";
  url.query = range_text(parsed.uri.query);
  url.fragment = range_text(parsed.uri.fragment);
  return url;
}

}  // namespace playnook::url
