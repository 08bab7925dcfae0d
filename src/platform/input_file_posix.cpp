#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zentaline::platform {

// O_NONBLOCK keeps a FIFO at the path from blocking the open; it changes nothing for a
// regular file.
InputFile::InputFile(const std::string& path)
    : m_handle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
  if (m_handle >= 0) return;
  if (errno == ENOENT || errno == ENOTDIR) {
    m_failure = Failure::Missing;
  } else if (errno == EACCES || errno == EPERM) {
    m_failure = Failure::Denied;
  } else {
    m_failure = Failure::Other;
  }
}

// A failed close of a file only read loses nothing.
InputFile::~InputFile() {
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

bool InputFile::IsOpen() const { return m_handle >= 0; }

bool InputFile::IsDirectory() const {
  struct stat st {};
  return IsOpen() && ::fstat(static_cast<int>(m_handle), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t InputFile::RegularFileSize() const {
  struct stat st {};
  if (!IsOpen() || ::fstat(static_cast<int>(m_handle), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::ptrdiff_t InputFile::Read(void* data, std::size_t size) {
  if (!IsOpen()) return -1;
  ssize_t got;
  do {
    got = ::read(static_cast<int>(m_handle), data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace zentaline::platform
