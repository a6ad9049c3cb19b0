#pragma once
// Shared pieces of the editor tests.
#include <QColor>
#include <QImage>

#include <vector>

#include "face/FaceItem.h"
#include "project/Project.h"

namespace edtest {

// Creates the GL context once; false when there is none.
bool startGL();

// A face whose crop picture is `top` above and `bottom` below its middle row,
// with a mesh of two triangles over the whole picture, so that a frame shows
// the picture undistorted.
fyrnel::FaceRef bandedFace(const QColor& top, const QColor& bottom, float keep, float trans, int w = 64, int h = 64);

// Mean colour of a rectangle of the picture.
QColor meanColour(const QImage& image, const QRect& rect);
// True when the colours differ by at most `tolerance` in every channel.
bool near(const QColor& a, const QColor& b, int tolerance = 12);

}  // namespace edtest

#include <QWidget>

#include <memory>

class EditorScreen;
class NavigationStack;

namespace edtest {

// The application's window: a navigation stack with the editor at its root,
// shown at the given size, the device helpers measuring it. Anything the
// editor puts over itself at start (the home screen) is dismissed.
class EditorWindow {
 public:
  explicit EditorWindow(QSize size = QSize(430, 932));
  ~EditorWindow();
  QWidget* window() const { return window_.get(); }
  NavigationStack* stack() const { return stack_; }
  EditorScreen* editor() const { return editor_; }

 private:
  std::unique_ptr<QWidget> window_;
  NavigationStack* stack_ = nullptr;
  EditorScreen* editor_ = nullptr;
};

// Settings as on first launch, with the given modes, stored for the next editor.
void resetModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode, int repeatMode = 0);

// Gives the editor the faces as its project (playInit, strip, first face
// selected), without saving.
void giveFaces(EditorScreen* editor, const std::vector<fyrnel::FaceRef>& faces);

// The sample faces of the resources (loaded under the stored modes).
std::vector<fyrnel::FaceRef> sampleFaces();

}  // namespace edtest

namespace edtest {

// Faces of the sample gallery, made under the stored modes (crops around
// the face in the head-shot and face modes). Empty without the built resources.
std::vector<fyrnel::FaceRef> galleryFaces(int count);

// The project of that name as stored in the documents folder (none when it
// cannot be read).
std::shared_ptr<fyrnel::Project> storedProject(const std::string& name);

}  // namespace edtest
