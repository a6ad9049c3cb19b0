#include "StripTestSupport.h"

#include <QTest>

#include "widgets/Vel1Device.h"

namespace striptest {

void RecordingStripDelegate::listenTo(TabAddBar* strip) {
  auto clicked = [this](qint64 tag, const std::shared_ptr<void>& obj) {
    StripCall call{StripCall::Clicked};
    call.ptr = tag;
    call.index = tag;
    call.obj = obj;
    calls.append(call);
    if (onClicked) onClicked(call);
  };
  QObject::connect(strip, &TabAddBar::faceTapped, strip,
                   [clicked](const std::shared_ptr<void>& face, qint64 tag) { clicked(tag, face); });
  QObject::connect(strip, &TabAddBar::addTapped, strip,
                   [clicked] { clicked(TabAddItemInfo::kAddButtonTag, nullptr); });
  QObject::connect(strip, &TabAddBar::selectionCleared, strip,
                   [this] { calls.append(StripCall{StripCall::Clear}); });
  QObject::connect(strip, &TabAddBar::faceMoved, strip, [this](int from, int to) {
    StripCall call{StripCall::Move};
    call.from = from;
    call.to = to;
    calls.append(call);
  });
}

QList<StripCall> RecordingStripDelegate::ofKind(StripCall::Kind kind) const {
  QList<StripCall> out;
  for (const StripCall& c : calls)
    if (c.kind == kind) out.append(c);
  return out;
}

void RecordingBar::listenTo(SLDTabBar* bar) {
  QObject::connect(bar, &SLDTabBar::entryTapped, bar, [this, bar](qint64 ptr, int index) {
    calls.append(BarCall{ptr, index});
    if (followTaps) bar->setMarkedEntry(index);
  });
}

std::unique_ptr<QWidget> makeWindow(int width, int height) {
  auto window = std::make_unique<QWidget>();
  window->resize(width, height);
  Vel1Device::setWindow(window.get());
  return window;
}

TabAddBar* makeEditorStrip(QWidget* window, int y, RecordingStripDelegate* delegate, bool small) {
  int height = small ? 60 : 100;
  TabAddBar* strip = TabAddBar::createTabBar(QRectF(0, y, window->width(), height), 0, window);
  strip->setMargin(QRectF(10, 25, 10, 2), small ? QSizeF(15, 15) : QSizeF(55, 55), 2);
  strip->setBackgroundColor(Qt::black);
  if (delegate != nullptr) delegate->listenTo(strip);
  strip->initItem();
  return strip;
}

FakeFace makeFace(int number, const QColor& colour) {
  static const QColor palette[] = {QColor(231, 76, 60),  QColor(46, 204, 113), QColor(241, 196, 15),
                                   QColor(155, 89, 182), QColor(26, 188, 156), QColor(230, 126, 34)};
  QPixmap picture(55, 55);
  picture.fill(colour.isValid() ? colour : palette[number % 6]);
  FakeFace face;
  face.obj = std::make_shared<int>(number);
  face.info = TabAddItemInfo::createWith(picture, face.obj);
  return face;
}

std::vector<FakeFace> addFaces(TabAddBar* strip, int count) {
  std::vector<FakeFace> faces;
  for (int i = 0; i < count; ++i) {
    faces.push_back(makeFace(i));
    strip->addItem(faces.back().info);
  }
  return faces;
}

std::vector<SLDItemInfo> editorTools() {
  return {
      SLDItemInfo::make("Crop", "crop.png", 0),       SLDItemInfo::make("Slow", "slow.png", 1),
      SLDItemInfo::make("Capture", "capture.png", 3), SLDItemInfo::make("Music", "music.png", 4),
      SLDItemInfo::make("Edit", "edit.png", 5),       SLDItemInfo::make("Flip", "flip.png", 7),
      SLDItemInfo::make("Delete", "delete.png", 2),   SLDItemInfo::make("Setting", "settings.png", 6),
  };
}

SLDTabBar* makeEditorToolBar(QWidget* window, int y, RecordingBar* recorder) {
  SLDTabBar* bar = SLDTabBar::createTabBar(QRectF(0, y, window->width(), 60), 0, window);
  bar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  bar->setTxtColor(Qt::white);
  bar->setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2));
  bar->setNocheck(1);
  if (recorder) recorder->listenTo(bar);
  std::vector<SLDItemInfo> tools = editorTools();
  bar->setItems2(tools);
  return bar;
}

QPoint pictureCentre(const TabAddButtonItem* item) { return item->imagerc().center().toPoint(); }

void dragItemTo(TabAddBar* strip, TabAddButtonItem* item, QPointF target, bool release) {
  // Steps are taken in screen coordinates: the strip may scroll (and the item
  // move with it) while the mouse travels.
  QPoint start = item->mapToGlobal(pictureCentre(item));
  QPoint end = strip->mapToGlobal(target.toPoint());
  QTest::mousePress(item, Qt::LeftButton, {}, item->mapFromGlobal(start));
  const int steps = 6;
  for (int i = 1; i <= steps; ++i) QTest::mouseMove(item, item->mapFromGlobal(start + (end - start) * i / steps));
  if (release) QTest::mouseRelease(item, Qt::LeftButton, {}, item->mapFromGlobal(end));
}

QPointF slotPoint(const TabAddBar* strip, int slot) {
  return QPointF(strip->W() * slot + strip->W() / 2 - strip->contentOffset(), strip->height() / 2.0);
}

std::vector<std::shared_ptr<void>> order(const TabAddBar* strip) {
  std::vector<std::shared_ptr<void>> out;
  for (TabAddButtonItem* item : strip->items()) out.push_back(item->info()->obj);
  return out;
}

}  // namespace striptest
