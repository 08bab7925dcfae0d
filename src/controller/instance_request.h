#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "instance_channel.h"

namespace zentaline::controller {

// The requests that another start of the program hands to the controller that already
// serves the settings file, and that controller's answers. This is the whole language of
// the channel: a verb and, for one verb, a window number. A request never names a program,
// a path or a setting; text that is not exactly one of the forms below is refused. The
// channel itself (who may speak, how bytes travel) is the platform's InstanceChannel.
//
//   "start"          a plain second start: nothing new is brought up
//   "quit"           close every caption window and end, as the exit entry does
//   "about"          show the about box
//   "settings N"     open the settings dialog of window N (decimal, no sign, no leading 0)
struct Request {
  enum Verb { Start, Quit, About, Settings };
  Verb verb = Start;
  int window = -1;  // Settings only
  friend bool operator==(const Request&, const Request&) = default;
};

// The answer travels as a small positive code.
enum class Answer : int {
  Done = 1,          // the request is taken; its action follows on the controller's loop
  NoSuchWindow = 2,  // "settings N" for a window the controller did not start
  Refused = 3,       // not a request of the forms above
};

// The longest request text; longer input is refused unread.
inline constexpr std::size_t kMaxRequestBytes = 32;

std::string EncodeRequest(const Request& request);
// Nothing when `text` is not exactly one request.
std::optional<Request> ParseRequest(std::string_view text);
// A window number: decimal digits of a number below settings::sys::kMaxChildCount,
// without sign, blank or leading zero.
std::optional<int> ParseWindowNumber(std::string_view text);
// The answer for a code off the channel; nothing for a code that is none.
std::optional<Answer> AnswerFromCode(int code);

// What the running controller does on a request. Its main form implements it; each call
// only schedules the action on the form's own loop, so that the asking program gets its
// answer at once (the about box is modal).
class RequestTarget {
 public:
  virtual ~RequestTarget() = default;
  virtual void QuitRequested() = 0;
  virtual void AboutRequested() = 0;
  virtual void SettingsRequested(int window) = 0;
};

// Handles one request's text for a controller that started `windows` (the numbers its
// menu lists): calls the target for a request it can serve and says what it did. A text
// that is not a request is refused and `refusal` (when given) says why, for the
// controller's standard error.
Answer HandleRequest(std::string_view text, const std::vector<int>& windows, RequestTarget& target,
                     std::string* refusal = nullptr);

// What became of a request handed to the running controller.
enum class Delivery {
  Answered,      // with an answer code
  NoController,  // none serves the settings file on this desktop
  NoAnswer,      // one holds the claim but gave no answer in time
  Busy,          // it has more requests waiting than it takes; this one was not handed over
};

// What the asking program prints on standard error (one line, or nothing) and its exit
// code: 0 when the request was taken, and for a plain start that found a running
// controller; 1 when nothing was done. An answer code that is no Answer counts as none.
struct HandOverReport {
  int exitCode = 0;
  std::string message;
};
HandOverReport ReportHandOver(const Request& request, Delivery delivery, int answerCode,
                              std::string_view settingsPath);

// The request of a command line that steers the running controller (Quit, About,
// Settings); such a command line never starts one.
Request SteeringRequest(const CommandLine& line);

// ReportHandOver for what the channel made of a request; a channel that could not be used
// at all gives its problem and exit code 1.
HandOverReport ReportDelivery(const Request& request, const platform::InstanceDelivery& delivery,
                              std::string_view settingsPath);

// The X display name as far as it tells servers apart: the screen number is dropped
// (":0.0" and ":0" are one display) and the local host spellings "unix" and "" are one;
// any other host is kept in lower case. An unset display stays "".
std::string NormalizedDisplay(std::string_view display);

// The name of the one controller for a settings file on a desktop: 16 hexadecimal digits
// of a 64-bit hash of both. `settingsPath` is the file's canonical path (symbolic links
// and "." resolved), `desktop` the normalised display ("" on Windows, whose session is
// the namespace of the name).
std::string InstanceKey(std::string_view settingsPath, std::string_view desktop);

}  // namespace zentaline::controller
