// Where a host call comes from: the application's own pages or any other address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace playnook::access {

// A page served under the application address "kestrel://localhost".
struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};

// Any other page, with its address as received (an origin, or a full frame address).
struct RemoteOrigin {
  std::string url;
  bool operator==(const RemoteOrigin&) const = default;
};

using Origin = std::variant<LocalOrigin, RemoteOrigin>;

// Local iff the address's document origin (below) has the scheme "kestrel" and the host
// "localhost" (letter case aside); an address that does not parse is remote.
Origin classify_origin(std::string_view page_address);

// Scheme, host and port of an absolute address, normalised: scheme and host in lower case, and
// no port when it is absent or the scheme's default (80 for http/ws, 443 for https/wss).
struct UrlOrigin {
  std::string scheme;
  std::string host;  // an IPv6 host keeps its brackets
  std::optional<std::uint16_t> port;
  bool operator==(const UrlOrigin&) const = default;
};

// nullopt for anything that is not scheme "://" authority [path...] with a non-empty host.
// Deliberately strict: whatever it cannot read is never the application or the site.
std::optional<UrlOrigin> parse_url_origin(std::string_view url);

// The origin of a document at `address`: parse_url_origin, except that a "blob:" address has the
// origin of the address it wraps (one level: a blob inside a blob, or one made by an opaque
// document, "blob:null/...", has none). So a blob document is judged by its address on the
// fallback path exactly as by the Origin header the engine sends for it on the primary path.
std::optional<UrlOrigin> document_origin(std::string_view address);

// "scheme://host[:port]", the way an origin is written (default ports left out).
std::string serialize_origin(const UrlOrigin& origin);

// An origin as a document reports its own (the window's `origin`): only the exact text a tuple
// origin serialises to. nullopt for "null" (an opaque origin: a sandboxed document, a data:
// document) and for every other text, full addresses included, so nothing can pass for an
// origin it does not spell out.
std::optional<UrlOrigin> parse_serialized_origin(std::string_view text);

// The origin of a call whose caller could not be told: it matches no grant.
inline RemoteOrigin unreadable_origin() { return RemoteOrigin{"null"}; }

}  // namespace playnook::access
