// Reading named arguments out of a command's JSON payload, with the host's invalid-args message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/base/expected.h"
#include "runtime/commands/payload.h"

namespace playnook::commands {

// "invalid args `{arg}` for command `{command}`: {detail}".
std::string invalid_args_message(std::string_view arg, std::string_view command, std::string_view detail);

// How a value was found wanting, in the decoder's words: "invalid type: integer `5`, expected a string".
std::string invalid_type_detail(const nlohmann::json& value, std::string_view expected);

// Reads the arguments object of one call of `command`; every failure is already the full
// invalid-args message. A raw-bytes payload, or JSON that is not an object, fails for `arg` on
// first access.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const Payload& payload);

  Expected<std::string> string(std::string_view arg) const;
  Expected<std::optional<std::string>> optional_string(std::string_view arg) const;
  Expected<std::vector<std::string>> strings(std::string_view arg) const;
  Expected<std::uint64_t> unsigned_number(std::string_view arg) const;

 private:
  // The member, nullptr when absent or null; an error when the payload is no object.
  Expected<const nlohmann::json*> member(std::string_view arg) const;

  std::string command_;
  const Payload& payload_;
};

}  // namespace playnook::commands
