#include "shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <utility>

namespace zentaline {

struct ShmBuffers::Buffer {
  Buffer() = default;
  ~Buffer() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (memory != nullptr) munmap(memory, size);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  static void Release(void* data, wl_buffer*) {
    auto* self = static_cast<Buffer*>(data);
    self->busy = false;
    if (self->released != nullptr && *self->released) (*self->released)();
  }
  static constexpr wl_buffer_listener kListener = {.release = Release};

  wl_buffer* buffer = nullptr;
  void* memory = nullptr;
  std::size_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool busy = false;
  const std::function<void()>* released = nullptr;
  QImage image;
};

namespace {

std::unique_ptr<ShmBuffers::Buffer> MakeBuffer(wl_shm* shm, std::int32_t width, std::int32_t height) {
  const std::int32_t stride = width * 4;
  const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const int fd = memfd_create("zentaline-caption", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto buffer = std::make_unique<ShmBuffers::Buffer>();
  buffer->memory = memory;
  buffer->size = size;
  buffer->width = width;
  buffer->height = height;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
  buffer->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(buffer->buffer, &ShmBuffers::Buffer::kListener, buffer.get());
  // WL_SHM_FORMAT_ARGB8888 is premultiplied, 32 bits a pixel in the machine's byte order,
  // as Format_ARGB32_Premultiplied is.
  buffer->image = QImage(static_cast<uchar*>(memory), width, height, stride,
                         QImage::Format_ARGB32_Premultiplied);
  return buffer;
}

}  // namespace

ShmBuffers::ShmBuffers(wl_shm* shm, std::function<void()> released)
    : m_shm(shm), m_released(std::move(released)) {}

ShmBuffers::~ShmBuffers() = default;

ShmBuffers::Buffer* ShmBuffers::Next(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  for (std::unique_ptr<Buffer>& buffer : m_buffers) {
    if (buffer != nullptr && buffer->busy) continue;
    if (buffer == nullptr || buffer->width != width || buffer->height != height)
      buffer = MakeBuffer(m_shm, width, height);
    if (buffer == nullptr) return nullptr;
    buffer->released = &m_released;
    return buffer.get();
  }
  return nullptr;
}

QImage& ShmBuffers::Image(Buffer& buffer) { return buffer.image; }

wl_buffer* ShmBuffers::WlBuffer(Buffer& buffer) { return buffer.buffer; }

void ShmBuffers::MarkBusy(Buffer& buffer) { buffer.busy = true; }

}  // namespace zentaline
