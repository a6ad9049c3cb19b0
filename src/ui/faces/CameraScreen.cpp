/*
 * Runs a capture session whose frames arrive in a video sink, are kept as frame_ and are painted
 * by paintEvent(). takePicture() only requests a still; it comes back later through imageCaptured
 * to stillTaken(), which stops the camera and hands the picture to onPicked. taken_ makes sure
 * that one screen delivers at most one picture.
 */
#include "faces/CameraScreen.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QVideoFrame>
#include <QVideoSink>

#include "faces/PickedPhotos.h"
#include "platform/Log.h"
#include "widgets/Alert.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"

namespace {

// The first camera that reports a front position wins. The default used otherwise is a null device
// when there is no camera, which the constructor tests for.
QCameraDevice preferredCamera() {
  const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
  for (const QCameraDevice& device : cameras) {
    if (device.position() == QCameraDevice::FrontFace) return device;
  }
  return QMediaDevices::defaultVideoInput();
}

}  // namespace

bool CameraScreen::isAvailable() { return !QMediaDevices::videoInputs().isEmpty(); }

CameraScreen::CameraScreen(QWidget* parent) : Screen(parent) {
  setObjectName("CameraScreen");
  setStyleSheet("#CameraScreen { background: black; }");
  setTitle(ui::L("Camera"));
  setLeftButton(BarButton{ui::L("Cancel"), {}, [this] { cancel(); }});

  take_ = new QPushButton(ui::L("Take"), this);
  take_->setObjectName("takeButton");
  take_->setCursor(Qt::PointingHandCursor);
  take_->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 32px; font-size: 15px; }"
                               "QPushButton:pressed { background: white; color: black; }"
                               "QPushButton:disabled { background: rgb(80,80,80); }")
                           .arg(ColorConfig::mainTintColor().name()));
  take_->setEnabled(false);
  connect(take_, &QPushButton::clicked, this, &CameraScreen::takePicture);

  const QCameraDevice device = preferredCamera();
  // Leaves the camera, capture and session pointers null and "Take" disabled, which is why the
  // other methods test the pointers before using them.
  if (device.isNull()) {
    error_ = ui::L("No camera is available.");
    return;
  }
  session_ = new QMediaCaptureSession(this);
  camera_ = new QCamera(device, this);
  capture_ = new QImageCapture(this);
  sink_ = new QVideoSink(this);
  session_->setCamera(camera_);
  session_->setImageCapture(capture_);
  session_->setVideoSink(sink_);
  connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    frame_ = frame.toImage();
    update();
  });
  // The button starts disabled and from here on follows the camera's readiness.
  connect(capture_, &QImageCapture::readyForCaptureChanged, take_, &QPushButton::setEnabled);
  connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& still) { stillTaken(still); });
  connect(capture_, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString& text) {
    error_ = text;
    fyrnel::logLine("camera capture failed: %s", text.toLocal8Bit().constData());
    Alert::show(this, ui::L("Camera"), ui::L("The picture could not be taken."), {ui::L("OK")});
  });
  // A failed camera closes the screen once the alert is answered, whereas a failed capture above
  // leaves it open for another try.
  connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
    error_ = text;
    fyrnel::logLine("camera failed: %s", text.toLocal8Bit().constData());
    Alert::show(this, ui::L("Camera"), ui::L("No camera is available."), {ui::L("OK")},
                [this](int) { cancel(); });
  });
  camera_->start();
}

CameraScreen::~CameraScreen() {
  if (camera_) camera_->stop();
}

void CameraScreen::takePicture() {
  // Tests readiness again although the button follows it, since this method is public and can be
  // called without a click.
  if (!capture_ || !capture_->isReadyForCapture() || taken_) return;
  capture_->capture();
}

void CameraScreen::stillTaken(const QImage& still) {
  if (taken_) return;
  fyrnel::Image image = facesui::imageFromCapture(still);
  // A still that cannot be converted returns before taken_ is set, so the user can take another.
  if (!image) return;
  taken_ = true;
  if (camera_) camera_->stop();
  take_->setEnabled(false);
  // Called last, with the camera already stopped. The screen does not dismiss itself here; that is
  // left to the receiver.
  if (onPicked) onPicked(image);
}

void CameraScreen::cancel() {
  if (camera_) camera_->stop();
  dismissModal();
}

void CameraScreen::viewDidDisappear() {
  if (camera_ && taken_) camera_->stop();
}

void CameraScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  layoutButtons();
}

void CameraScreen::layoutButtons() {
  // A 64 pixel square, which the 32 pixel radius turns into a circle, centred with 84 - 64 = 20
  // pixels below it.
  take_->setGeometry((width() - 64) / 2, height() - 84, 64, 64);
}

void CameraScreen::paintEvent(QPaintEvent* event) {
  Screen::paintEvent(event);
  if (frame_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Fits the whole frame and leaves the background at the sides: 1280x720 on a 400x800 screen
  // becomes 400x225, drawn from y = 287.
  QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
  p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), frame_);
}
