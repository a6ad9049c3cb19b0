/*
 * Stacks the point layer over the photo view at equal size and forwards calls to the layer. Photo
 * and points set here are only stored until refreshPoints() hands them over.
 */
#include "points/PointEditorView.h"

#include "points/PointEditorSubView.h"
#include "points/PointGLView.h"

PointEditorView::PointEditorView(QWidget* parent)
    : QWidget(parent), glview_(new PointGLView(this)), sub_(new PointEditorSubView(this)) {
  glview_->setGeometry(rect());
  sub_->setGeometry(rect());
  sub_->setGlview(glview_);
  sub_->raise();
  setFocusProxy(sub_);
}

// Reads the layer's list, since arrpoint_ still holds the points as they were given.
const pointedit::PointList& PointEditorView::arrpoint() const { return sub_->arrpoint(); }

void PointEditorView::setMode(int mode) { sub_->setMode(mode); }
int PointEditorView::mode() const { return sub_->mode(); }
int PointEditorView::ischanged() const { return sub_->ischanged(); }

void PointEditorView::refreshPoints() {
  // The size comes first because setImage() fits the photo to it. Calling this again replaces
  // edited points with the stored ones.
  sub_->setGeometry(rect());
  glview_->playInit(image_);
  sub_->setImage(image_);
  sub_->setArrpoint(arrpoint_);
}

void PointEditorView::updateFaceRect(const QRectF& r) { sub_->updateFaceRect(r); }

void PointEditorView::useMovePoint(const QPointF& p) { sub_->useMovePoint(p); }

void PointEditorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  glview_->setGeometry(rect());
  sub_->setGeometry(rect());
}
