#pragma once
// "Feature Editor": the screen on which the landmark points of one face are
// corrected by hand. "Cancel" and "Done" sit in the navigation bar.
//
// The editor opens it for a face (openFace, which sets photo, points, face
// box and move handle the way the editor does), gives it a hardlink, and
// pushes it (or presents it in a stack of its own). "Done" closes the screen
// and, when a point was moved, calls the hardlink with the screen as sender
// and kSubEventIndex (5); the receiver takes the points with arrpoint() and
// writes them into the face, for which applyPoints() does the face record's
// part. "Cancel" closes the screen and drops the edits. Return acts as
// "Done", Escape as "Cancel".
#include <QRectF>

#include <functional>
#include <memory>

#include "face/FaceItem.h"
#include "settings/Settings.h"
#include "points/PointMoves.h"
#include "widgets/Screen.h"

class PointEditorView;

class PointEditorViewController : public Screen {
  Q_OBJECT
 public:
  // The editor's subevent(sender, index).
  using SubEventHandler = std::function<void(QObject* sender, int index)>;
  static constexpr int kSubEventIndex = 5;

  explicit PointEditorViewController(QWidget* parent = nullptr);

  // Photo = the face's orgImage, points = readPointArray(flag), face box =
  // ReadFaceRect(flag); with a non-zero flag the move handle goes to the
  // midpoint of points 21 and 22. The points are read, and written back by
  // applyPoints, under the settings' face mode.
  void openFace(const fyrnel::FaceRef& face, int flag, const fyrnel::MorphSettings& settings);
  fyrnel::FaceRef face() const { return face_; }

  // The same, piece by piece.
  void setImage(const fyrnel::Image& image);
  void setArrpoint(const pointedit::PointList& points);
  void setFacerect(const QRectF& rect);
  void UseMovePoint(const QPointF& p);
  void setHardlink(SubEventHandler handler) { hardlink_ = std::move(handler); }

  // The points as edited (the list given, while nothing has moved).
  const pointedit::PointList& arrpoint() const;
  bool ischanged() const;
  PointEditorView* pv() const { return pv_; }

  // Writes the edited points into the face: writePointArray rebuilds crop
  // and mesh and rewrites the point file and thumbnail (user faces); in face
  // mode 2 the face is then cropped over the whole picture again (ratio 10).
  // False when the screen was not opened for a face.
  bool applyPoints();

  // "Done" and "Cancel".
  void onok();
  void oncancel();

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
  SubEventHandler hardlink_;
  bool closing_ = false;
};
