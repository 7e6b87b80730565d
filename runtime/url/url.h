// An absolute URL, parsed once by uriparser (RFC 3986) into the parts this program reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/base/expected.h"

namespace playnook::url {

struct Url {
  std::string scheme;                 // lower case
  std::string host;                   // lower case; an IPv6 host keeps its brackets
  std::optional<std::uint16_t> port;  // as written; see effective_port()
  std::string path;                   // as written, "/" when the authority is followed by nothing
  std::string query;                  // without "?"
  std::string fragment;

  // The port written, or the scheme's default (80 for http/ws, 443 for https/wss).
  std::optional<std::uint16_t> effective_port() const;
  // "scheme://host[:port]", the port only when it is not the scheme's default.
  std::string origin() const;
  // The whole address: origin(), path, then "?query" and "#fragment" when they are not empty.
  std::string text() const;
};

// Absolute URLs with a scheme and an authority; anything else is an error naming the problem.
Expected<Url> parse_url(std::string_view text);

}  // namespace playnook::url
