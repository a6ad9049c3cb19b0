/*
 * Offers the project's mode, eye alignment and repetition as a combo box and two check boxes, and
 * keeps them in step with the document. The user's choices go to the editor, or for the repeat
 * mode into the document's settings. The document answers with settingsChanged or projectReplaced,
 * and showProject then sets the widgets again. While it does so showing_ is true, so that the
 * handlers do not take its changes for the user's.
 */
#include "docks/ProjectDock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include "document/ProjectDocument.h"
#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "widgets/Texts.h"

namespace {
struct Mode {
  fyrnel::ScreenMode screen;
  fyrnel::FaceMode face;
};
// In the order of the mode box.
constexpr Mode kModes[] = {{fyrnel::ScreenMode::Portrait, fyrnel::FaceMode::WholePhoto},
                           {fyrnel::ScreenMode::Landscape, fyrnel::FaceMode::WholePhoto},
                           {fyrnel::ScreenMode::Square, fyrnel::FaceMode::Headshot},
                           {fyrnel::ScreenMode::Square, fyrnel::FaceMode::Face}};
}  // namespace

ProjectDock::ProjectDock(EditorScreen& editor, QWidget* parent)
    : QDockWidget(ui::L("Project"), parent), editor_(editor) {
  setObjectName("projectDock");
  auto* body = new QWidget(this);
  auto* form = new QFormLayout(body);
  mode_ = new QComboBox(body);
  mode_->addItems({ui::L("Portrait mode"), ui::L("Landscape mode"), ui::L("Headshot mode"), ui::L("Face mode")});
  mode_->setAccessibleName(ui::L("Mode"));
  mode_->setAccessibleDescription(ui::L("The movie's shape and how each face is cropped"));
  align_ = new QCheckBox(ui::L("Align eyes"), body);
  align_->setAccessibleDescription(ui::L("Turns and scales every face so that its eyes are level and in the same place."));
  repeat_ = new QCheckBox(ui::L("Repeatable"), body);
  repeat_->setAccessibleDescription(ui::L("The movie turns the last face back into the first"));
  form->addRow(ui::L("Mode:"), mode_);
  form->addRow(QString(), align_);
  form->addRow(QString(), repeat_);
  setWidget(body);

  ProjectDocument& doc = editor_.document();
  // The index is a row of kModes, so the box's texts and that table must stay in the same order.
  connect(mode_, &QComboBox::activated, this, [this](int index) {
    if (showing_ || index < 0 || index >= static_cast<int>(std::size(kModes))) return;
    const Mode m = kModes[index];
    const fyrnel::MorphSettings& s = editor_.document().settings();
    // activated also comes when the current entry is picked again; that must not become an edit.
    if (m.screen == s.screenMode && m.face == s.faceMode()) return;
    editor_.changeModes(m.screen, m.face, false);
  });
  connect(align_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    const fyrnel::MorphSettings& s = editor_.document().settings();
    editor_.changePlacement(s.screenMode, s.faceMode(), true, on);
  });
  connect(repeat_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    // setSettings takes a whole set of settings, so one field is changed in a copy of the current
    // ones.
    fyrnel::MorphSettings s = editor_.document().settings();
    s.repeatMode = on ? fyrnel::RepeatMode::Loop : fyrnel::RepeatMode::EndOnLast;
    editor_.document().setSettings(s);
    editor_.morphView()->player().updateDuration();
  });
  connect(&doc, &ProjectDocument::settingsChanged, this, &ProjectDock::showProject);
  connect(&doc, &ProjectDocument::projectReplaced, this, &ProjectDock::showProject);
  showProject();
}

void ProjectDock::showProject() {
  const fyrnel::MorphSettings& s = editor_.document().settings();
  showing_ = true;
  for (int i = 0; i < static_cast<int>(std::size(kModes)); ++i) {
    // Both parts must match, since Square occurs twice: with Headshot it is row 2, with Face row
    // 3.
    if (kModes[i].screen == s.screenMode && kModes[i].face == s.faceMode()) mode_->setCurrentIndex(i);
  }
  align_->setChecked(s.face.alignEyes);
  repeat_->setChecked(s.repeatMode == fyrnel::RepeatMode::Loop);
  showing_ = false;
}
