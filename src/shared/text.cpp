#include "text.h"

#include <algorithm>
#include <exception>

namespace zentaline {

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes a UTF-8 sequence that starts with `lead` takes, with the range of its second
// byte; 0 for a byte that starts none.
struct Utf8Lead {
  std::size_t length;
  unsigned char low, high;
};
Utf8Lead LeadOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many bytes of `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) from the start; `cutOff` tells whether
// what follows them is the start of a sequence that the end of `bytes` cuts off.
std::size_t Utf8Prefix(std::string_view bytes, bool& cutOff) {
  cutOff = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Lead lead = LeadOf(static_cast<unsigned char>(bytes[i]));
    if (lead.length == 0) return i;
    std::size_t k = 1;
    for (; k < lead.length && i + k < bytes.size(); ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (byte < lead.low || byte > lead.high) : !IsContinuation(byte)) return i;
    }
    if (k < lead.length) {
      cutOff = true;
      return i;
    }
    i += lead.length;
  }
  return i;
}

bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

std::size_t WholeCharacterLength(std::string_view bytes) {
  bool cutOff = false;
  const std::size_t utf8 = Utf8Prefix(bytes, cutOff);
  if (utf8 == bytes.size() || cutOff) return utf8;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t step = IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
    if (i + step > bytes.size()) break;
    i += step;
  }
  return i;
}

std::string ErrorBoxText(std::string_view message) {
  const std::size_t end = std::min(message.find('\n'), message.size());
  std::string text(message.substr(0, end));
  // A Japanese sentence ends in its own full stop.
  constexpr std::string_view kFullStop = "\xE3\x80\x82";
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.' && !text.ends_with(kFullStop))
    text += static_cast<unsigned char>(text.back()) >= 0x80 ? kFullStop : ".";
  text += message.substr(end);
  return text;
}

std::string ErrorBoxText(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) {
    if (!text.empty()) text += "\n\n";
    text += ErrorBoxText(message);
  }
  return text;
}

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace zentaline
