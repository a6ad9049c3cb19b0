/*
 * Builds what the face tests stand on: paths to test photos, faces loaded or stored under the
 * current settings, and a window running the real editor. Faces take the settings stored at the
 * time of the call, so resetModes comes before the face functions and before an EditorWindow. The
 * window is registered with WindowMetrics before the editor is created and unregistered after it
 * is destroyed, so one EditorWindow should live at a time.
 */
#include "FacesTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "editor/EditorScreen.h"
#include "platform/Image.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationStack.h"
#include "widgets/WindowMetrics.h"

namespace facetest {

QString londonPhoto(const char* name) { return QString(FYRNEL_DATA_DIR) + "/faces/london/" + name; }

QString nofacesPhoto(int index) {
  static const char* names[] = {"bled-2608425_640.jpg", "bright-4642061_640.jpg", "butterfly-142506_640.jpg",
                                "cardinal-2872966_640.jpg"};
  return QString(FYRNEL_DATA_DIR) + "/nofaces/" + names[index];
}

fyrnel::FaceRef sampleFace(std::size_t index) {
  return fyrnel::FaceItem::loadFromFile(fyrnel::FaceItem::enumFaces(1), index, 1, uitest::storedSettings());
}

fyrnel::FaceRef storedUserFace(const char* photo) {
  const fyrnel::MorphSettings settings = uitest::storedSettings();
  fyrnel::FaceRef face =
      fyrnel::FaceItem::createNoDetect(fyrnel::Image::fromFile(londonPhoto(photo).toStdString()), std::nullopt, settings);
  // Gives null both when the face cannot be made and when it cannot be written, so callers need a
  // single check.
  if (!face || !face->saveToFile(settings.face)) return nullptr;
  return face;
}

void resetModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode) { uitest::storeModes(faceMode, screenMode); }

EditorWindow::EditorWindow(QSize size) : window_(std::make_unique<QWidget>()) {
  window_->resize(size);
  WindowMetrics::setWindow(window_.get());
  editor_ = new EditorScreen(uitest::preferences());
  stack_ = new NavigationStack(editor_, window_.get());
  stack_->setGeometry(window_->rect());
  window_->show();
  window_->activateWindow();
  QTest::qWaitForWindowExposed(window_.get(), 2000);
  // The editor queues its home screen at start: let it come, then close it.
  QApplication::processEvents();
  QApplication::processEvents();
  // A home screen left presented would cover the editor and be taken for the screen a test opens.
  if (stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);
  QApplication::processEvents();
}

EditorWindow::~EditorWindow() {
  // The presented stack is dismissed while its parent stack still exists; the window goes after
  // that.
  if (stack_ != nullptr && stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);
  window_.reset();
  WindowMetrics::setWindow(nullptr);
  QApplication::processEvents();
}

void EditorWindow::giveFaces(const std::vector<fyrnel::FaceRef>& faces) {
  editor_->document().addFaces(faces);
  editor_->showSelected();
}

}  // namespace facetest
