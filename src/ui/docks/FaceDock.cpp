/*
 * Edits the selected face's times and crop with fields that are refilled from the document. A
 * change in a field looks up the selected face, calls the matching document setter and then emits
 * `edited`. In the other direction the document's signals lead to showFace, which rereads the
 * selection and the settings, so a change made elsewhere shows up here too.
 */
#include "docks/FaceDock.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QToolButton>

#include "docks/ValueField.h"
#include "document/ProjectDocument.h"
#include "editor/EditorActions.h"
#include "widgets/Texts.h"

namespace {
constexpr double kMinTime = 0.1;
constexpr double kMaxTime = 10.0;
}  // namespace

FaceDock::FaceDock(ProjectDocument& document, EditorActions& actions, QWidget* parent)
    : QDockWidget(ui::L("Face"), parent), doc_(document) {
  // A main window's saved layout finds the dock by this name; under another name its stored place
  // is lost.
  setObjectName("faceDock");
  auto* body = new QWidget(this);
  auto* form = new QFormLayout(body);
  keep_ = new ValueField(ui::L("Keep time"), ui::L("How long the face is shown still, in seconds"), kMinTime, kMaxTime,
                         0.1, ui::L(" s"), body);
  transform_ = new ValueField(ui::L("Transform time"), ui::L("How long the face turns into the next one, in seconds"),
                              kMinTime, kMaxTime, 0.1, ui::L(" s"), body);
  const fyrnel::FaceModeCrop& mode = document.settings().face;
  crop_ = new ValueField(ui::L("Crop"), ui::L("How close the face is cropped: smaller is closer"), mode.cropmin,
                         mode.cropmax, 0.01, QString(), body);
  all_ = new QCheckBox(ui::L("Apply to all"), body);
  all_->setAccessibleDescription(ui::L("A time set here is every face's time"));
  mirror_ = new QToolButton(body);
  mirror_->setDefaultAction(actions.action(EditorActions::Id::Mirror));
  mirror_->setAccessibleName(ui::L("Mirror"));
  mirror_->setAccessibleDescription(ui::L("Mirror the selected face"));
  mirror_->setFocusPolicy(Qt::StrongFocus);
  form->addRow(ui::L("Keep time:"), keep_);
  form->addRow(ui::L("Transform time:"), transform_);
  form->addRow(QString(), all_);
  form->addRow(ui::L("Crop:"), crop_);
  form->addRow(QString(), mirror_);
  setWidget(body);

  // A time for the selected face, or for every face with "Apply to all".
  auto timeEdit = [this](void (ProjectDocument::*one)(const fyrnel::FaceRef&, float),
                         void (ProjectDocument::*all)(float)) {
    // The member pointers are copied into the returned handler, which outlives this call; the
    // selected face and the check box are read at each edit, not when connecting.
    return [this, one, all](double v) {
      const fyrnel::FaceRef face = doc_.selected();
      if (!face) return;
      if (all_->isChecked()) (doc_.*all)(static_cast<float>(v));
      else (doc_.*one)(face, static_cast<float>(v));
      emit edited();
    };
  };
  connect(keep_, &ValueField::edited, this, timeEdit(&ProjectDocument::setKeepTime, &ProjectDocument::setAllKeepTimes));
  connect(transform_, &ValueField::edited, this,
          timeEdit(&ProjectDocument::setTransformTime, &ProjectDocument::setAllTransformTimes));
  connect(crop_, &ValueField::edited, this, [this](double v) {
    const fyrnel::FaceRef face = doc_.selected();
    if (!face) return;
    doc_.setCropRatio(face, static_cast<float>(v));
    emit edited();
  });
  // The slot takes no arguments, so the face that faceChanged carries is ignored and the whole
  // dock is read again.
  connect(&doc_, &ProjectDocument::selectionChanged, this, &FaceDock::showFace);
  connect(&doc_, &ProjectDocument::faceChanged, this, &FaceDock::showFace);
  connect(&doc_, &ProjectDocument::facesChanged, this, &FaceDock::showFace);
  connect(&doc_, &ProjectDocument::modesChanged, this, &FaceDock::showFace);
  showFace();
}

void FaceDock::showFace() {
  const fyrnel::FaceRef face = doc_.selected();
  const bool whole = doc_.settings().faceMode() == fyrnel::FaceMode::WholePhoto;
  for (QWidget* w : {static_cast<QWidget*>(keep_), static_cast<QWidget*>(transform_), static_cast<QWidget*>(all_)})
    w->setEnabled(static_cast<bool>(face));
  crop_->setEnabled(face && !whole);
  const fyrnel::FaceModeCrop& mode = doc_.settings().face;
  // The range goes first: a spin box clamps a value to the range it has, so after a mode change
  // the face's ratio could be cut to the old bounds.
  crop_->spinBox()->setRange(mode.cropmin, mode.cropmax);
  // Without a selection the disabled fields keep the numbers they had.
  if (!face) return;
  keep_->setValue(face->keepTime);
  transform_->setValue(face->transformTime);
  if (!whole) crop_->setValue(face->cropRatio);
}
