#include "instance_request.h"

#include <algorithm>
#include <cstdio>

#include "program_name.h"
#include "settings.h"

namespace zentaline::controller {
namespace {

// What each line begins with: the name the program was started by.
std::string Prefix() { return platform::ProgramName() + ": "; }

}  // namespace

std::string EncodeRequest(const Request& request) {
  switch (request.verb) {
    case Request::Start:
      return "start";
    case Request::Quit:
      return "quit";
    case Request::About:
      return "about";
    case Request::Settings:
      return "settings " + std::to_string(request.window);
  }
  return {};
}

std::optional<int> ParseWindowNumber(std::string_view text) {
  if (text.empty() || text.size() > 4 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number >= settings::sys::kMaxChildCount) return std::nullopt;
  return number;
}

std::optional<Request> ParseRequest(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return std::nullopt;
  if (text == "start") return Request{Request::Start};
  if (text == "quit") return Request{Request::Quit};
  if (text == "about") return Request{Request::About};
  constexpr std::string_view kSettings = "settings ";
  if (text.starts_with(kSettings)) {
    if (const std::optional<int> window = ParseWindowNumber(text.substr(kSettings.size())))
      return Request{Request::Settings, *window};
  }
  return std::nullopt;
}

std::optional<Answer> AnswerFromCode(int code) {
  switch (code) {
    case static_cast<int>(Answer::Done):
    case static_cast<int>(Answer::NoSuchWindow):
    case static_cast<int>(Answer::Refused):
      return static_cast<Answer>(code);
    default:
      return std::nullopt;
  }
}

Answer HandleRequest(std::string_view text, const std::vector<int>& windows, RequestTarget& target,
                     std::string* refusal) {
  const std::optional<Request> request = ParseRequest(text);
  if (!request) {
    if (refusal) {
      // Shown as printable ASCII only, so that the refused bytes cannot disturb a terminal.
      std::string shown;
      for (char c : text.substr(0, kMaxRequestBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
          shown += c;
        } else {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          shown += escaped;
        }
      }
      *refusal = "not a request: \"" + shown + (text.size() > kMaxRequestBytes ? "\"..." : "\"");
    }
    return Answer::Refused;
  }
  switch (request->verb) {
    case Request::Start:
      break;
    case Request::Quit:
      target.QuitRequested();
      break;
    case Request::About:
      target.AboutRequested();
      break;
    case Request::Settings:
      if (std::find(windows.begin(), windows.end(), request->window) == windows.end())
        return Answer::NoSuchWindow;
      target.SettingsRequested(request->window);
      break;
  }
  return Answer::Done;
}

HandOverReport ReportHandOver(const Request& request, Delivery delivery, int answerCode,
                              std::string_view settingsPath) {
  const std::string path(settingsPath);
  const std::optional<Answer> answer = AnswerFromCode(answerCode);
  if (delivery == Delivery::Answered && !answer) delivery = Delivery::NoAnswer;
  switch (delivery) {
    case Delivery::NoController:
      return {1, Prefix() + "no controller runs for " + path + " on this desktop"};
    case Delivery::NoAnswer:
      return {1, Prefix() + "the controller for " + path + " does not answer"};
    case Delivery::Busy:
      return {1, Prefix() + "the controller for " + path +
                     " has too many requests waiting; this one was not handed over"};
    case Delivery::Answered:
      break;
  }
  switch (*answer) {
    case Answer::Done:
      if (request.verb == Request::Start)
        return {0, Prefix() + "a controller already runs for " + path +
                       " on this desktop; no second one is started"};
      return {0, ""};
    case Answer::NoSuchWindow:
      return {1, Prefix() + "the running controller has no window " + std::to_string(request.window)};
    case Answer::Refused:
      break;
  }
  return {1, Prefix() + "the running controller refused the request"};
}

Request SteeringRequest(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Quit:
      return {Request::Quit, -1};
    case CommandLine::About:
      return {Request::About, -1};
    default:
      return {Request::Settings, line.window};
  }
}

HandOverReport ReportDelivery(const Request& request, const platform::InstanceDelivery& delivery,
                              std::string_view settingsPath) {
  using Outcome = platform::InstanceDelivery;
  if (delivery.outcome == Outcome::Unavailable) return {1, Prefix() + delivery.problem};
  Delivery result = Delivery::Answered;
  if (delivery.outcome == Outcome::NoServer) result = Delivery::NoController;
  if (delivery.outcome == Outcome::NoAnswer) result = Delivery::NoAnswer;
  if (delivery.outcome == Outcome::Busy) result = Delivery::Busy;
  return ReportHandOver(request, result, delivery.answer, settingsPath);
}

std::string NormalizedDisplay(std::string_view display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  std::string host(display.substr(0, colon));
  std::string_view number = display.substr(colon + 1);
  if (const std::size_t dot = number.find('.'); dot != std::string_view::npos)
    number = number.substr(0, dot);
  if (host == "unix") host.clear();
  std::transform(host.begin(), host.end(), host.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return host + ":" + std::string(number);
}

std::string InstanceKey(std::string_view settingsPath, std::string_view desktop) {
  // FNV-1a over the display, a NUL (which neither text holds) and the path.
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (char c : desktop) add(static_cast<unsigned char>(c));
  add(0);
  for (char c : settingsPath) add(static_cast<unsigned char>(c));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace zentaline::controller
