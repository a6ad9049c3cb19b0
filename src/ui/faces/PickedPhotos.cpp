/*
 * Turns picked files, dropped URLs and camera stills into the pictures that faces are made from.
 * Files and stills both go through preparePickedImage, so they come out in the same form. When a
 * file gives no picture, pictureProblem looks at it afresh to find the reason. The functions keep
 * no state between calls.
 */
#include "faces/PickedPhotos.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <opencv2/core.hpp>

#include "face/PickedPhoto.h"
#include "platform/ImageHeader.h"
#include "widgets/Texts.h"

namespace facesui {

fyrnel::Image preparePickedImage(const fyrnel::Image& picture) { return fyrnel::preparePickedPhoto(picture); }

fyrnel::Image readPickedPhoto(const QString& file, QString* problem, const std::shared_ptr<fyrnel::ImageCache>& cache,
                              fyrnel::PhotoOrigin* origin) {
  QFileInfo info(file);
  fyrnel::Image picture;
  if (info.isFile() && info.isReadable()) {
    const std::string path = info.absoluteFilePath().toStdString();
    const fyrnel::Image upright = fyrnel::Image::fromFile(path, cache);
    picture = preparePickedImage(upright);
    // The origin is taken from the picture as opened, because preparing may shrink it; on failure
    // the caller's value stays untouched.
    if (picture && origin != nullptr) *origin = fyrnel::photoOriginOf(path, upright);
  }
  if (!picture && problem != nullptr) *problem = pictureProblem(file);
  return picture;
}

QString pictureProblem(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists()) return ui::L("the file does not exist");
  if (info.isDir()) return ui::L("it is a folder");
  if (!info.isFile()) return ui::L("it is not a regular file");
  QFile in(file);
  if (!info.isReadable() || !in.open(QIODevice::ReadOnly)) return ui::L("you may not read it");
  // Eight bytes cover the longer of the two signatures, PNG's; JPEG's needs three.
  const QByteArray head = in.read(8);
  if (head.isEmpty()) return ui::L("the file is empty");
  const bool jpeg = head.startsWith("\xFF\xD8\xFF");
  const bool png = head.startsWith("\x89PNG\r\n\x1A\n");
  if (jpeg || png) return ui::L("the picture is damaged or too large to open");
  return ui::L("it is not a picture Fyrnel can open");
}

fyrnel::Image imageFromCapture(const QImage& still) {
  if (still.isNull()) return {};
  QImage rgb = still.convertToFormat(QImage::Format_BGR888);
  // QImage pads its rows to four bytes, so the stride is passed along: 5 pixels take 15 bytes but
  // 16 per line. The Mat only borrows rgb's memory, hence the clone.
  cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
               static_cast<std::size_t>(rgb.bytesPerLine()));
  return preparePickedImage(fyrnel::Image::fromPixels(view.clone()));
}

QStringList localFiles(const QList<QUrl>& urls) {
  QStringList files;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    // A path that does not exist passes, so reading it can still report why it failed.
    if (QFileInfo(path).isDir()) continue;
    files << path;
  }
  return files;
}

QString pictureNameFilter() {
  QStringList patterns;
  for (const char* ext : fyrnel::pictureExtensions()) {
    patterns << QString("*") + ext << QString("*") + QString(ext).toUpper();
  }
  return ui::L("Pictures") + " (" + patterns.join(' ') + ")";
}

}  // namespace facesui
