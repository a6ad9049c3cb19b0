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

}  // namespace ui
