#pragma once

#include "window_connection_x11.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace zentaline::platform {

// The rendered image on the server only, cut into pixmaps of at most 32,767 pixels a side
// (the protocol's limit for one pixmap), and the copies from them onto the window.
//
// The tiles have the window's depth. Pixels of the transparency key are uploaded with alpha
// 0 whenever transparency is on, in every mode, so that a compositor starting or ending
// never needs a new upload.
class ImageTilesX11 {
 public:
  // Creates the graphics context of the copies on `x`'s window.
  explicit ImageTilesX11(const WindowConnectionX11& x);
  ~ImageTilesX11();

  ImageTilesX11(const ImageTilesX11&) = delete;
  ImageTilesX11& operator=(const ImageTilesX11&) = delete;

  // Replaces the tiles by `pixels` (RGB32 or ARGB32 formats; a null or empty image leaves
  // none). `transparentKey` (0x00RRGGBB), given while transparency is on: its pixels get
  // alpha 0; every other pixel has alpha 255.
  void Upload(const QImage& pixels, std::optional<std::uint32_t> transparentKey);
  void Clear();
  bool Empty() const { return m_tiles.empty(); }

  // Copies what the image at (x, y) shows inside `area` of a window of `windowSize` onto
  // `target` (the window). Clipped here rather than by the server: positions may lie
  // outside 16-bit coordinates. Does not flush.
  void Copy(xcb_drawable_t target, int x, int y, const QRect& area, QSize windowSize) const;

 private:
  struct Tile {
    xcb_pixmap_t pixmap;
    int x, y, width, height;  // in image coordinates
  };
  void UploadTile(const QImage& image, const Tile& tile, std::optional<std::uint32_t> key);
  void PutImageRows(xcb_drawable_t target, int top, int width, int height, int stride,
                    const std::uint8_t* data);

  WindowConnectionX11 m_x;
  xcb_gcontext_t m_gc = 0;
  std::vector<Tile> m_tiles;
};

}  // namespace zentaline::platform
