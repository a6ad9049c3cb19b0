/*
 * Lets the user set two times between 0.1 and 10 seconds and tells listeners about each change. A
 * slider is the source of its own value: its handler reads it, rewrites the label and emits the
 * seconds. The floats stored by the constructor are only the starting values and do not follow the
 * sliders. ondone emits done() and closes nothing itself.
 */
#include "faces/TimingPanel.h"

#include <algorithm>

#include "widgets/TimeTexts.h"
#include "faces/ToolPanelStyle.h"
#include "widgets/BottomPanel.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"
#include "widgets/WindowMetrics.h"

TimingPanel::TimingPanel(float keepSeconds, float transformSeconds, QWidget* parent)
    : QWidget(parent), keepSeconds_(keepSeconds), transformSeconds_(transformSeconds) {
  setObjectName("TimingPanel");
  // Needs the object name set above, because it becomes the selector of the panel's background
  // rule.
  facesui::styleToolPanel(this);
  btndone_ = facesui::makeDoneButton(this);
  // std::clamp is told to work in double because the argument is a float and the limits are
  // doubles; 0.04 becomes 0.1, and 25 becomes 10.
  keepSlider_ = facesui::makeToolSlider(this, kMinTime, kMaxTime, std::clamp<double>(keepSeconds, kMinTime, kMaxTime));
  transformSlider_ = facesui::makeToolSlider(this, kMinTime, kMaxTime, std::clamp<double>(transformSeconds, kMinTime, kMaxTime));
  keepSlider_->setObjectName("slider1");
  transformSlider_->setObjectName("slider2");
  for (ValueSlider* s : {keepSlider_, transformSlider_}) {
    s->setFormatter([](double v) { return ui::tenthsText(static_cast<float>(v)); });
  }
  // The text is taken from the slider, not from the argument, so it shows the limited value from
  // the start.
  keepValueLabel_ = facesui::makeToolLabel(this, ui::tenthsText(static_cast<float>(keepSlider_->value())));
  transformValueLabel_ = facesui::makeToolLabel(this, ui::tenthsText(static_cast<float>(transformSlider_->value())));
  keepValueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  transformValueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titleLabel_ = facesui::makeToolLabel(this, ui::L("Duration"), 17, true);
  keepCaption_ = facesui::makeToolLabel(this, ui::L("Keep time:"));
  transformCaption_ = facesui::makeToolLabel(this, ui::L("Transform time:"));
  connect(keepSlider_, &ValueSlider::valueChanged, this, [this] { onKeepSlider(); });
  connect(transformSlider_, &ValueSlider::valueChanged, this, [this] { onTransformSlider(); });
  connect(btndone_, &QPushButton::clicked, this, &TimingPanel::ondone);
  resize(WindowMetrics::screenRect().width(), facetools::kToolPanelHeight + layout::bottomInset());
}

// The new panel is returned so the caller can connect to its signals; it starts without a parent
// and is handed to BottomPanel.
TimingPanel* TimingPanel::showPanel(QWidget* over, float keepSeconds, float transformSeconds) {
  auto* tool = new TimingPanel(keepSeconds, transformSeconds);
  BottomPanel::show(over, tool, facetools::kToolPanelHeight);
  return tool;
}

void TimingPanel::onKeepSlider() {
  keepValueLabel_->setText(ui::tenthsText(static_cast<float>(keepSlider_->value())));
  emit keepTimeChanged(static_cast<float>(keepSlider_->value()));
}

void TimingPanel::onTransformSlider() {
  transformValueLabel_->setText(ui::tenthsText(static_cast<float>(transformSlider_->value())));
  emit transformTimeChanged(static_cast<float>(transformSlider_->value()));
}

void TimingPanel::ondone() {
  emit done();
}

void TimingPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  titleLabel_->setGeometry(16, 12, 160, 30);
  btndone_->setGeometry(w - 86, 12, 70, 32);
  keepCaption_->setGeometry(16, 60, 120, 30);
  // Slider and texts of a row share a centre line: 52 + 46 / 2 and 60 + 30 / 2 are both 75. The
  // second row lies 48 lower.
  keepSlider_->setGeometry(130, 52, w - 206, 46);
  keepValueLabel_->setGeometry(w - 72, 60, 56, 30);
  transformCaption_->setGeometry(16, 108, 120, 30);
  transformSlider_->setGeometry(130, 100, w - 206, 46);
  transformValueLabel_->setGeometry(w - 72, 108, 56, 30);
}
