#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct wl_buffer;
struct wl_shm;

// Two shared-memory ARGB buffers of the window's size, used in turn: a buffer the
// compositor still reads is never drawn into, and buffers are made anew only when the size
// changes. Each is seen as a QImage over the shared memory.
namespace zentaline {

class ShmBuffers {
 public:
  struct Buffer;

  // `released` is called whenever the compositor gives a buffer back.
  ShmBuffers(wl_shm* shm, std::function<void()> released);
  ~ShmBuffers();
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;

  // A buffer of `width` x `height` that the compositor has released, or nullptr when both
  // are in use (or the memory could not be had). Throws nothing.
  Buffer* Next(std::int32_t width, std::int32_t height);

  static QImage& Image(Buffer& buffer);
  static wl_buffer* WlBuffer(Buffer& buffer);
  // The compositor reads the buffer from the commit on until it releases it.
  static void MarkBusy(Buffer& buffer);

 private:
  wl_shm* m_shm;
  std::function<void()> m_released;
  std::array<std::unique_ptr<Buffer>, 2> m_buffers;
};

}  // namespace zentaline
