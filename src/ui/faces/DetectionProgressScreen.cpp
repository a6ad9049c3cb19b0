/*
 * Shows the photo fitted to the screen and sweeps a line over it, driven by a timer. Each tick
 * moves a counter one step up or down, and placeLine() turns it into a position. The sweep
 * measures no real progress; it runs until finish() stops the timer, and closing the screen is
 * left to the caller.
 */
#include "faces/DetectionProgressScreen.h"

#include <QPainter>

#include "detect/LandmarkModel.h"
#include "strip/FacePixmap.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

DetectionProgressScreen::DetectionProgressScreen(const fyrnel::Image& image, QWidget* parent)
    : Screen(parent), image_(image), line_(new QLabel(this)), timer_(new QTimer(this)) {
  setObjectName("DetectionProgressScreen");
  // Detection waits for the landmark model, which loads in the background
  // after the start: a quick user is told why nothing moves yet.
  setTitle(fyrnel::landmarkModelSettled() ? ui::L("Detecting face") : ui::L("Loading the face model…"));
  setStyleSheet("#DetectionProgressScreen { background: black; }");
  picture_ = ui::pixmapFromImage(image_);

  const QRect screen = WindowMetrics::screenRect();
  const int available =
      screen.height() - layout::statusBarHeight() - layout::navBarHeight() - layout::bottomInset();
  // Half the free height, because placeLine() moves two pixels per step: with 700 free, num_ runs
  // to 350 and the line from y = 10 to 710, about 7 s each way at 20 ms a step.
  maxnum_ = static_cast<int>(available * 0.5);
  line_->setObjectName("scanLine");
  line_->setScaledContents(true);
  line_->setPixmap(ui::uiImage("line.png", screen.width() - 10, 5));
  placeLine();

  timer_->setInterval(20);
  connect(timer_, &QTimer::timeout, this, &DetectionProgressScreen::animateProgress);
  timer_->start();
}

void DetectionProgressScreen::animateProgress() {
  if (!fyrnel::landmarkModelSettled()) return;
  // Compared first, so that the title is set once after loading and not on every tick.
  if (title() != ui::L("Detecting face")) setTitle(ui::L("Detecting face"));
  if (upOrdown_ == 0) {
    ++num_;
    if (num_ >= maxnum_) upOrdown_ = 1;
  } else {
    --num_;
    if (num_ <= 0) upOrdown_ = 0;
  }
  placeLine();
}

void DetectionProgressScreen::finish() { timer_->stop(); }

void DetectionProgressScreen::placeLine() {
  const int w = WindowMetrics::screenRect().width();
  line_->setGeometry(5, 10 + 2 * num_, w - 10, 5);
}

void DetectionProgressScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  placeLine();
}

void DetectionProgressScreen::paintEvent(QPaintEvent* event) {
  Screen::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // A 4000 x 3000 photo on a 400 x 800 screen becomes 400 x 300, drawn from y = 250.
  QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  p.drawPixmap(target, picture_);
}
