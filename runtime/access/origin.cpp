/*
 * Reads page addresses into normalised origins that can be compared field by field, and sorts
 * callers into local and remote. parse_url_origin does the reading; document_origin unwraps a blob
 * address before calling it, and classify_origin builds on that result. parse_serialized_origin
 * instead accepts a text only if writing the parsed origin out again gives the same text. Input
 * that cannot be read yields nullopt, or a remote origin from classify_origin.
 */
#include "runtime/access/origin.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace playnook::access {
namespace {

constexpr std::string_view kAppScheme = "kestrel";
constexpr std::string_view kAppHost = "localhost";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

// Characters a host may hold here: letters, digits and the unreserved and sub-delimiter
// punctuation of RFC 3986 (percent escapes included). Anything else makes the address unreadable.
bool is_host_char(char c) {
  return is_alpha(c) || is_digit(c) || std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

}  // namespace

std::optional<UrlOrigin> parse_url_origin(std::string_view url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then "://".
  std::size_t colon = url.find(':');
  // An empty address has no colon, so the check for npos returns before url[0] is read.
  if (colon == 0 || colon == std::string_view::npos || !is_alpha(url[0])) return std::nullopt;
  std::string_view scheme = url.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(),
                   [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }
  if (url.substr(colon + 1, 2) != "//") return std::nullopt;
  // The "//" just checked guarantees that colon + 3 is within the text, so this substr cannot
  // throw.
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Web URL parsers take a backslash in an http address for a slash and could see another host
  // than this code would. The check has to precede the removal of user information, which could
  // cut the backslash away.
  if (authority.find('\\') != std::string_view::npos) return std::nullopt;
  // Cuts at the last '@', so "a@b@host" leaves "host". The path is already gone, so an '@' in it
  // has no effect here.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view rest;
  // A bracketed host contains colons itself, so the port is looked for only after the closing
  // bracket.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        })) {
      return std::nullopt;
    }
    rest = authority.substr(close + 1);
  } else {
    std::size_t port_colon = authority.find(':');
    host = authority.substr(0, port_colon);
    rest = port_colon == std::string_view::npos ? std::string_view{} : authority.substr(port_colon);
    if (!std::all_of(host.begin(), host.end(), is_host_char)) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;

  UrlOrigin origin{lower(scheme), lower(host), std::nullopt};
  if (!rest.empty()) {
    if (rest[0] != ':') return std::nullopt;
    std::string_view digits = rest.substr(1);
    // A colon with nothing after it counts as no port.
    if (!digits.empty()) {
      std::uint16_t port = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      // Port 65536 fails as out of range for 16 bits, and "80x" fails because parsing stops before
      // the end.
      if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
      origin.port = port;
    }
  }
  // With http, port 80 is dropped but 443 stays; a scheme without a default keeps whatever port
  // was given.
  if (origin.port && origin.port == default_port(origin.scheme)) origin.port.reset();
  return origin;
}

std::optional<UrlOrigin> document_origin(std::string_view address) {
  constexpr std::string_view kBlob = "blob:";
  if (address.size() >= kBlob.size() && lower(address.substr(0, kBlob.size())) == kBlob) {
    address.remove_prefix(kBlob.size());
    // A blob inside a blob has no origin, "blob:blob://host" included, which the strict reader
    // would take for an address of a scheme named "blob".
    auto wrapped = parse_url_origin(address);
    if (wrapped && wrapped->scheme == "blob") return std::nullopt;
    return wrapped;
  }
  return parse_url_origin(address);
}

std::string serialize_origin(const UrlOrigin& origin) {
  std::string text = origin.scheme + "://" + origin.host;
  if (origin.port) text += ":" + std::to_string(*origin.port);
  return text;
}

std::optional<UrlOrigin> parse_serialized_origin(std::string_view text) {
  auto origin = parse_url_origin(text);
  // The round trip rejects upper-case letters, a trailing slash, user information and a written
  // default port, since none of them survives serialising.
  if (!origin || serialize_origin(*origin) != text) return std::nullopt;
  return origin;
}

Origin classify_origin(std::string_view page_address) {
  // No application schemes are registered and the base address is the application address
  // itself, so matching its scheme and host is the whole rule.
  if (auto origin = document_origin(page_address); origin && origin->scheme == kAppScheme && origin->host == kAppHost) {
    return LocalOrigin{};
  }
  // The address is kept even when it does not parse; context_matches reads it again, gets no
  // origin and so admits it under no grant.
  return RemoteOrigin{std::string(page_address)};
}

}  // namespace playnook::access
