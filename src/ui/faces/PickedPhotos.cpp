#include "faces/PickedPhotos.h"

#include <QFileInfo>
#include <QImage>

#include <opencv2/core.hpp>

#include "face/PickedPhoto.h"
#include "widgets/Texts.h"

namespace facesui {

fyrnel::Image preparePickedImage(const fyrnel::Image& picture) { return fyrnel::preparePickedPhoto(picture); }

fyrnel::Image readPickedPhoto(const QString& file) {
  QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return {};
  return preparePickedImage(fyrnel::Image::fromFile(info.absoluteFilePath().toStdString()));
}

fyrnel::Image imageFromCapture(const QImage& still) {
  if (still.isNull()) return {};
  QImage rgb = still.convertToFormat(QImage::Format_BGR888);
  cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
               static_cast<std::size_t>(rgb.bytesPerLine()));
  return preparePickedImage(fyrnel::Image::fromPixels(view.clone()));
}

QStringList localFiles(const QList<QUrl>& urls) {
  QStringList files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isDir()) continue;
    files << path;
  }
  return files;
}

QString pictureNameFilter() {
  QStringList patterns;
  for (const char* ext : {"jpg", "jpeg", "jpe", "png", "heic", "heif", "hif", "avif", "webp", "tif", "tiff"}) {
    patterns << QString("*.") + ext << QString("*.") + QString(ext).toUpper();
  }
  return ui::L("Pictures") + " (" + patterns.join(' ') + ")";
}

}  // namespace facesui
