#include "points/PointEditorScreen.h"

#include <QKeyEvent>
#include <QPointer>

#include "platform/Log.h"
#include "points/PointEditorSubView.h"
#include "points/PointEditorView.h"
#include "widgets/NavigationStack.h"
#include "widgets/Texts.h"

PointEditorScreen::PointEditorScreen(QWidget* parent)
    : Screen(parent), pv_(new PointEditorView(this)) {
  setTitle(ui::L("Feature Editor"));
  setLeftButton({ui::L("Cancel"), {}, [this] { oncancel(); }});
  setRightButton({ui::L("Done"), {}, [this] { onok(); }});
  pv_->setAutoFillBackground(true);
  QPalette palette = pv_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  pv_->setPalette(palette);
  pv_->setGeometry(rect());
  pv_->setMode(1);
}

void PointEditorScreen::openFace(const fyrnel::FaceRef& face, int flag,
                                         const fyrnel::MorphSettings& settings) {
  face_ = face;
  settings_ = settings;
  if (!face) return;
  const cv::Rect2d r = face->faceRect(flag, settings.face);
  pointedit::PointList points = face->readPointArray(flag, settings.face);
  setImage(face->orgImage);
  setArrpoint(points);
  setFacerect(QRectF(r.x, r.y, r.width, r.height));
  if (flag != 0 && points.size() > 22) {
    useMovePoint(QPointF((points[21].x + points[22].x) / 2, (points[21].y + points[22].y) / 2));
  }
}

void PointEditorScreen::setImage(const fyrnel::Image& image) {
  image_ = image;
  pv_->setImage(image);
  pv_->setArrpoint(arrpoint_);
  pv_->refreshPoints();
  if (!facerect_.isEmpty()) pv_->updateFaceRect(facerect_);
  if (hasmovepoint_) pv_->useMovePoint(movepoint_);
}

void PointEditorScreen::setArrpoint(const pointedit::PointList& points) {
  arrpoint_ = points;
  pv_->setArrpoint(points);
  pv_->sub()->setArrpoint(points);
}

void PointEditorScreen::setFacerect(const QRectF& rect) {
  facerect_ = rect;
  pv_->updateFaceRect(rect);
}

void PointEditorScreen::useMovePoint(const QPointF& p) {
  hasmovepoint_ = true;
  movepoint_ = p;
  pv_->useMovePoint(p);
}

const pointedit::PointList& PointEditorScreen::arrpoint() const { return pv_->arrpoint(); }

bool PointEditorScreen::ischanged() const { return pv_->ischanged() != 0; }

void PointEditorScreen::close() {
  NavigationStack* stack = navigationStack();
  if (stack == nullptr) return;
  if (stack->depth() > 1) {
    stack->pop();
  } else if (stack->isModal()) {
    // Presented on its own (a face placed by hand before the editor shows).
    stack->dismiss();
  }
}

void PointEditorScreen::onok() {
  if (closing_) return;
  closing_ = true;
  const bool changed = ischanged();
  const pointedit::PointList points = arrpoint();
  const fyrnel::FaceRef face = face_;
  // The stack deletes a popped screen once its transition is over.
  QPointer<PointEditorScreen> self(this);
  close();
  if (!changed) return;
  if (!self) {
    fyrnel::logLine("point editor closed before its points were taken");
    return;
  }
  emit pointsEdited(face, points);
}

void PointEditorScreen::oncancel() {
  if (closing_) return;
  closing_ = true;
  close();
}

void PointEditorScreen::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      onok();
      break;
    case Qt::Key_Escape:
      oncancel();
      break;
    default:
      Screen::keyPressEvent(event);
      return;
  }
  event->accept();
}

void PointEditorScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  pv_->setGeometry(rect());
}

void PointEditorScreen::viewDidAppear() { pv_->setFocus(Qt::OtherFocusReason); }
