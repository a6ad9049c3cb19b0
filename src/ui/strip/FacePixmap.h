#pragma once
// Core pictures (fyrnel::Image, upright BGR pixels) as Qt pixmaps.
#include <QImage>
#include <QPixmap>

namespace fyrnel {
class Image;
}

namespace ui {

// A null image / pixmap for none.
QImage qimageFromImage(const fyrnel::Image& image);
QPixmap pixmapFromImage(const fyrnel::Image& image);

// The longer side of the pictures in the strip of faces, in pixels: room for
// the cell on a screen of twice the usual density, and a hundred faces stay
// a few megabytes.
inline constexpr int kStripIconPixels = 256;
// The picture reduced to at most `longSide` pixels on its longer side (a
// smaller one as it is), as a pixmap; null for none.
QPixmap iconFromImage(const fyrnel::Image& image, int longSide = kStripIconPixels);

}  // namespace ui
