#pragma once
// Shared pieces of the face strip and tool bar tests: recorders of what they report,
// bars set up the way the editor sets them up, and mouse helpers.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "strip/ToolBar.h"
#include "strip/FaceStrip.h"

namespace striptest {

struct StripCall {
  enum Kind { Clicked, Clear, Move } kind;
  qint64 ptr = 0;
  qint64 index = 0;
  std::shared_ptr<void> obj;
  int from = -1, to = -1;
};

// Records what the face strip reports (a tap on the add button as a click
// with ptr and index 4096, a face's with its tag).
class RecordingStripDelegate {
 public:
  void listenTo(FaceStrip* strip);

  QList<StripCall> calls;
  QList<StripCall> ofKind(StripCall::Kind kind) const;
  // Runs after a tap was recorded (the editor reacting to it).
  std::function<void(const StripCall&)> onClicked;
};

struct BarCall {
  qint64 ptr;
  int index;
};

// Records what a tool bar reports; with followTaps, a tapped entry becomes
// the marked one (as the music list marks its tab).
class RecordingBar {
 public:
  void listenTo(ToolBar* bar);

  QList<BarCall> calls;
  bool followTaps = false;
};

// A window of the given size standing for the phone screen (WindowMetrics).
std::unique_ptr<QWidget> makeWindow(int width, int height);

// The face strip as the editor makes it: full width, 100 high (60 for a
// small phone), margins (10, 25, 10, 2), 55 x 55 pictures (15 x 15), look 2,
// black.
FaceStrip* makeEditorStrip(QWidget* window, int y, RecordingStripDelegate* delegate, bool small = false);

// A face object and a plain picture of one colour for it.
struct FakeFace {
  std::shared_ptr<int> obj;
  std::shared_ptr<FaceStripItem> info;
};
FakeFace makeFace(int number, const QColor& colour = QColor());
std::vector<FakeFace> addFaces(FaceStrip* strip, int count);

// The eight tools of the editor's tool bar.
std::vector<ToolBarItem> editorTools();
// The tool bar as the editor makes it: full width, 60 high, margins
// (10, 10, 5, 9), 25 x 25 pictures, look 7, white text, nocheck 1.
ToolBar* makeEditorToolBar(QWidget* window, int y, RecordingBar* recorder);

// Centre of face i's picture, in the item's coordinates.
QPoint pictureCentre(const FaceStripButton* item);
// Presses on the item's picture and moves the mouse in steps to `target`
// (strip coordinates); releases there when asked.
void dragItemTo(FaceStrip* strip, FaceStripButton* item, QPointF target, bool release);
// Strip coordinates of the middle of slot `slot` (content x = W * slot + W / 2).
QPointF slotPoint(const FaceStrip* strip, int slot);

// Objects of the strip's items in order.
std::vector<std::shared_ptr<void>> order(const FaceStrip* strip);

}  // namespace striptest
