// The editor's outputs beside sharing: the export options panel and the
// average face of the project's faces.
#include <QPointer>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "faces/AverageFaceMaker.h"
#include "platform/Preferences.h"
#include "share/ExportOptions.h"
#include "share/ExportOptionsPanel.h"
#include "widgets/BottomPanel.h"

void EditorScreen::showExportOptions() {
  pause();
  auto* panel = new ExportOptionsPanel(ExportOptions::load(prefs_), doc_->settings().screenMode);
  QPointer<EditorScreen> self(this);
  connect(panel, &ExportOptionsPanel::optionsChanged, this, [self](const ExportOptions& options) {
    if (!self) return;
    options.save(self->prefs_);
    self->prefs_.synchronize();
    self->glView_->player().setEase(options.ease);
  });
  connect(panel, &ExportOptionsPanel::doneClicked, this, [panel] {
    if (BottomPanel* shown = BottomPanel::containing(panel)) shown->dismiss();
  });
  BottomPanel::show(this, panel, panel->sizeHint().height(), {}, BottomPanel::Style::Centered);
}

AverageFaceMaker* EditorScreen::averageFaceMaker() {
  if (average_ == nullptr) {
    average_ = new AverageFaceMaker(this, *doc_, this);
    // The new face is shown, as a tapped one is.
    connect(average_, &AverageFaceMaker::faceAdded, this, &EditorScreen::faceTapped);
  }
  return average_;
}

void EditorScreen::makeAverageFace() {
  pause();
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  averageFaceMaker()->start();
}
