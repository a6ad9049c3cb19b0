#pragma once
// The morph on screen: a widget around the morph player (MorphPlayer).
//
// The player draws each frame into a target of the widget's pixel size and
// hands that target over here (PresentHook). The
// widget reads it back once per painted frame into a picture it keeps (no
// allocation per frame) and paints it. The 1/30 s tick runs on this thread's
// event loop. A click (a press and release on the spot) is a tap.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

#include "render/PresentHook.h"
#include "render/MorphPlayer.h"

class QtFrameTicker;

class MorphPlayerView : public QWidget, public fyrnel::PresentHook {
  Q_OBJECT
 public:
  // `frame` in the parent's coordinates; the player's view size is the
  // frame's size times the device scale. The player follows the settings.
  MorphPlayerView(const QRect& frame, int scale, const fyrnel::MorphSettings& settings, QWidget* parent = nullptr);
  ~MorphPlayerView() override;

  fyrnel::MorphPlayer& player() { return *player_; }
  const fyrnel::MorphPlayer& player() const { return *player_; }

  // New frame: moves the widget and rebuilds the player's targets for the
  // new size and the current screen mode (the loaded pair is forgotten).
  void reframe(const QRect& frame);

  // What reached the screen, for the playback benchmark and the tests.
  struct PresentStats {
    qint64 presents = 0;  // frames handed over by the player
    qint64 painted = 0;   // distinct frame numbers painted while playing
    qint64 skipped = 0;   // frame numbers passed over between two painted ones
    qint64 readbacks = 0;
  };
  const PresentStats& stats() const { return stats_; }
  void resetStats();
  // The picture last read back (view pixel size, top row first).
  const QImage& frameImage() const { return frame_; }

  // PresentHook: called with the GL lock held.
  void present(const fyrnel::FrameBufferObject& view) override;

  // How far (logical pixels) a click may move and still be a tap.
  static constexpr int kTapSlop = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void readBack();

  std::unique_ptr<fyrnel::MorphPlayer> player_;
  QtFrameTicker* ticker_ = nullptr;  // owned by the player
  const fyrnel::FrameBufferObject* pending_ = nullptr;  // target holding an unread frame
  int pendingFrame_ = -1;
  int shownFrame_ = -1;
  bool pendingWhilePlaying_ = false;
  QImage frame_;
  bool bgraRead_ = false;
  int scale_ = 1;
  PresentStats stats_;

  bool pressed_ = false;
  QPoint pressPos_;
};
