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

std::string ErrorBoxText(std::string_view message) {
  const std::size_t end = std::min(message.find('\n'), message.size());
  std::string text(message.substr(0, end));
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  text += message.substr(end);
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
