/*
 * Picks a content type by comparing leading bytes with binary signatures, then with the two-part
 * WebP header, then with markup openers, and turns to the extension table when none of them
 * matches. Ordinary CSS or JSON text matches no signature, so its type comes from the extension.
 * The returned views refer to string literals and stay valid after the bytes and the path are
 * gone.
 */
#include "runtime/context/content_type.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace playnook::context {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

// `prefix` must be lower case: only the bytes are folded, so a capital in it would never match.
bool starts_with_nocase(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char p, std::uint8_t b) { return p == lower(static_cast<char>(b)); });
}

bool is_markup_space(std::uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

// Tags that mark a document as HTML when they open it (after white space), each followed
// by a space or ">" so that "<bold" is not "<b".
constexpr std::array<std::string_view, 17> kHtmlOpeners = {
    "<!doctype html", "<html",  "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table", "<a",
    "<style",         "<title", "<b",    "<body",   "<br",     "<p",  "<!--"};

std::optional<std::string_view> sniff_markup(std::span<const std::uint8_t> bytes) {
  // A UTF-8 byte order mark is skipped, as it would otherwise hide the opening tag.
  if (starts_with(bytes, "\xEF\xBB\xBF")) bytes = bytes.subspan(3);
  while (!bytes.empty() && is_markup_space(bytes.front())) bytes = bytes.subspan(1);
  for (const std::string_view opener : kHtmlOpeners) {
    // The strict size test makes the byte after the tag readable, so data that ends right at "<b"
    // does not count. For "<br>" the opener "<b" fails on the "r", and "<br" matches later in the
    // list.
    if (starts_with_nocase(bytes, opener) && bytes.size() > opener.size()) {
      const std::uint8_t next = bytes[opener.size()];
      if (next == ' ' || next == '>') return "text/html";
    }
  }
  if (starts_with_nocase(bytes, "<svg")) return "image/svg+xml";
  if (starts_with(bytes, "<?xml")) {
    // An SVG file usually opens with an XML declaration; look a little further for its root.
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 512));
    return head.find("<svg") != std::string_view::npos ? "image/svg+xml" : "text/xml";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps embedded zeros: built from a plain pointer, the icon signature would stop
  // at its first zero, become empty and match any bytes. The WebAssembly literal is split so that
  // its "a" is not read as another hex digit of the escape.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kSignatures = {{
      {"\x89PNG\r\n\x1A\n"sv, "image/png"},
      {"\xFF\xD8\xFF"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"\x00\x00\x01\x00"sv, "image/x-icon"},
      {"%PDF-"sv, "application/pdf"},
      {"wOFF"sv, "font/woff"},
      {"wOF2"sv, "font/woff2"},
      {"\x00"
       "asm"sv,
       "application/wasm"},
  }};
  for (const auto& [signature, type] : kSignatures) {
    if (starts_with(bytes, signature)) return type;
  }
  // Bytes 4 to 7 hold the RIFF size field, so the form name is compared at offset 8. The length
  // test must come before subspan, whose offset may not exceed the size.
  if (starts_with(bytes, "RIFF") && bytes.size() >= 12 && starts_with(bytes.subspan(8), "WEBP")) {
    return "image/webp";
  }
  return sniff_markup(bytes);
}

std::string_view content_type_for_extension(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
  }};
  const std::size_t slash = path.rfind('/');
  // Dots in directory names must not count: "/v1.2/readme" leaves "readme", which has no dot and
  // gets the default type.
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(file.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), lower);
    for (const auto& [extension, type] : kTypes) {
      if (ext == extension) return type;
    }
  }
  return "application/octet-stream";
}

std::string_view content_type_of(std::span<const std::uint8_t> bytes, std::string_view path) {
  if (const auto sniffed = sniff_content_type(bytes)) return *sniffed;
  return content_type_for_extension(path);
}

}  // namespace playnook::context
