/*
 * Builds the crop tool's title, ratio slider and "Done" button and places them by hand. Slider
 * moves and clicks on "Done" leave as signals, and nothing here changes a face, so whoever opened
 * the tool has to connect to them. The tool does not close itself on "Done" either.
 */
#include "faces/CropViewController.h"

#include <algorithm>

#include "faces/ToolPanelStyle.h"
#include "settings/Settings.h"
#include "widgets/BottomPanel.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"
#include "widgets/Vel1Device.h"

CropViewController::CropViewController(float nnvalue, const fyrnel::FaceModeCrop& mode, QWidget* parent)
    : QWidget(parent), nnvalue_(nnvalue) {
  setObjectName("CropViewController");
  facesui::styleToolPanel(this);
  btndone_ = facesui::makeDoneButton(this);
  text1_ = facesui::makeToolLabel(this, ui::L("Crop"), 17, true);
  text2_ = facesui::makeToolLabel(this, ui::L("Ratio:"));
  // The start value is clamped for the slider only; nnvalue_ keeps the number as passed.
  // std::clamp needs cropmin <= cropmax.
  slider_ = facesui::makeToolSlider(this, mode.cropmin, mode.cropmax, std::clamp(nnvalue, mode.cropmin, mode.cropmax));
  slider_->setObjectName("slider");
  slider_->setFormat("%.2f");
  connect(slider_, &ValueSlider::valueChanged, this, [this] { sliderChanged(); });
  connect(btndone_, &QPushButton::clicked, this, &CropViewController::ondone);
  // Moved up by the bottom inset and that much taller, as wide as the screen.
  resize(Vel1Device::screenRect().width(), facetools::kToolPanelHeight + layout::bottomInset());
}

CropViewController* CropViewController::showPanel(QWidget* over, float nnvalue, const fyrnel::FaceModeCrop& mode) {
  auto* tool = new CropViewController(nnvalue, mode);
  BottomPanel::show(over, tool, facetools::kToolPanelHeight);
  return tool;
}

void CropViewController::sliderChanged() {
  emit ratioChanged(static_cast<float>(slider_->value()));
}

void CropViewController::ondone() {
  emit done();
}

void CropViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  text1_->setGeometry(16, 14, 160, 30);
  // Both right edges follow the width: at w = 400 the button spans 314 to 384 and the slider 82 to
  // 382.
  btndone_->setGeometry(w - 86, 14, 70, 32);
  text2_->setGeometry(16, 84, 64, 30);
  slider_->setGeometry(82, 74, w - 100, 50);
}
