#include "strip/FaceStripItem.h"

#include "face/FaceItem.h"
#include "strip/FacePixmap.h"

namespace {

// Item identities: from 10 upwards, never one of the reserved tags, so a
// face can never be mistaken for the add button or a blank cell.
qint64& tagCounter() {
  static qint64 next = 10;
  return next;
}

bool reserved(qint64 tag) { return tag == FaceStripItem::kAddButtonTag || tag == FaceStripItem::kBlankTag; }

qint64 takeTag() {
  qint64& next = tagCounter();
  while (reserved(next)) ++next;
  return next++;
}

}  // namespace

qint64 FaceStripItem::peekNextTag() {
  qint64 next = tagCounter();
  while (reserved(next)) ++next;
  return next;
}

std::shared_ptr<FaceStripItem> FaceStripItem::createWith(const QPixmap& image, std::shared_ptr<void> obj) {
  auto info = std::make_shared<FaceStripItem>();
  info->icon = image;
  info->obj = std::move(obj);
  info->tag = takeTag();
  return info;
}

std::shared_ptr<FaceStripItem> FaceStripItem::createWith(const fyrnel::Image& image, std::shared_ptr<void> obj) {
  return createWith(ui::pixmapFromImage(image), std::move(obj));
}

std::shared_ptr<FaceStripItem> FaceStripItem::createWith(const std::shared_ptr<fyrnel::FaceItem>& face) {
  if (!face) return createWith(QPixmap(), nullptr);
  return createWith(ui::iconFromImage(face->cropImage), face);
}
