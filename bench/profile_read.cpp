// Cost of one settings read against the least any reader must do: open the file, read
// it whole with read(2), find the key and copy its value. Prints both medians and their
// ratio; then the same for a window's load (all 22 keys of its section under one
// IniFile::Load), also against that one read-and-scan, and the 22 keys read one by one
// without a load.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"
#include "settings.h"

namespace {

using namespace zentaline;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.5;

// [SYSTEM] and nine caption windows with every key the programs know: about 200 lines.
std::string RealisticFile() {
  std::string text =
      "; Zentaline settings\n[SYSTEM]\nreadinterval=3000\nchildcount=9\nexename=draw\n\n";
  for (int n = 0; n < 9; ++n) {
    const std::string number = std::to_string(n);
    text += "[" + settings::WindowSection(number) + "]\n";
    text += "backcolor=00FFFFFF\nfontname=IPAPGothic\nfontstylebold=0\nfontstyleitalic=0\n";
    text += "fontstyleunderline=0\nfontstylestrikeout=0\nfontsize=" + std::to_string(12 + n) + "\n";
    text += "fontcolor=00000000\ntransparent=1\nstayontop=1\nscrolldir=0\nmovepix=2\n";
    text += "drawinterval=10\nthreadpri=3\nlinechgcount=1\nchginterval=60\n";
    text += "filename=/home/user/messages/window" + number + ".txt\n";
    text += "fixedtext=Welcome to window " + number + "\n";
    text += "left=" + std::to_string(100 * n) + "\ntop=" + std::to_string(40 * n) + "\n";
    text += "width=1920\nheight=32\n";
  }
  return text;
}

// The baseline: read(2) into a ready buffer, find the section and then the key.
std::string ReadAndScan(const std::string& path, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;) {
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view text(buffer.data(), size);
  const std::size_t section = text.find("[WINDOW8]\n");
  const std::size_t key = text.find("\nwidth=", section);
  if (section == std::string_view::npos || key == std::string_view::npos) return {};
  const std::size_t begin = key + 7;
  return std::string(text.substr(begin, text.find('\n', begin) - begin));
}

// Every key a caption window reads from its section.
constexpr std::string_view kWindowKeys[] = {
    "backcolor", "fontname", "fontstylebold", "fontstyleitalic", "fontstyleunderline",
    "fontstylestrikeout", "fontsize", "fontcolor", "transparent", "stayontop", "scrolldir",
    "movepix", "drawinterval", "threadpri", "linechgcount", "chginterval", "filename",
    "fixedtext", "left", "top", "width", "height"};

std::size_t ReadWindowKeys(const IniFile& ini) {
  std::size_t size = 0;
  for (std::string_view key : kWindowKeys) size += ini.ReadString("WINDOW8", key, "").size();
  return size;
}

// One sample: the mean time of a run of calls, in microseconds.
template <class F>
void Sample(F&& once, std::vector<double>& samples) {
  constexpr int kPerSample = 2000;
  const auto start = Clock::now();
  for (int i = 0; i < kPerSample; ++i) once();
  samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                    kPerSample);
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "zentaline-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("profile_read: mkdtemp");
    return 1;
  }
  const std::string path = dir + "/zentaline.ini";
  std::ofstream(path, std::ios::binary) << RealisticFile();

  const IniFile ini(path);
  std::vector<char> buffer(64 * 1024);
  if (ini.ReadString("WINDOW8", "width", "") != "1920" || ReadAndScan(path, buffer) != "1920") {
    std::fprintf(stderr, "profile_read: the two readers disagree\n");
    return 1;
  }

  // Rounds alternate between the two so that both see the same state of the machine.
  std::vector<double> ours, baseline, loaded, unloaded;
  volatile std::size_t sink = 0;
  for (int round = 0; round < 41; ++round) {
    Sample([&] { sink = sink + ini.ReadString("WINDOW8", "width", "").size(); }, ours);
    Sample([&] { sink = sink + ReadAndScan(path, buffer).size(); }, baseline);
    Sample(
        [&] {
          const IniFile::Load load(ini);
          sink = sink + ReadWindowKeys(ini);
        },
        loaded);
    Sample([&] { sink = sink + ReadWindowKeys(ini); }, unloaded);
  }
  std::filesystem::remove_all(dir);

  const double readString = Median(ours);
  const double readScan = Median(baseline);
  const double ratio = readString / readScan;
  std::printf(
      "profile_read: ReadString %.2f us, read+scan %.2f us, ratio %.2f (target <= %.1f)%s\n",
      readString, readScan, ratio, kTarget, ratio <= kTarget ? "" : "  ABOVE TARGET");
  const double load = Median(loaded);
  std::printf(
      "profile_read: a window's %zu keys under one load %.2f us (%.2f x one read+scan), "
      "one by one without a load %.2f us\n",
      std::size(kWindowKeys), load, load / readScan, Median(unloaded));
  return 0;
}
