#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for reading only, as the programs read settings and message files: the
// open never blocks (a FIFO at the path opens at once), the file is shared with readers,
// writers and a writer replacing it, and a read that would block ends the input.
namespace zentaline::platform {

class InputFile {
 public:
  // Opens `path`; IsOpen() tells whether that worked.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const;
  // Why the open failed: no such file, no permission to read it, or another cause.
  enum class Failure { None, Missing, Denied, Other };
  Failure OpenFailure() const { return m_failure; }
  bool IsDirectory() const;
  // The size of a regular file; -1 for anything else (a directory, a FIFO, a device).
  std::int64_t RegularFileSize() const;
  // Reads up to `size` bytes: the count read, 0 at the end, -1 on an error or when the
  // read would block.
  std::ptrdiff_t Read(void* data, std::size_t size);

 private:
  std::intptr_t m_handle;
  Failure m_failure = Failure::None;
};

// Reads until `size` bytes are in or the input ends; false on a read error.
bool ReadFully(InputFile& file, char* data, std::size_t size, std::size_t& got);

}  // namespace zentaline::platform
