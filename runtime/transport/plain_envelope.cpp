#include "runtime/transport/plain_envelope.h"

#include <cstddef>

#include "runtime/base/json_text.h"

namespace playnook::transport {
namespace {

// A cursor over the text; every read either advances past what it read or fails.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool take(char c) {
    skip_space();
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // A string of printable ASCII without escapes; its contents without the quotes.
  std::optional<std::string_view> plain_string() {
    if (!take('"')) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') return text_.substr(start, pos_++ - start);
      if (!base::is_plain_json_char(c)) return std::nullopt;
      ++pos_;
    }
    return std::nullopt;
  }

  // A decimal number without sign, fraction, exponent or leading zero that fits 32 bits.
  std::optional<std::uint32_t> u32() {
    skip_space();
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && pos_ - start < 11) {
      value = value * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      ++pos_;
    }
    const std::size_t digits = pos_ - start;
    if (digits == 0 || digits > 10 || (digits > 1 && text_[start] == '0') || value > 0xFFFFFFFFu) return std::nullopt;
    if (pos_ < text_.size() && !is_delimiter(text_[pos_])) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }

  // The text of one value, found by its brackets and strings only; the caller's JSON parser
  // checks it. Fails where the value plainly does not end before the text does, and where its
  // first byte cannot start a JSON value: the parser, reading the value as a text of its own,
  // would skip a byte-order mark there that the whole envelope may not hold.
  std::optional<std::string_view> value_text() {
    skip_space();
    const std::size_t start = pos_;
    if (pos_ == text_.size() || !can_start_value(text_[pos_])) return std::nullopt;
    const char first = text_[pos_];
    if (first == '"') {
      if (!skip_string()) return std::nullopt;
    } else if (first == '{' || first == '[') {
      std::size_t depth = 0;
      do {
        const char c = text_[pos_];
        if (c == '"') {
          if (!skip_string()) return std::nullopt;
          continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        ++pos_;
      } while (depth > 0 && pos_ < text_.size());
      if (depth > 0) return std::nullopt;
    } else {
      while (pos_ < text_.size() && !is_delimiter(text_[pos_])) ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool is_delimiter(char c) { return is_space(c) || c == ',' || c == '}' || c == ']'; }
  static bool can_start_value(char c) {
    return c == '"' || c == '{' || c == '[' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
  }

  // Past a string starting at the cursor, escapes included.
  bool skip_string() {
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\\') {
        ++pos_;
      } else if (text_[pos_] == '"') {
        ++pos_;
        return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

enum class Field : unsigned {
  cmd,
  callback,
  error,
  payload,
  options,
  payload_type,
  invoke_key,
  page_origin,
  document,
  count
};

std::optional<Field> field_named(std::string_view name) {
  static constexpr std::string_view kNames[] = {"cmd",
                                                "callback",
                                                "error",
                                                "payload",
                                                "options",
                                                "payloadType",
                                                "__KESTREL_INVOKE_KEY__",
                                                "__KESTREL_PAGE_ORIGIN__",
                                                "__KESTREL_DOCUMENT__"};
  for (unsigned i = 0; i < static_cast<unsigned>(Field::count); ++i) {
    if (kNames[i] == name) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// Reads one member's value into the envelope; false when it is not of the plain shape.
bool read_field(Scanner& in, Field field, PlainEnvelope& out) {
  switch (field) {
    case Field::cmd: {
      const auto cmd = in.plain_string();
      if (!cmd || cmd->empty()) return false;
      out.cmd = *cmd;
      return true;
    }
    case Field::callback:
    case Field::error: {
      const auto id = in.u32();
      if (!id) return false;
      (field == Field::callback ? out.callback : out.error) = *id;
      return true;
    }
    case Field::payload: return (out.payload = in.value_text()).has_value();
    case Field::options: return (out.options = in.value_text()).has_value();
    case Field::payload_type: return (out.payload_type = in.plain_string()).has_value();
    case Field::invoke_key: return (out.invoke_key = in.plain_string()).has_value();
    case Field::page_origin: return (out.page_origin = in.plain_string()).has_value();
    case Field::document: return (out.document = in.plain_string()).has_value();
    case Field::count: break;
  }
  return false;
}

}  // namespace

std::optional<PlainEnvelope> read_plain_envelope(std::string_view text) {
  // The JSON parser takes a NUL byte for the end of its input: a value cut out of the text
  // could then parse where the whole text does not.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Scanner in(text);
  if (!in.take('{')) return std::nullopt;
  PlainEnvelope out;
  unsigned seen = 0;
  do {
    const auto name = in.plain_string();
    if (!name) return std::nullopt;
    const auto field = field_named(*name);
    if (!field) return std::nullopt;
    const unsigned bit = 1u << static_cast<unsigned>(*field);
    if ((seen & bit) != 0 || !in.take(':') || !read_field(in, *field, out)) return std::nullopt;
    seen |= bit;
  } while (in.take(','));
  if (!in.take('}')) return std::nullopt;
  in.skip_space();
  if (!in.at_end()) return std::nullopt;
  constexpr unsigned kNeeded = (1u << static_cast<unsigned>(Field::cmd)) |
                               (1u << static_cast<unsigned>(Field::callback)) |
                               (1u << static_cast<unsigned>(Field::error));
  if ((seen & kNeeded) != kNeeded) return std::nullopt;
  return out;
}

}  // namespace playnook::transport
