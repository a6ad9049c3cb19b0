#pragma once
// "Detecting face": the photo being worked on, with a scan line moving down
// and up over it while faces are detected. While the landmark model is still
// loading (detection waits for it) the title says "Loading the face model…"
// and the line stands still. Shown as the root of a modal
// stack (so it has no back button) and closed by whoever showed it.
#include <QLabel>
#include <QTimer>

#include "platform/Image.h"
#include "widgets/Screen.h"

class DetectionProgressScreen : public Screen {
  Q_OBJECT
 public:
  explicit DetectionProgressScreen(const fyrnel::Image& image, QWidget* parent = nullptr);

  const fyrnel::Image& image() const { return image_; }
  QLabel* line() const { return line_; }
  QTimer* timer() const { return timer_; }
  int num() const { return num_; }
  int maxnum() const { return maxnum_; }
  int upOrdown() const { return upOrdown_; }

  // One step of the scan line (every 0.02 s while the timer runs).
  void animateProgress();
  // Stops the scan line.
  void finish();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeLine();

  fyrnel::Image image_;
  QPixmap picture_;
  QLabel* line_;
  QTimer* timer_;
  int num_ = 0;
  int maxnum_ = 0;
  int upOrdown_ = 0;  // 0 moving down, 1 moving up
};
