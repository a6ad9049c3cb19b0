#include "strip/FacePixmap.h"

#include "platform/Image.h"

namespace ui {

QImage qimageFromImage(const fyrnel::Image& image) {
  if (image.isNull()) return {};
  cv::Mat bgr = image.pixels();
  if (bgr.empty() || bgr.type() != CV_8UC3) return {};
  QImage view(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888);
  return view.convertToFormat(QImage::Format_RGB32);  // a deep copy the pixels outlive
}

QPixmap pixmapFromImage(const fyrnel::Image& image) { return QPixmap::fromImage(qimageFromImage(image)); }

}  // namespace ui
