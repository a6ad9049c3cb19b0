#pragma once
// Pictures as the editor takes them in: upright, at most 2048 pixels on the
// longer side, re-encoded once as JPEG of quality 0.8.
#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

#include "platform/Image.h"

class QImage;

namespace facesui {

// The prepared picture, or none (see face/PickedPhoto.h).
fyrnel::Image preparePickedImage(const fyrnel::Image& picture);
// The picture in the file, prepared; none when the file cannot be read as a
// picture of a kind Image takes (missing, unreadable, damaged, too large, not a picture).
fyrnel::Image readPickedPhoto(const QString& file);
// A camera still (any QImage format), prepared; none for a null image.
fyrnel::Image imageFromCapture(const QImage& still);

// The local files among dropped URLs (folders and remote URLs left out).
QStringList localFiles(const QList<QUrl>& urls);
// File-name filter of the photo picker.
QString pictureNameFilter();

}  // namespace facesui
