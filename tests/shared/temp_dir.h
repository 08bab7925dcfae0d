#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentaline::test {

// A fresh directory for one test under $TMPDIR (or /tmp), removed with its contents when
// the test ends. Nothing a test writes touches the user's own settings.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& Path() const { return m_path; }
  std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }

 private:
  std::string m_path;
};

// The file's bytes; fails the test (and returns "") when it cannot be read.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
// Names in the directory, "." and ".." left out, sorted.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace zentaline::test
