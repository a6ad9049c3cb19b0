/*
 * Shows a labelled slider and passes each of its changes on as timeChanged, in seconds. The owner
 * connects to that signal and keeps the value; nnvalue_ stays at the time the panel was opened
 * with.
 */
#include "editor/TimeSliderPanel.h"

#include <QLabel>

#include "widgets/TimeTexts.h"
#include "widgets/KitStyle.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"

TimeSliderPanel::TimeSliderPanel(float nnvalue, int nnindex, QWidget* parent)
    : QWidget(parent), nnvalue_(nnvalue), nnindex_(nnindex) {
  setObjectName("TimeSliderPanel");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet("#TimeSliderPanel { background: rgb(51, 51, 51); }");
  label_ = new QLabel(ui::L("Adjust time"), this);
  label_->setStyleSheet("color: white; background: transparent;");
  label_->setFont(kit::font(15, QFont::DemiBold));
  slider_ = new ValueSlider(this);
  slider_->setObjectName("timeSlider");
  slider_->setRange(0.1, 10.0);
  // Set before valueChanged is connected, so opening the panel does not report a change.
  slider_->setValue(nnvalue);
  slider_->setFormatter([](double v) { return ui::tenthsText(static_cast<float>(v)); });
  slider_->setMinimumTrackColor(kit::tintColor());
  connect(slider_, &ValueSlider::valueChanged, this, [this] { onslider(); });
}

void TimeSliderPanel::onslider() {
  emit timeChanged(static_cast<float>(slider_->value()));
}

// The slider ends at 50 + 36 = 86, inside the 100 pixels of kPanelHeight.
void TimeSliderPanel::resizeEvent(QResizeEvent*) {
  label_->setGeometry(20, 12, width() - 40, 24);
  slider_->setGeometry(20, 50, width() - 40, 36);
}
