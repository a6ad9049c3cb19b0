/*
 * Lets the user move the feature points of a face, and exports or imports them as point files.
 * openFace passes picture, points and face rectangle to the view pv_, which holds the points being
 * edited; arrpoint() and ischanged() read them back from there. onok emits pointsEdited only when
 * something changed, while oncancel just closes. Export and import share one dialog routine, whose
 * result arrives later through a signal.
 */
#include "points/PointEditorScreen.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>

#include <string>

#include "face/FaceMarkup.h"
#include "face/PtsFile.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/StoredNames.h"
#include "points/PointEditorSubView.h"
#include "points/PointEditorTitleView.h"
#include "points/PointEditorView.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/PopupMenu.h"
#include "widgets/Texts.h"

namespace {

// File-name filter of the points dialogs.
QString ptsNameFilter() { return ui::L("iBUG point files") + " (*.pts)"; }

}  // namespace

PointEditorScreen::PointEditorScreen(QWidget* parent)
    : Screen(parent), pv_(new PointEditorView(this)) {
  setTakesPlainKeys(true);
  setTitle(ui::L("Feature Editor"));
  auto* titleView = new PointEditorTitleView(ui::L("Feature Editor"));
  connect(titleView, &PointEditorTitleView::menuTapped, this, &PointEditorScreen::showPointsMenu);
  setTitleView(titleView);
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
  // A null face is remembered with the settings, but the view keeps what it shows.
  if (!face) return;
  const cv::Rect2d r = face->faceRect(flag, settings.face);
  pointedit::PointList points = face->readPointArray(flag, settings.face);
  setImage(face->sourcePicture);
  setArrpoint(points);
  setFacerect(QRectF(r.x, r.y, r.width, r.height));
  // Indices 21 and 22 are read, so at least 23 points are needed. The handle goes midway between
  // them: (100, 80) and (140, 84) give (120, 82).
  if (flag != 0 && points.size() > 22) {
    useMovePoint(QPointF((points[21].x + points[22].x) / 2, (points[21].y + points[22].y) / 2));
  }
}

// After the picture is replaced, the stored points are handed over again, and the rectangle and
// the move handle too if they are set. So the setters may run before or after this one. arrpoint_
// holds what setArrpoint last received, not the user's later edits.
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
  // The view and its sub view are each given the list; both need the same points.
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

// Pops the screen when others lie beneath it in the stack; as the only screen it dismisses a modal
// stack and otherwise does nothing.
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
  // A second Return or click during the closing transition would otherwise pop another screen or
  // report the points twice.
  if (closing_) return;
  closing_ = true;
  // The flag, the points and the face are copied before close(), because the screen and its view
  // may be gone afterwards. The points must be a copy, as arrpoint() returns a reference into the
  // view.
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

// ---- points in and out ------------------------------------------------------------

void PointEditorScreen::showPointsMenu() {
  QWidget* anchor = this;
  if (auto* view = qobject_cast<PointEditorTitleView*>(titleView()); view != nullptr && view->isVisible()) {
    anchor = view->menuButton();
  }
  // The menu's actions run later, when the screen may already be deleted, so they check a guarded
  // pointer.
  QPointer<PointEditorScreen> self(this);
  PopupMenu::show(anchor, {
                              {ui::L("Export points…"), "share.png", Qt::black,
                               [self] {
                                 if (self) self->exportPoints();
                               }},
                              {ui::L("Import points…"), "add.png", Qt::black,
                               [self] {
                                 if (self) self->importPoints();
                               }},
                          });
}

void PointEditorScreen::exportPoints() { openPointsDialog(true); }

void PointEditorScreen::importPoints() { openPointsDialog(false); }

void PointEditorScreen::openPointsDialog(bool exporting) {
  // Only one points dialog stays open: an earlier one is rejected before the next is made.
  if (dialog_) dialog_->reject();
  QString folder = prefs_ ? QString::fromStdString(prefs_->stringForKey(fyrnel::stored::kLastPointsFolderPref)) : "";
  // Without preferences, without a stored folder or when that folder no longer exists, the dialog
  // starts in the home folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  // Not a subclass: only a QFileDialog itself can become the desktop's dialog.
  auto* dialog = new QFileDialog(window(), exporting ? ui::L("Export points") : ui::L("Import points"), folder);
  dialog->setObjectName("pointsFileDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setNameFilters({ptsNameFilter(), ui::L("All files") + " (*)"});
  if (exporting) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending gets one: \"anna\" is saved as \"anna.pts\".
    dialog->setDefaultSuffix("pts");
    // The suggested name is the face's gallery name; without a face or a name it is \"face.pts\".
    const std::string name = face_ && face_->galleryName ? *face_->galleryName : std::string("face");
    dialog->selectFile(QString::fromStdString(name) + ".pts");
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  QPointer<PointEditorScreen> self(this);
  connect(dialog, &QFileDialog::fileSelected, this, [self, exporting](const QString& file) {
    if (!self || file.isEmpty()) return;
    if (self->prefs_) {
      // The folder is stored before the file is read or written, so it is remembered even if that
      // fails.
      self->prefs_->setString(fyrnel::stored::kLastPointsFolderPref, QFileInfo(file).absolutePath().toStdString());
      self->prefs_->synchronize();
    }
    if (exporting) self->exportPointsTo(file);
    else self->importPointsFrom(file);
  });
  dialog_ = dialog;
  // open() returns at once; the choice comes through fileSelected, and a cancelled dialog changes
  // nothing.
  dialog->open();
}

// Without a face, a bare item with just the picture stands in, so that export and import also work
// when only setImage was called.
fyrnel::FaceItem PointEditorScreen::markupFace() const {
  if (face_) return *face_;
  fyrnel::FaceItem plain;
  plain.sourcePicture = image_;
  return plain;
}

bool PointEditorScreen::exportPointsTo(const QString& file) {
  const pointedit::PointList& points = arrpoint();
  const fyrnel::Markup68 markup = fyrnel::photoMarkupOfList(markupFace(), points);
  // The size is tested first, so a list of any count other than 63 or 70 never touches the file. A
  // wrong count and a failed write end in the same alert.
  const bool ok = (points.size() == 63 || points.size() == 70) && fyrnel::writePtsFile(file.toStdString(), markup);
  if (!ok) {
    fyrnel::logLine("%s: the points cannot be written", file.toLocal8Bit().constData());
    Alert::show(this, ui::L("Export points"),
                ui::L("The points could not be written to %1.").arg(QDir::toNativeSeparators(file)), {ui::L("OK")});
  }
  return ok;
}

bool PointEditorScreen::importPointsFrom(const QString& file) {
  const pointedit::PointList& current = arrpoint();
  std::string error;
  // Stays empty on failure, and error then holds the reason for the log and the alert. The current
  // points are passed to the reader along with the face, and they are replaced only after the
  // whole file was read.
  std::optional<pointedit::PointList> points;
  if (current.size() == 63 || current.size() == 70) {
    points = fyrnel::readPtsForFace(file.toStdString(), markupFace(), current, error);
  } else {
    error = "the editor holds " + std::to_string(current.size()) + " points, not a face's";
  }
  if (!points) {
    fyrnel::logLine("%s: not imported: %s", file.toLocal8Bit().constData(), error.c_str());
    Alert::show(this, ui::L("Import points"),
                ui::L("%1 cannot be imported: %2.").arg(QDir::toNativeSeparators(file), QString::fromStdString(error)),
                {ui::L("OK")});
    return false;
  }
  pv_->sub()->replacePoints(*points);
  // The move handle stays between the brows, where openFace put it.
  if (hasmovepoint_ && points->size() > 22) {
    useMovePoint(QPointF(((*points)[21].x + (*points)[22].x) / 2, ((*points)[21].y + (*points)[22].y) / 2));
  }
  return true;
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
      // Returns before accept(), so that whether the event counts as handled is left to the base
      // class.
      return;
  }
  event->accept();
}

void PointEditorScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  pv_->setGeometry(rect());
}

// With the focus here the view gets key presses first; those it ignores travel up to
// keyPressEvent, so Return and Escape can still close the editor.
void PointEditorScreen::viewDidAppear() { pv_->setFocus(Qt::OtherFocusReason); }
