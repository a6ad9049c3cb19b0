/*
 * Builds the surroundings of an editor test and the means to check its result. The stored modes
 * are the state that the parts share: resetModes writes them, the editor is created from the
 * preferences, and the face and project loaders read the stored settings again at each call. A
 * test therefore calls resetModes first, then opens an EditorWindow, loads faces and hands them
 * over with giveFaces. Pictures grabbed from the views are judged with meanColour and near.
 */
#include "EditorTestSupport.h"

#include <opencv2/core.hpp>

#include "render/RenderCore.h"

namespace edtest {

// The static keeps the first outcome, so a failed start is not tried again and later callers get
// the same false.
bool startGL() {
  static const bool ok = fyrnel::initRenderCore(nullptr);
  return ok;
}

fyrnel::FaceRef bandedFace(const QColor& top, const QColor& bottom, float keep, float trans, int w, int h) {
  // CV_8UC3 pixels are filled in blue, green, red order, hence the swapped channels. With an odd
  // height the lower band takes the extra row: h = 5 gives rows 0 and 1 to the top colour and rows
  // 2 to 4 to the bottom one.
  cv::Mat pixels(h, w, CV_8UC3);
  pixels(cv::Rect(0, 0, w, h / 2)).setTo(cv::Scalar(top.blue(), top.green(), top.red()));
  pixels(cv::Rect(0, h / 2, w, h - h / 2)).setTo(cv::Scalar(bottom.blue(), bottom.green(), bottom.red()));
  auto face = std::make_shared<fyrnel::FaceItem>();
  face->cropImage = fyrnel::Image::fromPixels(pixels);
  face->width = w;
  face->height = h;
  face->keepTime = keep;
  face->transformTime = trans;
  // Corners are x, y pairs from 0 to 1. The two triangles share the diagonal from (1, 0) to (0, 1)
  // and so cover the square without a gap.
  face->cropMesh.stnum = 2;
  face->cropMesh.st[0] = {0, 0, 1, 0, 0, 1};
  face->cropMesh.st[1] = {1, 0, 1, 1, 0, 1};
  return face;
}

// Only the part of the rectangle inside the picture counts; when nothing is left the result is an
// invalid QColor, which also avoids a division by zero. The means are cut to whole numbers:
// channel values 255 and 0 give 127.
QColor meanColour(const QImage& image, const QRect& rect) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const QRect r = rect.intersected(img.rect());
  if (r.isEmpty()) return {};
  qint64 sr = 0, sg = 0, sb = 0, n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      sr += qRed(line[x]);
      sg += qGreen(line[x]);
      sb += qBlue(line[x]);
      ++n;
    }
  }
  return QColor(int(sr / n), int(sg / n), int(sb / n));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace edtest

#include <QApplication>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "face/SampleFaces.h"
#include "settings/Settings.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationStack.h"
#include "widgets/WindowMetrics.h"

namespace edtest {

EditorWindow::EditorWindow(QSize size) : window_(std::make_unique<QWidget>()) {
  window_->resize(size);
  // Set before the editor is created, so that code measuring the window during its construction
  // finds this one.
  WindowMetrics::setWindow(window_.get());
  editor_ = new EditorScreen(uitest::preferences());
  stack_ = new NavigationStack(editor_, window_.get());
  stack_->setGeometry(window_->rect());
  window_->show();
  window_->activateWindow();
  // Without a window manager (Xvfb alone) the window may never count as
  // active; nothing here depends on it, the wait only gives it the chance.
  (void)QTest::qWaitForWindowActive(window_.get(), 2000);
  QApplication::processEvents();
  QApplication::processEvents();
  // The event rounds before this let queued work put up its screens, so that they can be dismissed
  // here.
  if (stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);
  QApplication::processEvents();
}

EditorWindow::~EditorWindow() {
  if (stack_ != nullptr && stack_->presentedStack() != nullptr) stack_->dismissPresented({}, false);
  // The window goes first and WindowMetrics is cleared after it, so the widgets can still measure
  // while they are destroyed.
  window_.reset();
  WindowMetrics::setWindow(nullptr);
  QApplication::processEvents();
}

void resetModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode, int repeatMode) {
  uitest::storeModes(faceMode, screenMode, repeatMode);
}

void giveFaces(EditorScreen* editor, const std::vector<fyrnel::FaceRef>& faces) {
  editor->document().addFaces(faces);
  editor->showSelected();
}

std::vector<fyrnel::FaceRef> sampleFaces() { return fyrnel::loadSampleFaces(uitest::storedSettings(), nullptr, nullptr); }

}  // namespace edtest

#include "platform/Paths.h"
#include "project/ProjectStore.h"

namespace edtest {

// Names that fail to load are passed over and do not count: with count 2 and an unreadable first
// name, the second and third are returned. The list can be shorter than asked, so callers check
// its size.
std::vector<fyrnel::FaceRef> galleryFaces(int count) {
  std::vector<fyrnel::FaceRef> faces;
  for (const std::string& name : fyrnel::FaceItem::enumFaces(1)) {
    if (static_cast<int>(faces.size()) == count) break;
    if (fyrnel::FaceRef face = fyrnel::FaceItem::loadStored(name, 1, uitest::storedSettings())) faces.push_back(face);
  }
  return faces;
}

std::shared_ptr<fyrnel::Project> storedProject(const std::string& name) {
  return fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(name, uitest::storedSettings());
}

}  // namespace edtest
