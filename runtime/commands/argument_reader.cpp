/*
 * Turns named members of a JSON payload into C++ values, or into a finished error text. Each typed
 * reader goes through `member`, which checks the payload's shape and finds the entry, and then
 * checks the type itself. Absent and null members look the same from there on: `optional_string`
 * returns an empty optional for them, the other readers report a missing field. The reader keeps
 * only a reference to the payload, so the payload must outlive it.
 */
#include "runtime/commands/argument_reader.h"

#include "runtime/base/json_text.h"

namespace playnook::commands {
namespace {

// Names the kind of a value for an error text. Scalars are quoted, while arrays and objects get a
// bare word, so their contents do not swell the message.
std::string type_word(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + base::dump_json(value) + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + base::dump_json(value) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + base::dump_json(value) + "`";
    case nlohmann::json::value_t::string: {
      auto text = value.get<std::string>();
      if (text.size() > 64) {
        // text[64] exists because the size is above 64. If it is a UTF-8 continuation byte, the
        // cut moves back to the start of that character: one filling bytes 63 and 64 gives a cut
        // at 63.
        std::size_t cut = 64;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;  // whole characters only
        text = text.substr(0, cut) + "\u2026";
      }
      return "string \"" + text + "\"";
    }
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

std::string invalid_args_message(std::string_view arg, std::string_view command, std::string_view detail) {
  std::string message = "invalid args `";
  message += arg;
  message += "` for command `";
  message += command;
  message += "`: ";
  message += detail;
  return message;
}

std::string invalid_type_detail(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + type_word(value) + ", expected " + std::string(expected);
}

ArgumentReader::ArgumentReader(std::string_view command, const Payload& payload)
    : command_(command), payload_(payload) {}

Expected<const nlohmann::json*> ArgumentReader::member(std::string_view arg) const {
  const auto* object = std::get_if<nlohmann::json>(&payload_);
  if (object == nullptr) {
    return Error{invalid_args_message(arg, command_, "invalid type: byte array, expected a map")};
  }
  if (!object->is_object()) {
    return Error{invalid_args_message(arg, command_, invalid_type_detail(*object, "a map"))};
  }
  const auto it = object->find(arg);
  // A null pointer is a successful lookup that found nothing, so callers test it apart from the
  // error.
  if (it == object->end() || it->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  // Points into the payload, not to a copy.
  return &*it;
}

Expected<std::string> ArgumentReader::string(std::string_view arg) const {
  auto found = optional_string(arg);
  if (!found) return found.error();
  if (!found->has_value()) {
    return Error{invalid_args_message(arg, command_, "missing field `" + std::string(arg) + "`")};
  }
  // One star unwraps the Expected, the other the optional; both were checked above.
  return std::move(**found);
}

Expected<std::optional<std::string>> ArgumentReader::optional_string(std::string_view arg) const {
  const auto found = member(arg);
  if (!found) return found.error();
  const nlohmann::json* value = *found;
  if (value == nullptr) return std::optional<std::string>{};
  if (!value->is_string()) return Error{invalid_args_message(arg, command_, invalid_type_detail(*value, "a string"))};
  return std::optional<std::string>{value->get<std::string>()};
}

Expected<std::vector<std::string>> ArgumentReader::strings(std::string_view arg) const {
  const auto found = member(arg);
  if (!found) return found.error();
  const nlohmann::json* value = *found;
  if (value == nullptr) return Error{invalid_args_message(arg, command_, "missing field `" + std::string(arg) + "`")};
  if (!value->is_array()) return Error{invalid_args_message(arg, command_, invalid_type_detail(*value, "a sequence"))};
  std::vector<std::string> result;
  result.reserve(value->size());
  for (const auto& item : *value) {
    // One wrong item fails the whole list: `["a", 5]` is refused with integer `5`, expected a
    // string.
    if (!item.is_string()) return Error{invalid_args_message(arg, command_, invalid_type_detail(item, "a string"))};
    result.push_back(item.get<std::string>());
  }
  return result;
}

Expected<std::uint64_t> ArgumentReader::unsigned_number(std::string_view arg) const {
  const auto found = member(arg);
  if (!found) return found.error();
  const nlohmann::json* value = *found;
  if (value == nullptr) return Error{invalid_args_message(arg, command_, "missing field `" + std::string(arg) + "`")};
  // nlohmann parses non-negative integers as unsigned, but a value built in code may be stored as
  // signed, so a signed one passes if it is not negative. 3 passes; -1 and 3.0 fail.
  if (!value->is_number_integer() ||
      (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() < 0)) {
    return Error{invalid_args_message(arg, command_, invalid_type_detail(*value, "an unsigned integer"))};
  }
  return value->get<std::uint64_t>();
}

}  // namespace playnook::commands
