// The arguments of one host call as the page sent them: JSON, or raw bytes (an array buffer or
// typed array).
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace playnook::commands {

using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

}  // namespace playnook::commands
