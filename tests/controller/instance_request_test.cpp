#include "instance_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// WORKAROUND: GCC 12 at -O2 reports the std::string members of the case tables below as
// maybe used uninitialized (a false positive of its inlining of aggregate arrays).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using namespace zentaline::controller;

namespace {

// Records what the running controller was asked to do.
struct RecordingTarget : RequestTarget {
  std::vector<std::string> calls;
  void QuitRequested() override { calls.push_back("quit"); }
  void AboutRequested() override { calls.push_back("about"); }
  void SettingsRequested(int window) override {
    calls.push_back("settings " + std::to_string(window));
  }
};

}  // namespace

TEST(instance_request, handles_the_four_requests_and_refuses_everything_else) {
  struct Case {
    std::string text;
    Answer answer;
    std::string call;  // what the target was asked, "" for nothing
  };
  const Case cases[] = {
      {"start", Answer::Done, ""},
      {"quit", Answer::Done, "quit"},
      {"about", Answer::Done, "about"},
      {"settings 0", Answer::Done, "settings 0"},
      {"settings 12", Answer::Done, "settings 12"},
      // A window the controller did not start (or that its menu does not list).
      {"settings 3", Answer::NoSuchWindow, ""},
      {"settings 999", Answer::NoSuchWindow, ""},
      // Numbers in any other spelling, or beyond the largest window count.
      {"settings 1000", Answer::Refused, ""},
      {"settings -1", Answer::Refused, ""},
      {"settings +1", Answer::Refused, ""},
      {"settings 01", Answer::Refused, ""},
      {"settings 0x1", Answer::Refused, ""},
      {"settings  1", Answer::Refused, ""},
      {"settings 1 ", Answer::Refused, ""},
      {"settings", Answer::Refused, ""},
      {"settings ", Answer::Refused, ""},
      // Only the exact verbs: no case folding, no blanks, no line end, no trailing bytes.
      {"QUIT", Answer::Refused, ""},
      {"quit\n", Answer::Refused, ""},
      {" quit", Answer::Refused, ""},
      {std::string("quit\0", 5), Answer::Refused, ""},
      {"quit 1", Answer::Refused, ""},
      {"", Answer::Refused, ""},
      // Nothing that names a program or a path is a request.
      {"run /bin/sh", Answer::Refused, ""},
      {"settings ../../etc/passwd", Answer::Refused, ""},
      {std::string(kMaxRequestBytes + 1, 'a'), Answer::Refused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingTarget target;
    std::string refusal;
    EXPECT_EQ(HandleRequest(c.text, {0, 1, 12}, target, &refusal), c.answer);
    EXPECT_EQ(target.calls,
              c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    EXPECT_EQ(refusal.empty(), c.answer != Answer::Refused) << refusal;
  }
}

TEST(instance_request, every_request_reads_back_as_itself) {
  for (const Request& request :
       {Request{Request::Start}, Request{Request::Quit}, Request{Request::About},
        Request{Request::Settings, 0}, Request{Request::Settings, 999}}) {
    SCOPED_TRACE(EncodeRequest(request));
    EXPECT_LE(EncodeRequest(request).size(), kMaxRequestBytes);
    EXPECT_EQ(ParseRequest(EncodeRequest(request)), request);
  }
}

TEST(instance_request, a_refusal_shows_the_bytes_printable) {
  RecordingTarget target;
  std::string refusal;
  HandleRequest("\x1b]2;x\x07\\", {}, target, &refusal);
  EXPECT_EQ(refusal, "not a request: \"\\x1b]2;x\\x07\\x5c\"");
}

TEST(instance_request, reports_each_outcome_with_its_exit_code) {
  const std::string ini = "/home/u/.config/zentaline/zentaline.ini";
  struct Case {
    Request request;
    Delivery delivery;
    int answer;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      // The plain second start says so and succeeds; steering succeeds quietly.
      {{Request::Start},
       Delivery::Answered,
       1,
       0,
       "controller: a controller already runs for " + ini +
           " on this desktop; no second one is started"},
      {{Request::Quit}, Delivery::Answered, 1, 0, ""},
      {{Request::Settings, 4}, Delivery::Answered, 1, 0, ""},
      {{Request::Settings, 4},
       Delivery::Answered,
       2,
       1,
       "controller: the running controller has no window 4"},
      {{Request::About},
       Delivery::Answered,
       3,
       1,
       "controller: the running controller refused the request"},
      {{Request::Quit},
       Delivery::NoController,
       0,
       1,
       "controller: no controller runs for " + ini + " on this desktop"},
      {{Request::Start},
       Delivery::NoAnswer,
       0,
       1,
       "controller: the controller for " + ini + " does not answer"},
      {{Request::About},
       Delivery::Busy,
       0,
       1,
       "controller: the controller for " + ini +
           " has too many requests waiting; this one was not handed over"},
      // A code that is no answer is as good as none.
      {{Request::Quit},
       Delivery::Answered,
       77,
       1,
       "controller: the controller for " + ini + " does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EncodeRequest(c.request) + " " + std::to_string(c.answer));
    const HandOverReport report = ReportHandOver(c.request, c.delivery, c.answer, ini);
    EXPECT_EQ(report.exitCode, c.exitCode);
    EXPECT_EQ(report.message, c.message);
  }
}

TEST(instance_request, the_channels_outcome_is_reported_as_its_delivery) {
  using Outcome = zentaline::platform::InstanceDelivery;
  const std::string ini = "/home/u/.config/zentaline/zentaline.ini";
  struct Case {
    Outcome delivery;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{Outcome::Answered, 1, ""}, 0, ""},
      {{Outcome::NoServer, 0, ""}, 1, "controller: no controller runs for " + ini + " on this desktop"},
      {{Outcome::NoAnswer, 0, ""}, 1, "controller: the controller for " + ini + " does not answer"},
      {{Outcome::Busy, 0, ""},
       1,
       "controller: the controller for " + ini +
           " has too many requests waiting; this one was not handed over"},
      // A channel that cannot be used says why, in its own words.
      {{Outcome::Unavailable, 0, "no runtime directory"}, 1, "controller: no runtime directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const HandOverReport report = ReportDelivery({Request::Quit}, c.delivery, ini);
    EXPECT_EQ(report.exitCode, c.exitCode);
    EXPECT_EQ(report.message, c.message);
  }
}

TEST(instance_request, a_steering_command_line_names_its_request) {
  EXPECT_EQ(SteeringRequest(ParseCommandLine({"--quit"})), (Request{Request::Quit}));
  EXPECT_EQ(SteeringRequest(ParseCommandLine({"--about"})), (Request{Request::About}));
  EXPECT_EQ(SteeringRequest(ParseCommandLine({"--settings=7"})), (Request{Request::Settings, 7}));
}

TEST(instance_request, one_key_per_display_and_settings_file) {
  struct Case {
    std::string display;
    std::string normalized;
  };
  const Case cases[] = {
      {":0", ":0"},
      {":0.0", ":0"},  // the screen does not make another display
      {":0.1", ":0"},
      {"unix:0", ":0"},  // the local socket's other spelling
      {":10", ":10"},
      {"Host.Example:10.0", "host.example:10"},
      {"localhost:10", "localhost:10"},  // TCP: possibly another server (ssh forwarding)
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(NormalizedDisplay(c.display), c.normalized);
  }
  const std::string key = InstanceKey("/a/zentaline.ini", ":0");
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(InstanceKey("/a/zentaline.ini", NormalizedDisplay(":0.0")), key);
  EXPECT_NE(InstanceKey("/a/zentaline.ini", ":1"), key);
  EXPECT_NE(InstanceKey("/b/zentaline.ini", ":0"), key);
  // The two texts cannot trade bytes and give the same key.
  EXPECT_NE(InstanceKey("ab", "c"), InstanceKey("b", "ca"));
}
