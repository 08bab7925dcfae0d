#pragma once

#include <windows.h>

#include <utility>

// Owners of Win32 handles: each closes or deletes its handle with the function that
// belongs to it, once, when it goes or is given another handle.
namespace zentaline::platform {

template <typename Handle, typename Traits>
class UniqueWin32 {
 public:
  UniqueWin32() = default;
  explicit UniqueWin32(Handle handle) : m_handle(handle) {}
  ~UniqueWin32() { Reset(); }
  UniqueWin32(UniqueWin32&& other) noexcept : m_handle(other.Release()) {}
  UniqueWin32& operator=(UniqueWin32&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueWin32(const UniqueWin32&) = delete;
  UniqueWin32& operator=(const UniqueWin32&) = delete;

  Handle Get() const { return m_handle; }
  explicit operator bool() const { return Traits::Valid(m_handle); }
  Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
  void Reset(Handle handle = Traits::Invalid()) {
    const Handle old = std::exchange(m_handle, handle);
    if (Traits::Valid(old)) Traits::Free(old);
  }

 private:
  Handle m_handle = Traits::Invalid();
};

// Kernel handles: both null and INVALID_HANDLE_VALUE mean "none".
struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE h) { CloseHandle(h); }
};

template <typename Object>
struct GdiObjectTraits {
  static Object Invalid() { return nullptr; }
  static bool Valid(Object h) { return h != nullptr; }
  static void Free(Object h) { DeleteObject(h); }
};

// A memory device context made by CreateCompatibleDC.
struct MemoryDcTraits {
  static HDC Invalid() { return nullptr; }
  static bool Valid(HDC h) { return h != nullptr; }
  static void Free(HDC h) { DeleteDC(h); }
};

using UniqueHandle = UniqueWin32<HANDLE, KernelHandleTraits>;
using UniqueFont = UniqueWin32<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueWin32<HBITMAP, GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueWin32<HBRUSH, GdiObjectTraits<HBRUSH>>;
using UniqueMemoryDc = UniqueWin32<HDC, MemoryDcTraits>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDc() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

// Selects an object into a device context for the scope, then puts the old one back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (m_old != nullptr) SelectObject(m_dc, m_old);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

}  // namespace zentaline::platform
