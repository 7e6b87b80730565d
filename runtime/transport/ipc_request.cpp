/*
 * Turns a request on the `ipc` scheme into an IncomingCall, a Preflight or a TransportError.
 * parse_ipc_head judges the method, the URI, the required headers and the content type, and the
 * first failure decides the error. It leaves the payload unset; take_ipc_body fills it later,
 * reading the bytes by the body_type that the head chose, so the head has to come first.
 * parse_ipc_request runs both in a row.
 */
#include "runtime/transport/ipc_request.h"

#include <algorithm>
#include <charconv>

#include "runtime/base/json_text.h"

namespace playnook::transport {
namespace {

constexpr std::string_view kInvokeKeyHeader = "Kestrel-Invoke-Key";
constexpr std::string_view kCallbackHeader = "Kestrel-Callback";
constexpr std::string_view kErrorHeader = "Kestrel-Error";
constexpr std::string_view kDocumentHeader = "Kestrel-Document";
constexpr std::string_view kOriginHeader = "Origin";
constexpr std::string_view kContentTypeHeader = "Content-Type";

// Independent of the locale, unlike std::tolower; bytes from 0x80 up pass unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  // The sizes must be compared first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decodes each sequence to its code point, since lead and continuation bytes alone do not show
// every bad form. E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC, which is in range for
// three bytes.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 are left to the final branch: they could only spell values below 0x80. That is
      // why the overlong test further down has no case for two-byte forms.
      extra = 1;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    // A sequence takes extra + 1 bytes, so with two bytes left a lead that wants two more fails
    // here. The subtraction cannot wrap, as i is below the size.
    if (extra >= s.size() - i) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An absolute URL: a scheme, ":", and a non-empty rest; with "//", a non-empty authority.
// "null" (the origin of opaque documents) is not one.
bool is_absolute_url(std::string_view value) {
  // The first colon ends the scheme, so a later one, as before a port, belongs to the rest.
  const auto colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto scheme = value.substr(0, colon);
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(scheme.front())) return false;
  for (const char c : scheme) {
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  const auto rest = value.substr(colon + 1);
  if (rest.empty()) return false;
  if (std::any_of(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; })) return false;
  if (rest.starts_with("//")) {
    const auto authority = rest.substr(2, rest.substr(2).find_first_of("/?#"));
    if (authority.empty()) return false;
  }
  return true;
}

// A decimal u32 and nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  // Leading zeros are accepted, so "007" gives 7. A value too large for 32 bits, such as
  // 4294967296, comes back as an error code and not as a wrapped number.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

TransportError bad_request(std::string message) { return TransportError{400, std::move(message)}; }

}  // namespace

void Headers::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    // The view points into entries_, so a later add(), which may move the entries, can leave it
    // dangling.
    if (iequals(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::size_t Headers::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return iequals(entry.first, name); }));
}

bool is_header_text(std::string_view value) {
  return is_valid_utf8(value) && std::none_of(value.begin(), value.end(), [](char c) {
           // Where char is signed, bytes from 0x80 up would be negative and count as control
           // characters; the cast keeps non-ASCII text valid. An empty value passes as text.
           const auto u = static_cast<unsigned char>(c);
           return (u < 0x20 && u != '\t') || u == 0x7F;
         });
}

std::optional<std::string> command_from_ipc_uri(std::string_view uri) {
  constexpr std::string_view kPrefix = "ipc://localhost/";
  // Scheme and host match in any ASCII case, and the slash after the host is required.
  if (uri.size() < kPrefix.size() || !iequals(uri.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  auto encoded = uri.substr(kPrefix.size());
  // encodeURIComponent escapes '?' and '#', so a raw one starts a query or fragment that is not ours.
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded.push_back(encoded[i]);
      continue;
    }
    // An escape needs '%' and two digits; "%4" at the end fails here, before the reads past it.
    if (encoded.size() - i < 3) return std::nullopt;
    const int hi = hex_value(encoded[i + 1]);
    const int lo = hex_value(encoded[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%7C" gives 7 * 16 + 12 = 124, the character '|'. The result is not scanned again, so
    // "%2541" decodes to "%41" and no further.
    decoded.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Tested after decoding, because escapes can bring in bytes the raw URI did not show: "%00" is
  // refused here, as is an escaped sequence that is not UTF-8.
  if (decoded.empty() || !is_header_text(decoded)) return std::nullopt;
  return decoded;
}

IpcRequest parse_ipc_head(std::string_view method, std::string_view uri, const Headers& headers) {
  if (method == "OPTIONS") {
    Preflight preflight;
    // A preflight is never refused for its headers: a value that is not text is left out as if it
    // had not been sent. The URI is not looked at either.
    if (const auto origin = headers.get(kOriginHeader); origin && is_header_text(*origin)) {
      preflight.origin = std::string(*origin);
    }
    if (const auto requested = headers.get("Access-Control-Request-Headers"); requested && is_header_text(*requested)) {
      preflight.requested_headers = std::string(*requested);
    }
    return preflight;
  }
  if (method != "POST") return TransportError{405, "only POST and OPTIONS are allowed"};

  auto cmd = command_from_ipc_uri(uri);
  if (!cmd) return bad_request("invalid IPC request URL");

  // Required headers, in this order, each first for presence and then for being text.
  struct Required {
    std::string_view name;
    const char* missing;
    const char* not_text;
  };
  static constexpr Required kRequired[] = {
      {kInvokeKeyHeader, "missing Kestrel-Invoke-Key header", "Kestrel invoke key header value must be a string"},
      {kOriginHeader, "missing Origin header", "Origin header value must be a string"},
      {kCallbackHeader, "missing Kestrel-Callback header", "Kestrel callback header value must be a string"},
      {kErrorHeader, "missing Kestrel-Error header", "Kestrel error header value must be a string"},
  };
  // Views into `headers`, filled in the order of kRequired. The structured binding below names
  // them by position, so a change to the table's order must be made there too.
  std::string_view values[std::size(kRequired)];
  for (std::size_t i = 0; i < std::size(kRequired); ++i) {
    const auto value = headers.get(kRequired[i].name);
    if (!value) return bad_request(kRequired[i].missing);
    if (!is_header_text(*value)) return bad_request(kRequired[i].not_text);
    values[i] = *value;
  }
  const auto [key, origin, callback_text, error_text] = values;
  if (!is_absolute_url(origin)) return bad_request("Origin header is not a valid URL");
  const auto callback = parse_u32(callback_text);
  if (!callback) return bad_request("Kestrel callback header value must be a numeric string");
  const auto error = parse_u32(error_text);
  if (!error) return bad_request("Kestrel error header value must be a numeric string");

  IncomingCall call;
  call.cmd = std::move(*cmd);
  call.callback = *callback;
  call.error = *error;
  call.invoke_key = std::string(key);
  call.origin = std::string(origin);
  call.path = CallPath::primary;
  // The token is optional: a missing one, or one that is not text, leaves the field empty and the
  // call goes on.
  if (const auto document = headers.get(kDocumentHeader); document && is_header_text(*document)) {
    call.document = std::string(*document);
  }

  // An untyped body is taken as raw bytes: that reading assumes nothing about it.
  const auto content_type = headers.get(kContentTypeHeader).value_or("application/octet-stream");
  // "application/json; charset=utf-8" is cut to "application/json". The default above covers an
  // absent header only; one that is present but empty gives an empty essence and ends in the 415.
  const auto essence = trim(content_type.substr(0, content_type.find(';')));
  if (iequals(essence, "application/json")) {
    call.body_type = BodyType::json;
  } else if (iequals(essence, "application/octet-stream")) {
    call.body_type = BodyType::bytes;
  } else {
    // The type is repeated in the reply's text body, so bytes that are not text are replaced
    // first.
    const std::string shown = is_header_text(essence) ? std::string(essence) : std::string("(not text)");
    return TransportError{415, "content type " + shown + " is not implemented"};
  }

  // Matching by name drops every repeat of the two headers, not just the first that get()
  // returned. The other values are copied untested, so they may not be text.
  for (const auto& [name, value] : headers.entries()) {
    if (!iequals(name, kInvokeKeyHeader) && !iequals(name, kDocumentHeader)) call.headers.add(name, value);
  }
  return call;
}

// Needs only body_type, so it can be called before any payload exists.
TransportError body_too_large(const IncomingCall& call) {
  const char* kind = call.body_type == BodyType::json ? "JSON" : "bytes";
  return bad_request("invalid " + std::string(kind) + " payload: the body is more than the limit of " +
                     std::to_string(kMaxBodyBytes) + " bytes");
}

std::optional<TransportError> take_ipc_body(IncomingCall& call, std::vector<std::uint8_t> body) {
  // The limit is inclusive: a body of exactly kMaxBodyBytes goes through.
  if (body.size() > kMaxBodyBytes) return body_too_large(call);
  if (call.body_type == BodyType::bytes) {
    call.payload = std::move(body);
    return std::nullopt;
  }
  // A view over `body`, which stays alive until the function returns; the bytes are not copied for
  // parsing.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  auto parsed = base::parse_json_bounded(text);
  if (!parsed) return bad_request(parsed.error().message);
  call.payload = std::move(*parsed);
  return std::nullopt;
}

IpcRequest parse_ipc_request(std::string_view method, std::string_view uri, const Headers& headers,
                             std::vector<std::uint8_t> body) {
  IpcRequest request = parse_ipc_head(method, uri, headers);
  if (auto* call = std::get_if<IncomingCall>(&request)) {
    // A body error replaces the call as the result. Preflights and head errors skip this block,
    // and their body is ignored.
    if (auto error = take_ipc_body(*call, std::move(body))) return std::move(*error);
  }
  return request;
}

}  // namespace playnook::transport
