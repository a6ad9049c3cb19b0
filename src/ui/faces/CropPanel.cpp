/*
 * Shows a slider for the crop ratio within the limits of a face mode and reports each move as
 * ratioChanged. "Done" is only signalled, so whoever opened the panel through showPanel() connects
 * to the returned pointer and acts on both signals.
 */
#include "faces/CropPanel.h"

#include <algorithm>

#include "faces/ToolPanelStyle.h"
#include "settings/Settings.h"
#include "widgets/BottomPanel.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"
#include "widgets/WindowMetrics.h"

CropPanel::CropPanel(float nnvalue, const fyrnel::FaceModeCrop& mode, QWidget* parent)
    : QWidget(parent), nnvalue_(nnvalue) {
  setObjectName("CropPanel");
  facesui::styleToolPanel(this);
  btndone_ = facesui::makeDoneButton(this);
  titleLabel_ = facesui::makeToolLabel(this, ui::L("Crop"), 17, true);
  ratioLabel_ = facesui::makeToolLabel(this, ui::L("Ratio:"));
  // A ratio outside the mode's limits opens at the nearer one: with limits 1 and 2, 2.4 shows as
  // 2, while nnvalue_ keeps 2.4. The change signal is connected afterwards, so this is not
  // reported.
  slider_ = facesui::makeToolSlider(this, mode.cropmin, mode.cropmax, std::clamp(nnvalue, mode.cropmin, mode.cropmax));
  slider_->setObjectName("slider");
  slider_->setFormat("%.2f");
  connect(slider_, &ValueSlider::valueChanged, this, [this] { sliderChanged(); });
  connect(btndone_, &QPushButton::clicked, this, &CropPanel::ondone);
  // Moved up by the bottom inset and that much taller, as wide as the screen.
  resize(WindowMetrics::screenRect().width(), facetools::kToolPanelHeight + layout::bottomInset());
}

CropPanel* CropPanel::showPanel(QWidget* over, float nnvalue, const fyrnel::FaceModeCrop& mode) {
  auto* tool = new CropPanel(nnvalue, mode);
  BottomPanel::show(over, tool, facetools::kToolPanelHeight);
  return tool;
}

void CropPanel::sliderChanged() {
  emit ratioChanged(static_cast<float>(slider_->value()));
}

void CropPanel::ondone() {
  emit done();
}

void CropPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // "Done" keeps 86 - 70 = 16 pixels from the right edge, and the slider takes the width left
  // beside its label.
  const int w = width();
  titleLabel_->setGeometry(16, 14, 160, 30);
  btndone_->setGeometry(w - 86, 14, 70, 32);
  ratioLabel_->setGeometry(16, 84, 64, 30);
  slider_->setGeometry(82, 74, w - 100, 50);
}
