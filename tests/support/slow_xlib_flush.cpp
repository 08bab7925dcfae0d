// slow_xlib_flush.so: preloaded into a Qt program (LD_PRELOAD), it holds each of Xlib's
// XFlush calls for 20 ms before the flush. Qt's event loop flushes through Xlib at the end
// of each pass, so an X server that goes away meanwhile is noticed there by Xlib rather
// than by Qt's event reader: the rarer of the two ways the programs learn of it, every time.
#include <dlfcn.h>
#include <unistd.h>

extern "C" int XFlush(void* display) {
  using Flush = int (*)(void*);
  static const Flush next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "XFlush"));
  usleep(20000);
  return next(display);
}
