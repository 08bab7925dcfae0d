#include "value_parse.h"

#include <cstdio>

#include "ini_file.h"

namespace zentaline {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits after the prefix: every byte a digit, at least one, at most 8 significant
// (leading zeros do not count). The value is taken as 32 bits, so 8 digits with the top
// bit set give a negative number.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    if (significant == 0 && d == 0) continue;
    if (++significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::optional<std::int32_t> ParseDecimal(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  // The magnitude may reach 2^31 only for a negative number.
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? 0 - value : value);
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::string_view rest = text.substr(i);
  std::size_t prefix = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    prefix = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    prefix = 2;
  }
  if (prefix == 0) return ParseDecimal(rest, negative);
  const std::optional<std::uint32_t> hex = ParseHex(rest.substr(prefix));
  if (!hex) return std::nullopt;
  // Negation wraps in 32 bits, as the hexadecimal value itself does.
  return static_cast<std::int32_t>(negative ? 0U - *hex : *hex);
}

std::string SettingLocation(const IniFile& file, std::string_view section, std::string_view key) {
  return "セクション [" + std::string(section) + "]、キー " + std::string(key) + "、設定ファイル " +
         file.Path();
}

std::uint32_t ReadColor(const IniFile& file, std::string_view section, std::string_view key,
                        std::string_view def) {
  // The prefix goes in front of whatever is stored, so a stored prefix or sign fails.
  const std::string stored = file.ReadString(section, key, def);
  const std::optional<std::int32_t> value = ParseInteger("0x" + stored);
  if (!value) throw ConvertError(stored, SettingLocation(file, section, key));
  return static_cast<std::uint32_t>(*value);
}

std::string FormatColor(std::uint32_t color) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(color));
  return text;
}

}  // namespace zentaline
