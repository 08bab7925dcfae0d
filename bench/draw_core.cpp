// Costs of the caption window's logic outside the tick copy: rendering a line or a block
// of lines (done at each line change, between two ticks), loading a message file, and one
// scroll step between wraps. Prints one figure per line.
#include <QGuiApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "message_text.h"
#include "scroll_engine.h"
#include "text_render.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Body>
double MicrosecondsPerRun(int runs, Body body) {
  body();  // warm caches and the font database
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) body();
  const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
  return spent.count() / runs;
}

class NullHost final : public zentaline::ScrollHost {
 public:
  // Kept so that the step cannot be optimised away.
  void Paint(std::int32_t x, std::int32_t) override { last = x; }
  void LoadMessageText() override {}
  void RenderText() override {}
  std::size_t LineCount() const override { return 1; }
  volatile std::int32_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  using namespace zentaline;

  const std::string line = "Zentaline caption: the quick brown fox jumps over the lazy dog\n";
  const std::string japanese = "メッセージテキストファイルがありません。これはデフォルトメッセージです。\n";
  const std::vector<std::string> block(50, line);
  const FontSpec small{"ＭＳ Ｐゴシック", 12, 0, 0};
  const FontSpec large{"ＭＳ Ｐゴシック", 48, 0, kFontBold};

  std::printf("draw_core render one line, 12 pt:            %8.1f us\n",
              MicrosecondsPerRun(200, [&] { RenderText(small, 0xFFFFFF, {line}, 0, 0, 96); }));
  std::printf("draw_core render one Japanese line, 12 pt:   %8.1f us\n",
              MicrosecondsPerRun(200, [&] { RenderText(small, 0xFFFFFF, {japanese}, 0, 0, 96); }));
  std::printf("draw_core render one line, 48 pt bold:       %8.1f us\n",
              MicrosecondsPerRun(100, [&] { RenderText(large, 0xFFFFFF, {line}, 0, 0, 96); }));
  std::printf("draw_core render a block of 50 lines, 12 pt: %8.1f us\n",
              MicrosecondsPerRun(50, [&] { RenderText(small, 0xFFFFFF, block, 0, 3, 96); }));

  char dir[] = "/tmp/zentaline-bench-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  const std::string path = std::string(dir) + "/text.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 16384; ++i) out << "line " << i << " of a message text file\r\n";
  }
  std::printf("draw_core load a 16384-line message file:    %8.1f us\n",
              MicrosecondsPerRun(20, [&] { (void)ReadMessageFile(path); }));
  ::unlink(path.c_str());
  ::rmdir(dir);

  ScrollEngine engine;
  engine.AcceptRender(400, 16, 12);
  NullHost host;
  const int steps = 10'000'000;
  const double perStep = MicrosecondsPerRun(1, [&] {
    for (int i = 0; i < steps; ++i) {
      engine.PosX = 100;
      engine.Step(1920, 16, host);
    }
  });
  std::printf("draw_core scroll step between wraps:         %8.1f ns\n", perStep * 1000.0 / steps);
  return 0;
}
