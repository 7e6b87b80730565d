/*
 * Builds one normal form of an origin, so that equal origins compare equal as plain strings;
 * frame_report pairs that text with the main-frame flag.
 */
#include "runtime/backend_rules/security_origin.h"

#include <algorithm>

namespace playnook::backend_rules {

namespace {
std::string lower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return result;
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  // No valid port equals -1, so other schemes keep any port from 1 to 65535.
  return -1;
}
}  // namespace

std::string security_origin_text(std::string_view protocol, std::string_view host, int port) {
  const std::string scheme = lower(protocol);
  if (scheme.empty()) return "null";
  if (host.empty() && scheme != "file") return "null";
  std::string text = scheme + "://";
  // A colon without a leading bracket marks a bare IPv6 address: "::1" becomes "[::1]", which
  // keeps its colons apart from the port's.
  const bool bare_ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
  text += bare_ipv6 ? "[" + lower(host) + "]" : lower(host);
  if (port > 0 && port <= 65535 && port != default_port(scheme)) text += ":" + std::to_string(port);
  return text;
}

transport::FrameReport frame_report(std::string_view protocol, std::string_view host, int port, bool main_frame) {
  return transport::FrameReport{security_origin_text(protocol, host, port), main_frame};
}

}  // namespace playnook::backend_rules
