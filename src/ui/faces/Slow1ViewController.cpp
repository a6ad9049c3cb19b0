/*
 * Builds a bottom panel with two time sliders and passes their moves on as signals. The
 * constructor creates and connects the controls, and resizeEvent places them. A slider move runs
 * onslider1 or onslider2, which refreshes the number beside that slider and then emits the new
 * seconds. Moves are not written back, so nnvalue1() and nnvalue2() keep returning the numbers
 * given at construction.
 */
#include "faces/Slow1ViewController.h"

#include <algorithm>

#include "widgets/TimeTexts.h"
#include "faces/ToolPanelStyle.h"
#include "widgets/BottomPanel.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"
#include "widgets/Vel1Device.h"

Slow1ViewController::Slow1ViewController(float nnvalue1, float nnvalue2, QWidget* parent)
    : QWidget(parent), nnvalue1_(nnvalue1), nnvalue2_(nnvalue2) {
  setObjectName("Slow1ViewController");
  // The style sheet addresses the panel by its object name, so the name has to be set before this
  // call.
  facesui::styleToolPanel(this);
  btndone_ = facesui::makeDoneButton(this);
  // Only the slider gets the limited value: a time of 0 starts it at 0.1, and 12 starts it at 10.
  slider1_ = facesui::makeToolSlider(this, kMinTime, kMaxTime, std::clamp<double>(nnvalue1, kMinTime, kMaxTime));
  slider2_ = facesui::makeToolSlider(this, kMinTime, kMaxTime, std::clamp<double>(nnvalue2, kMinTime, kMaxTime));
  slider1_->setObjectName("slider1");
  slider2_->setObjectName("slider2");
  for (ValueSlider* s : {slider1_, slider2_}) {
    s->setFormatter([](double v) { return ui::tenthsText(static_cast<float>(v)); });
  }
  text1_ = facesui::makeToolLabel(this, ui::tenthsText(static_cast<float>(slider1_->value())));
  text2_ = facesui::makeToolLabel(this, ui::tenthsText(static_cast<float>(slider2_->value())));
  text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text3_ = facesui::makeToolLabel(this, ui::L("Duration"), 17, true);
  text4_ = facesui::makeToolLabel(this, ui::L("Keep time:"));
  text5_ = facesui::makeToolLabel(this, ui::L("Transform time:"));
  // Connected after the starting values are in place, so building the panel emits no time change.
  connect(slider1_, &ValueSlider::valueChanged, this, [this] { onslider1(); });
  connect(slider2_, &ValueSlider::valueChanged, this, [this] { onslider2(); });
  connect(btndone_, &QPushButton::clicked, this, &Slow1ViewController::ondone);
  resize(Vel1Device::screenRect().width(), facetools::kToolPanelHeight + layout::bottomInset());
}

Slow1ViewController* Slow1ViewController::showPanel(QWidget* over, float nnvalue1, float nnvalue2) {
  auto* tool = new Slow1ViewController(nnvalue1, nnvalue2);
  BottomPanel::show(over, tool, facetools::kToolPanelHeight);
  return tool;
}

void Slow1ViewController::onslider1() {
  text1_->setText(ui::tenthsText(static_cast<float>(slider1_->value())));
  emit keepTimeChanged(static_cast<float>(slider1_->value()));
}

void Slow1ViewController::onslider2() {
  text2_->setText(ui::tenthsText(static_cast<float>(slider2_->value())));
  emit transformTimeChanged(static_cast<float>(slider2_->value()));
}

void Slow1ViewController::ondone() {
  emit done();
}

void Slow1ViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  text3_->setGeometry(16, 12, 160, 30);
  btndone_->setGeometry(w - 86, 12, 70, 32);
  text4_->setGeometry(16, 60, 120, 30);
  // The slider ends at w - 76, 4 pixels before its number, whose right edge lines up with the
  // button's at w - 16.
  slider1_->setGeometry(130, 52, w - 206, 46);
  text1_->setGeometry(w - 72, 60, 56, 30);
  text5_->setGeometry(16, 108, 120, 30);
  slider2_->setGeometry(130, 100, w - 206, 46);
  text2_->setGeometry(w - 72, 108, 56, 30);
}
