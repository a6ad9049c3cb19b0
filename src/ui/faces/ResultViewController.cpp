/*
 * Shows a picture with a line sweeping down and up over it while a face is being detected. A timer
 * drives animation1, which moves the step counter num_ between 0 and maxnum_, and placeLine turns
 * that into a position. The sweep waits until the landmark model has settled, and finish stops it.
 */
#include "faces/ResultViewController.h"

#include <QPainter>

#include "detect/LandmarkModel.h"
#include "strip/FacePixmap.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/Vel1Device.h"

ResultViewController::ResultViewController(const fyrnel::Image& image, QWidget* parent)
    : Screen(parent), image_(image), line_(new QLabel(this)), timer_(new QTimer(this)) {
  setObjectName("ResultViewController");
  // Detection waits for the landmark model, which loads in the background
  // after the start: a quick user is told why nothing moves yet.
  setTitle(fyrnel::landmarkModelSettled() ? ui::L("Detecting face") : ui::L("Loading the face model…"));
  setStyleSheet("#ResultViewController { background: black; }");
  picture_ = ui::pixmapFromImage(image_);

  const QRect screen = Vel1Device::screenRect();
  const int available =
      screen.height() - layout::statusBarHeight() - layout::navBarHeight() - layout::bottomInset();
  // Half the height, because placeLine moves 2 pixels per step: 600 available pixels give 300
  // steps, and the line's top goes from 10 to 610.
  maxnum_ = static_cast<int>(available * 0.5);
  line_->setObjectName("scanLine");
  line_->setScaledContents(true);
  line_->setPixmap(ui::uiImage("line.png", screen.width() - 10, 5));
  placeLine();

  // One step every 20 ms is about 100 pixels a second, so 300 steps take about 6 seconds each way.
  timer_->setInterval(20);
  connect(timer_, &QTimer::timeout, this, &ResultViewController::animation1);
  timer_->start();
}

void ResultViewController::animation1() {
  // The timer keeps running meanwhile, so the sweep starts by itself on the first tick after the
  // model settles.
  if (!fyrnel::landmarkModelSettled()) return;
  if (title() != ui::L("Detecting face")) setTitle(ui::L("Detecting face"));
  // 0 moves down and 1 moves up; the direction flips on reaching either end, so num_ stays within
  // the range.
  if (upOrdown_ == 0) {
    ++num_;
    if (num_ >= maxnum_) upOrdown_ = 1;
  } else {
    --num_;
    if (num_ <= 0) upOrdown_ = 0;
  }
  placeLine();
}

// The line stays visible where it stopped.
void ResultViewController::finish() { timer_->stop(); }

void ResultViewController::placeLine() {
  const int w = Vel1Device::screenRect().width();
  line_->setGeometry(5, 10 + 2 * num_, w - 10, 5);
}

void ResultViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  placeLine();
}

void ResultViewController::paintEvent(QPaintEvent* event) {
  Screen::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Fits the whole picture inside the screen and centres it: 1000x500 in 400x600 becomes 400x200
  // at y = 200. The line is a child widget, so it appears on top.
  QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  p.drawPixmap(target, picture_);
}
