#pragma once
// What the face strip shows for one face: picture, title and the face the
// item stands for. The strip treats the face as an opaque object.
#include <QPixmap>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace fyrnel {
class FaceItem;
class Image;
}  // namespace fyrnel

class FaceStripItem {
 public:
  // Reserved tags: the add button and the blank cells.
  static constexpr qint64 kAddButtonTag = 4096;
  static constexpr qint64 kBlankTag = 1048576;

  QString title;               // text under the picture; empty for faces
  QPixmap icon;                // the thumbnail
  std::shared_ptr<void> obj;   // the face record the item stands for
  qint64 tag = 0;              // identity of the item

  // An info with an empty title, the picture and the object. Its tag comes
  // from a process-wide counter that starts at 10 and skips the reserved tags.
  static std::shared_ptr<FaceStripItem> createWith(const QPixmap& image, std::shared_ptr<void> obj);
  static std::shared_ptr<FaceStripItem> createWith(const fyrnel::Image& image, std::shared_ptr<void> obj);
  // The face's crop picture, the face as the object.
  static std::shared_ptr<FaceStripItem> createWith(const std::shared_ptr<fyrnel::FaceItem>& face);

  // The object as the type it was attached as.
  template <class T>
  std::shared_ptr<T> objAs() const {
    return std::static_pointer_cast<T>(obj);
  }

  // The tag the next info will take (the counter is only read).
  static qint64 peekNextTag();
};
