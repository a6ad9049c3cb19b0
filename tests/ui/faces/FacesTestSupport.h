#pragma once
// Shared pieces of the face screens' tests: the test photos, stored faces,
// and the application's window with the real editor at the root of its stack.
#include <QSize>
#include <QString>

#include <memory>

#include "face/FaceItem.h"

class EditorScreen;
class NavigationStack;
class QWidget;

namespace facetest {

QString londonPhoto(const char* name);  // e.g. "001_03.jpg"
QString nofacesPhoto(int index);        // 0..3
// Sample faces of the build (kind 1), made under the current modes.
fyrnel::FaceRef sampleFace(std::size_t index);
// A user face (kind 0) stored in the documents folder, placed from the
// reference face on a London photo.
fyrnel::FaceRef storedUserFace(const char* photo);

// Settings as on first launch, with the given modes.
void resetModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode);

// The application's window: a navigation stack with the editor at its root
// (the home screen it puts over itself at start dismissed).
class EditorWindow {
 public:
  explicit EditorWindow(QSize size = QSize(375, 812));
  ~EditorWindow();
  QWidget* window() const { return window_.get(); }
  NavigationStack* stack() const { return stack_; }
  EditorScreen* editor() const { return editor_; }
  // Gives the editor these faces as its project (strip filled, first face
  // selected), not saved.
  void giveFaces(const std::vector<fyrnel::FaceRef>& faces);

 private:
  std::unique_ptr<QWidget> window_;
  NavigationStack* stack_ = nullptr;
  EditorScreen* editor_ = nullptr;
};

}  // namespace facetest
