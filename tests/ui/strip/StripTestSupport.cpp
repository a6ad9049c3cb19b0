/*
 * Builds the strips, bars and faces that tests work on, records what those widgets signal, and
 * plays mouse drags on them. The make functions attach the recorder before they fill the widget,
 * so a report sent during filling is recorded too. Each recorder appends to its calls list first
 * and only then reacts, through onClicked or followTaps. Faces keep one shared object from
 * makeFace through the strip to order(), so a test can compare positions by object identity.
 */
#include "StripTestSupport.h"

#include <QTest>

#include "widgets/WindowMetrics.h"

namespace striptest {

// The strip is the context object, so the connections end with it. The lambdas hold this
// recorder's address, so it must stay in place for as long as the strip can signal.
void RecordingStripDelegate::listenTo(FaceStrip* strip) {
  // Both kinds of tap come through here; onClicked gets the local call, so it may clear or change
  // calls without harming its argument.
  auto clicked = [this](qint64 tag, const std::shared_ptr<void>& obj) {
    StripCall call{StripCall::Clicked};
    call.ptr = tag;
    call.index = tag;
    call.obj = obj;
    calls.append(call);
    if (onClicked) onClicked(call);
  };
  QObject::connect(strip, &FaceStrip::faceTapped, strip,
                   [clicked](const std::shared_ptr<void>& face, qint64 tag) { clicked(tag, face); });
  QObject::connect(strip, &FaceStrip::addTapped, strip,
                   [clicked] { clicked(FaceStripItem::kAddButtonTag, nullptr); });
  QObject::connect(strip, &FaceStrip::selectionCleared, strip,
                   [this] { calls.append(StripCall{StripCall::Clear}); });
  QObject::connect(strip, &FaceStrip::faceMoved, strip, [this](int from, int to) {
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

// The tap is recorded before the mark moves, and the mark is set while the bar is still emitting
// entryTapped.
void RecordingBar::listenTo(ToolBar* bar) {
  QObject::connect(bar, &ToolBar::entryTapped, bar, [this, bar](qint64 ptr, int index) {
    calls.append(BarCall{ptr, index});
    if (followTaps) bar->setMarkedEntry(index);
  });
}

// The caller owns the window and has to show it. WindowMetrics is handed a bare pointer, so set it
// to null before the window is destroyed.
std::unique_ptr<QWidget> makeWindow(int width, int height) {
  auto window = std::make_unique<QWidget>();
  window->resize(width, height);
  WindowMetrics::setWindow(window.get());
  return window;
}

// The width is read once here, so give the window its size first.
FaceStrip* makeEditorStrip(QWidget* window, int y, RecordingStripDelegate* delegate, bool small) {
  int height = small ? 60 : 100;
  FaceStrip* strip = FaceStrip::createTabBar(QRectF(0, y, window->width(), height), 0, window);
  strip->setMargin(QRectF(10, 25, 10, 2), small ? QSizeF(15, 15) : QSizeF(55, 55), 2);
  strip->setBackgroundColor(Qt::black);
  if (delegate != nullptr) delegate->listenTo(strip);
  strip->initItem();
  return strip;
}

// Without a valid colour, number picks from six palette entries and must not be negative: 7 % 6 =
// 1 gives the second colour.
FakeFace makeFace(int number, const QColor& colour) {
  static const QColor palette[] = {QColor(231, 76, 60),  QColor(46, 204, 113), QColor(241, 196, 15),
                                   QColor(155, 89, 182), QColor(26, 188, 156), QColor(230, 126, 34)};
  QPixmap picture(55, 55);
  picture.fill(colour.isValid() ? colour : palette[number % 6]);
  FakeFace face;
  face.obj = std::make_shared<int>(number);
  face.info = FaceStripItem::createWith(picture, face.obj);
  return face;
}

std::vector<FakeFace> addFaces(FaceStrip* strip, int count) {
  std::vector<FakeFace> faces;
  for (int i = 0; i < count; ++i) {
    faces.push_back(makeFace(i));
    strip->addItem(faces.back().info);
  }
  return faces;
}

// Tags differ from positions on purpose of lookup: Delete is entry 6 with tag 2, while entry 2,
// Capture, has tag 3.
std::vector<ToolBarItem> editorTools() {
  return {
      ToolBarItem::make("Crop", "crop.png", 0),       ToolBarItem::make("Slow", "slow.png", 1),
      ToolBarItem::make("Capture", "capture.png", 3), ToolBarItem::make("Music", "music.png", 4),
      ToolBarItem::make("Edit", "edit.png", 5),       ToolBarItem::make("Flip", "flip.png", 7),
      ToolBarItem::make("Delete", "delete.png", 2),   ToolBarItem::make("Setting", "settings.png", 6),
  };
}

ToolBar* makeEditorToolBar(QWidget* window, int y, RecordingBar* recorder) {
  ToolBar* bar = ToolBar::createTabBar(QRectF(0, y, window->width(), 60), 0, window);
  bar->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  bar->setTxtColor(Qt::white);
  bar->setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2));
  bar->setNocheck(1);
  if (recorder) recorder->listenTo(bar);
  std::vector<ToolBarItem> tools = editorTools();
  bar->setEntries(tools);
  return bar;
}

QPoint pictureCentre(const FaceStripButton* item) { return item->imagerc().center().toPoint(); }

void dragItemTo(FaceStrip* strip, FaceStripButton* item, QPointF target, bool release) {
  // Steps are taken in screen coordinates: the strip may scroll (and the item
  // move with it) while the mouse travels.
  QPoint start = item->mapToGlobal(pictureCentre(item));
  QPoint end = strip->mapToGlobal(target.toPoint());
  QTest::mousePress(item, Qt::LeftButton, {}, item->mapFromGlobal(start));
  const int steps = 6;
  // Multiplying before dividing makes the last step land exactly on end. Each point is mapped
  // again because the item may have moved since the step before.
  for (int i = 1; i <= steps; ++i) QTest::mouseMove(item, item->mapFromGlobal(start + (end - start) * i / steps));
  // Without the release the button stays down, so the caller can look at the drag midway and must
  // finish it.
  if (release) QTest::mouseRelease(item, Qt::LeftButton, {}, item->mapFromGlobal(end));
}

QPointF slotPoint(const FaceStrip* strip, int slot) {
  // Content x less the scroll offset gives strip x: with W 40, slot 2 and offset 30 that is 80 +
  // 20 - 30 = 70.
  return QPointF(strip->W() * slot + strip->W() / 2 - strip->contentOffset(), strip->height() / 2.0);
}

std::vector<std::shared_ptr<void>> order(const FaceStrip* strip) {
  std::vector<std::shared_ptr<void>> out;
  for (FaceStripButton* item : strip->items()) out.push_back(item->info()->obj);
  return out;
}

}  // namespace striptest
