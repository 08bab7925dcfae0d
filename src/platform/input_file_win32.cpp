#include "input_file.h"

#include <windows.h>

#include "wide_text_win32.h"

namespace zentaline::platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Shared for reading, writing and deleting, so that a writer replacing the file is never
// held up by a reader. FILE_FLAG_BACKUP_SEMANTICS lets a directory open too, so that it
// can be told from a missing file.
InputFile::InputFile(const std::string& path)
    : m_handle(reinterpret_cast<std::intptr_t>(
          CreateFileW(WideFromBytes(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                      nullptr))) {
  if (IsOpen()) return;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    m_failure = Failure::Missing;
  } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
    m_failure = Failure::Denied;
  } else {
    m_failure = Failure::Other;
  }
}

InputFile::~InputFile() {
  if (IsOpen()) CloseHandle(AsHandle(m_handle));
}

bool InputFile::IsOpen() const { return AsHandle(m_handle) != INVALID_HANDLE_VALUE; }

bool InputFile::IsDirectory() const {
  BY_HANDLE_FILE_INFORMATION info{};
  return IsOpen() && GetFileInformationByHandle(AsHandle(m_handle), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t InputFile::RegularFileSize() const {
  if (!IsOpen() || IsDirectory() || GetFileType(AsHandle(m_handle)) != FILE_TYPE_DISK) return -1;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(m_handle), &size)) return -1;
  return size.QuadPart;
}

std::ptrdiff_t InputFile::Read(void* data, std::size_t size) {
  if (!IsOpen()) return -1;
  const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(AsHandle(m_handle), data, chunk, &got, nullptr)) {
    // A pipe whose writer has gone is at its end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace zentaline::platform
