#pragma once
// The point editor's working area: the photo view with the point layer on
// top of it, both filling the bounds.
#include <QRectF>
#include <QWidget>

#include "platform/Image.h"
#include "points/PointMoves.h"

class PointGLView;
class PointEditorSubView;

class PointEditorView : public QWidget {
  Q_OBJECT
 public:
  explicit PointEditorView(QWidget* parent = nullptr);

  PointGLView* glview() const { return glview_; }
  PointEditorSubView* sub() const { return sub_; }

  void setImage(const fyrnel::Image& image) { image_ = image; }
  const fyrnel::Image& image() const { return image_; }
  void setArrpoint(const pointedit::PointList& points) { arrpoint_ = points; }
  // The points as edited so far.
  const pointedit::PointList& arrpoint() const;
  void setMode(int mode);
  int mode() const;
  int ischanged() const;

  // Hands photo and points to both layers.
  void refreshPoints();
  void updateFaceRect(const QRectF& r);
  void useMovePoint(const QPointF& p);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PointGLView* glview_;
  PointEditorSubView* sub_;
  fyrnel::Image image_;
  pointedit::PointList arrpoint_;
};
