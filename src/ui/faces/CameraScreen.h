#pragma once
// The camera for still pictures: the live picture of the front camera (or
// the default one), "Take" and "Cancel". The taken still goes to onPicked;
// "Cancel" closes the camera.
#include <QImage>
#include <QPointer>

#include <functional>

#include "platform/Image.h"
#include "widgets/Screen.h"

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QPushButton;
class QVideoSink;

class CameraScreen : public Screen {
  Q_OBJECT
 public:
  // True when the desktop has a camera.
  static bool isAvailable();

  explicit CameraScreen(QWidget* parent = nullptr);
  ~CameraScreen() override;

  std::function<void(const fyrnel::Image&)> onPicked;

  // "Take": captures a still (once the camera is ready).
  void takePicture();
  // "Cancel".
  void cancel();
  // What the camera reported last when it failed ("" while it works).
  QString errorText() const { return error_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void viewDidDisappear() override;

 private:
  void stillTaken(const QImage& still);
  void layoutButtons();

  QCamera* camera_ = nullptr;
  QImageCapture* capture_ = nullptr;
  QMediaCaptureSession* session_ = nullptr;
  QVideoSink* sink_ = nullptr;
  QPushButton* take_ = nullptr;
  QImage frame_;
  QString error_;
  bool taken_ = false;
};
