// The seed format of the `ipc` request fuzzers, an HTTP request as plain text so seeds stay
// readable: "METHOD URI", then "Name: value" lines up to an empty line, then the body.
// Only "\n" ends a line, so a value may still hold "\r" and other control bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/transport/ipc_request.h"

namespace playnook::fuzz {

struct HttpText {
  std::string method;
  std::string uri;
  transport::Headers headers;
  std::vector<std::uint8_t> body;
};

inline std::string_view take_line(std::string_view& text, bool& ended) {
  const auto end = text.find('\n');
  ended = end != std::string_view::npos;
  const auto line = text.substr(0, end);
  text.remove_prefix(ended ? end + 1 : text.size());
  return line;
}

inline HttpText read_http_text(std::string_view text) {
  HttpText request;
  bool ended = false;
  const auto first = take_line(text, ended);
  const auto space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) request.uri = std::string(first.substr(space + 1));
  while (ended) {
    const auto line = take_line(text, ended);
    if (line.empty()) break;
    const auto colon = line.find(':');
    auto value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(text.begin(), text.end());
  return request;
}

}  // namespace playnook::fuzz
