// The strict integer parser against a reference model of its grammar written here, and
// the colour reader: either the model's value or ConvertError with the exact message.
// Input: the text to parse (all of it for ParseInteger; up to its first line end as a
// stored colour and integer value).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ini_file.h"
#include "value_parse.h"

namespace {

bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Leading spaces (not tabs), an optional sign, then decimal digits in the signed 32-bit
// range, or a prefix ("0x", "0X", "$", "x", "X") and at most 8 significant hex digits
// taken as 32 bits (a '-' negates in 32 bits); nothing else anywhere.
std::optional<std::int32_t> Model(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (text.starts_with(prefix)) {
      hex = true;
      text.remove_prefix(prefix.size());
      break;
    }
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!(hex ? IsHex(c) : IsDec(c))) return std::nullopt;
  }
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (hex) {
    if (text.size() > 8) return std::nullopt;
    const std::uint32_t magnitude = static_cast<std::uint32_t>(std::stoul(std::string(text), nullptr, 16));
    return static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  }
  if (text.size() > 10) return std::nullopt;
  const long long magnitude = std::stoll(std::string(text));
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(signedValue);
}

std::string Show(const std::optional<std::int32_t>& v) {
  return v ? std::to_string(*v) : std::string("none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = zentaline::ParseInteger(text);
  const std::optional<std::int32_t> want = Model(text);
  FUZZ_CHECK(got == want, std::string(text) + " got " + Show(got) + " want " + Show(want));

  // A stored colour is written back as 8 hex digits that read as the same value.
  if (got) {
    const std::string stored = zentaline::FormatColor(static_cast<std::uint32_t>(*got));
    FUZZ_CHECK(stored.size() == 8, stored);
    FUZZ_CHECK(zentaline::ParseInteger("0x" + stored) == got, stored);
  }

  // The same text as a stored value, read as a colour and as an integer.
  const std::string_view line = text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
  static const std::string path = zentaline::fuzz::ScratchDir() + "/value.ini";
  zentaline::fuzz::WriteFileBytes(path, "[S]\nk=" + std::string(line) + "\n");
  const zentaline::IniFile ini(path);
  const std::string stored = ini.ReadString("S", "k", "");
  const std::string prefixed = "0x" + stored;
  const std::optional<std::int32_t> color = Model(prefixed);
  try {
    const std::uint32_t value = zentaline::ReadColor(ini, "S", "k", "00ffffff");
    FUZZ_CHECK(color && value == static_cast<std::uint32_t>(*color), prefixed);
  } catch (const zentaline::ConvertError& e) {
    FUZZ_CHECK(!color, prefixed);
    FUZZ_CHECK(std::string_view(e.what()) == "'" + stored + "' は整数ではありません\n" +
                                                 zentaline::SettingLocation(ini, "S", "k"),
               e.what());
  }
  std::string asInteger = stored;
  if (asInteger.size() >= 3 && asInteger[0] == '0' && (asInteger[1] == 'x' || asInteger[1] == 'X')) {
    asInteger.replace(0, 2, "$");
  }
  FUZZ_CHECK(ini.ReadInteger("S", "k", -99) == Model(asInteger).value_or(-99), stored);
  return 0;
}
