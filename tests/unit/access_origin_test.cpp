/*
 * Pins how an address becomes an origin, through tables fed to three functions. classify_origin
 * splits addresses into local and remote, parse_url_origin reads scheme, host and port strictly,
 * and document_origin also accepts one level of blob: before reading the rest. An address that
 * cannot be read ends up remote or without an origin, not as an error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "runtime/access/origin.h"

namespace playnook::access {
namespace {

TEST(AccessOrigin, OnlyTheApplicationAddressIsLocal) {
  struct Case {
    std::string_view address;
    bool local;
  };
  // Scheme and host compare without case and the port is ignored, but the host must be exactly
  // "localhost": a longer host, a missing "//" or a leading space makes the address remote.
  const Case cases[] = {
      {"kestrel://localhost", true},
      {"kestrel://localhost/splash.html", true},
      {"KESTREL://LocalHost/index.html?x#y", true},
      {"kestrel://localhost:8080/", true},
      {"kestrel://localhost.evil.example/", false},
      {"kestrel://other/", false},
      {"kestrel:localhost", false},
      {"kestrel:///localhost", false},
      {"kestrelx://localhost", false},
      {"https://localhost/", false},
      {"http://kestrel.localhost/", false},
      {"https://playnook.example/arcade", false},
      {"ipc://localhost", false},
      {"null", false},
      {"", false},
      {" kestrel://localhost", false},
      {"kestrel://localhost\\@evil.example", false},
      // A blob document has the origin of the page that made it, on both call paths.
      {"blob:kestrel://localhost/0f1e2d3c-aaaa-bbbb-cccc-0123456789ab", true},
      {"BLOB:kestrel://localhost/x", true},
      {"blob:https://playnook.example/0f1e2d3c", false},
      {"blob:blob:kestrel://localhost/x", false},
      {"blob:null/0f1e2d3c", false},
      {"blob:", false},
      {"kestrel://localhost/blob:x", true},
  };
  for (const Case& c : cases) {
    Origin origin = classify_origin(c.address);
    EXPECT_EQ(std::holds_alternative<LocalOrigin>(origin), c.local) << c.address;
    if (!c.local) {
      // The remote alternative keeps the address exactly as given, even when it is empty or
      // unreadable. std::get throws if the address was classified as local after all.
      EXPECT_EQ(std::get<RemoteOrigin>(origin).url, c.address);
    }
  }
}

TEST(AccessOrigin, ParsesSchemeHostAndNormalisedPort) {
  struct Case {
    std::string_view url;
    // Two levels of absence: an empty outer optional means the URL was rejected, while an empty
    // port inside a UrlOrigin means the scheme's default port.
    std::optional<UrlOrigin> origin;
  };
  const Case cases[] = {
      {"https://playnook.example/arcade", UrlOrigin{"https", "playnook.example", std::nullopt}},
      {"HTTPS://PlayNook.Example:443", UrlOrigin{"https", "playnook.example", std::nullopt}},
      {"https://playnook.example:8443/x", UrlOrigin{"https", "playnook.example", 8443}},
      {"http://127.0.0.1:8123/arcade", UrlOrigin{"http", "127.0.0.1", 8123}},
      {"http://127.0.0.1:80", UrlOrigin{"http", "127.0.0.1", std::nullopt}},
      {"http://[::1]:8123/", UrlOrigin{"http", "[::1]", 8123}},
      {"https://user:pw@site.example:444?q", UrlOrigin{"https", "site.example", 444}},
      {"https://site.example:/x", UrlOrigin{"https", "site.example", std::nullopt}},
      {"https://site.example#frag", UrlOrigin{"https", "site.example", std::nullopt}},
      {"https://site.example:65536", std::nullopt},
      {"https://site.example:-1", std::nullopt},
      {"https://site.example:44x", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://[::1", std::nullopt},
      {"https://a b.example", std::nullopt},
      {"https:site.example", std::nullopt},
      {"1https://site.example", std::nullopt},
      {"://site.example", std::nullopt},
      {"site.example", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_url_origin(c.url), c.origin) << c.url;
}

TEST(AccessOrigin, BlobDocumentHasTheOriginOfItsMaker) {
  struct Case {
    std::string_view address;
    std::optional<UrlOrigin> origin;
  };
  const Case cases[] = {
      {"blob:https://playnook.example/0f1e2d3c", UrlOrigin{"https", "playnook.example", std::nullopt}},
      {"Blob:HTTPS://playnook.example:443/0f1e2d3c", UrlOrigin{"https", "playnook.example", std::nullopt}},
      {"blob:http://127.0.0.1:8123/0f1e", UrlOrigin{"http", "127.0.0.1", 8123}},
      {"https://playnook.example/arcade", UrlOrigin{"https", "playnook.example", std::nullopt}},
      // Fail closed: nested, opaque or empty makers have no origin.
      {"blob:blob:https://playnook.example/0f1e", std::nullopt},
      {"blob:blob://playnook.example/0f1e", std::nullopt},
      {"blob:null/0f1e2d3c", std::nullopt},
      {"blob:", std::nullopt},
      {"blob:data:text/html,x", std::nullopt},
      {"blobx:https://playnook.example/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(document_origin(c.address), c.origin) << c.address;
  // The strict reader itself reads no blob: address (access-table patterns go through it).
  EXPECT_EQ(parse_url_origin("blob:https://playnook.example/0f1e"), std::nullopt);
}

}  // namespace
}  // namespace playnook::access
