#pragma once
// Drag and drop of faces inside the strip with the mouse. Registered items
// are drag sources: a press on an item's picture that moves further than the
// drag distance lifts a copy of the picture that follows the mouse; the
// strip is the drop target. Releasing over the strip drops, releasing
// elsewhere or pressing Escape cancels.
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <QLabel>
class QWidget;
class FaceStrip;
class FaceStripButton;

class StripDragController : public QObject {
  Q_OBJECT
 public:
  explicit StripDragController(FaceStrip* strip);
  ~StripDragController() override;

  void registerSource(FaceStripButton* item);
  void unregisterSource(FaceStripButton* item);
  bool isRegistered(const FaceStripButton* item) const;

  bool isDragging() const { return dragging_; }
  // The lifted picture following the mouse (none outside a drag).
  QLabel* dragView() const { return dragView_.data(); }

  // Ends a running drag as cancelled.
  void cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void begin(FaceStripButton* item, const QPointF& globalPos);
  void move(const QPointF& globalPos);
  void finish(const QPointF& globalPos);
  void fadeOutDragView();

  FaceStrip* strip_;
  QList<FaceStripButton*> sources_;
  QPointer<FaceStripButton> pressed_;
  QPointF pressGlobal_;
  bool dragging_ = false;
  QPointer<QLabel> dragView_;
  QPointF grabOffset_;  // mouse position inside the lifted picture
};
