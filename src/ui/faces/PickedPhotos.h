#pragma once
// Pictures as the editor takes them in: upright, at most 2048 pixels on the
// longer side, re-encoded once as JPEG of quality 0.8.
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

#include "face/FaceItem.h"
#include "platform/Image.h"

class QImage;

namespace facesui {

// The prepared picture, or none (see face/PickedPhoto.h).
fyrnel::Image preparePickedImage(const fyrnel::Image& picture);
// The picture in the file, prepared; none when the file cannot be read as a
// picture of a kind Image takes (missing, unreadable, damaged, too large, not a picture).
// `problem`, when given, then receives why, in words for the user.
// With a cache, the picture and those made from it decode through it.
// `origin`, when given, receives what a face made from it keeps of the photo
// (fyrnel::photoOriginOf) when the picture could be read.
fyrnel::Image readPickedPhoto(const QString& file, QString* problem = nullptr,
                              const std::shared_ptr<fyrnel::ImageCache>& cache = nullptr,
                              fyrnel::PhotoOrigin* origin = nullptr);
// Why a file that did not open as a picture did not: "the file does not
// exist", "it is a folder", ... (checked in that order; a file that looks like
// a JPEG or PNG but did not decode is damaged or too large).
QString pictureProblem(const QString& file);
// A camera still (any QImage format), prepared; none for a null image.
fyrnel::Image imageFromCapture(const QImage& still);

// The local files among dropped URLs (folders and remote URLs left out).
QStringList localFiles(const QList<QUrl>& urls);
// File-name filter of the photo picker.
QString pictureNameFilter();

}  // namespace facesui
