// The one reply to a host call, as its handler gives it: a value, or a rejection.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace playnook::commands {

struct Reply {
  using Body = std::variant<nlohmann::json, std::string, std::vector<std::uint8_t>>;

  bool ok = true;
  Body body;

  static Reply json(nlohmann::json value) { return Reply{true, std::move(value)}; }
  static Reply bytes(std::vector<std::uint8_t> value) { return Reply{true, std::move(value)}; }
  // A rejection: the page's promise rejects with `message` as a plain string.
  static Reply error(std::string message) { return Reply{false, std::move(message)}; }
};

}  // namespace playnook::commands
