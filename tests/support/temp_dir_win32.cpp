// The temporary directories of the tests on Windows.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "test_support.h"

namespace zentaline::test {

// A directory of its own under the user's temporary directory, named after the process
// and a counter, so that tests running side by side never share one.
TempDir::TempDir() {
  static LONG counter = 0;
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary directory");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        base / ("zentaline-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(InterlockedIncrement(&counter)));
    if (std::filesystem::create_directory(path, error)) {
      m_path = path.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

// Read-only files are made writable first, so that they can be removed.
TempDir::~TempDir() {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(m_path, error);
}

}  // namespace zentaline::test
