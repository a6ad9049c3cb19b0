#pragma once
// "Feature Editor": the screen on which the landmark points of one face are
// corrected by hand. "Cancel" and "Done" sit in the navigation bar.
//
// The editor opens it for a face (openFace, which sets photo, points, face
// box and move handle the way the editor does) and pushes it (or presents it
// in a stack of its own). "Done" closes the screen and, when a point was
// moved, reports pointsEdited(face, points); the receiver (the project
// document) writes them into the face. The face itself is never changed
// here. "Cancel" closes the screen and drops the edits. Return acts as
// "Done", Escape as "Cancel".
#include <QRectF>

#include <functional>
#include <memory>

#include "face/FaceItem.h"
#include "settings/Settings.h"
#include "points/PointMoves.h"
#include "widgets/Screen.h"

class PointEditorView;

class PointEditorScreen : public Screen {
  Q_OBJECT
 public:
  explicit PointEditorScreen(QWidget* parent = nullptr);

  // Photo = the face's orgImage, points = readPointArray(flag), face box =
  // faceRect(flag); with a non-zero flag the move handle goes to the
  // midpoint of points 21 and 22. The points are read, and written back by
  // applyPoints, under the settings' face mode.
  void openFace(const fyrnel::FaceRef& face, int flag, const fyrnel::MorphSettings& settings);
  fyrnel::FaceRef face() const { return face_; }

  // The same, piece by piece.
  void setImage(const fyrnel::Image& image);
  void setArrpoint(const pointedit::PointList& points);
  void setFacerect(const QRectF& rect);
  void useMovePoint(const QPointF& p);

  // The points as edited (the list given, while nothing has moved).
  const pointedit::PointList& arrpoint() const;
  bool ischanged() const;
  PointEditorView* pv() const { return pv_; }

  // "Done" and "Cancel".
  void onok();
  void oncancel();

 signals:
  // "Done" after a point was moved: the face the screen was opened for (none
  // when it was given a picture and points only) and the points, in the
  // order of readPointArray.
  void pointsEdited(const fyrnel::FaceRef& face, const pointedit::PointList& points);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void viewDidAppear() override;

 private:
  void close();

  PointEditorView* pv_;
  fyrnel::FaceRef face_;
  fyrnel::MorphSettings settings_;
  fyrnel::Image image_;
  pointedit::PointList arrpoint_;
  QRectF facerect_;
  bool hasmovepoint_ = false;
  QPointF movepoint_;
  bool closing_ = false;
};
