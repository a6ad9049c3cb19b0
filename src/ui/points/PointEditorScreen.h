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
//
// The button at the title's right opens the points menu: "Export points…"
// writes the points as edited into an iBUG .pts file, "Import points…" takes
// the 68 points of one in their place (as a drag does, so "Done" hands them
// on as one edit and "Cancel" drops them). The file's points are in the
// pixels of the photo the face was made from, as `fyrnel-cli detect --pts`
// writes them (face/FaceMarkup.h).
#include <QFileDialog>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

#include "face/FaceItem.h"
#include "settings/Settings.h"
#include "points/PointMoves.h"
#include "widgets/Screen.h"

class PointEditorView;
namespace fyrnel {
class Preferences;
}

class PointEditorScreen : public Screen {
  Q_OBJECT
 public:
  explicit PointEditorScreen(QWidget* parent = nullptr);

  // Photo = the face's sourcePicture, points = readPointArray(flag), face box =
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

  // Where the points dialogs open: the folder a .pts file was last exported
  // to or imported from, kept in `prefs` (not owned; outlives the screen).
  // Without preferences they open in the home folder.
  void setPreferences(fyrnel::Preferences* prefs) { prefs_ = prefs; }
  // The points menu under the title's button.
  void showPointsMenu();
  // "Export points…": a save dialog for a .pts file named after the face.
  void exportPoints();
  // "Import points…": an open dialog for a .pts file.
  void importPoints();
  // The dialog of either while it shows (it never blocks; a choice calls
  // exportPointsTo or importPointsFrom).
  QFileDialog* fileDialog() const { return dialog_.data(); }
  // Writes the points as edited into `file`. False, after an alert naming
  // the file and the reason, when it cannot be written.
  bool exportPointsTo(const QString& file);
  // Takes the file's points in place of the points as edited. False, after
  // an alert naming the file and the reason, with the points unchanged, when
  // the file cannot be read, is damaged, holds another number of points than
  // 68, or has a point far outside the photo.
  bool importPointsFrom(const QString& file);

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
  void openPointsDialog(bool exporting);
  // The face the points belong to (for a screen given a picture and points
  // only, a face of that picture that knows nothing of its photo).
  fyrnel::FaceItem markupFace() const;

  PointEditorView* pv_;
  fyrnel::FaceRef face_;
  fyrnel::MorphSettings settings_;
  fyrnel::Image image_;
  pointedit::PointList arrpoint_;
  QRectF facerect_;
  bool hasmovepoint_ = false;
  QPointF movepoint_;
  bool closing_ = false;
  fyrnel::Preferences* prefs_ = nullptr;
  QPointer<QFileDialog> dialog_;
};
