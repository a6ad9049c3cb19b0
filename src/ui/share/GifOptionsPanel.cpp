/*
 * Turns a width picked on a slider into a request for a GIF, and reports the finished GIF to the
 * owner as a destination number. The destination buttons share one routine, which asks
 * beforeMaking, covers the host with a progress overlay and calls the maker given to the
 * constructor. The maker's answer takes the overlay down and leads to a notice, an alert or
 * gifMade. No GIF is drawn here, and the destination number is only passed through.
 */
#include "share/GifOptionsPanel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/Alert.h"
#include "widgets/ColorConfig.h"
#include "widgets/Notice.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/SegmentedControl.h"
#include "widgets/Texts.h"
#include "widgets/ValueSlider.h"

GifOptionsPanel::GifOptionsPanel(QWidget* host, Maker make, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), host_(host), make_(std::move(make)), cancel_(std::move(cancel)) {
  viewDidLoad();
}

// Adding 0.5 before the cast rounds the slider's positive values to the nearest pixel: 199.4 gives
// 199 and 199.5 gives 200. The slider's label and makeGif both use this, so the width shown is the
// width asked for.
int GifOptionsPanel::gifWidth(double sliderValue) { return static_cast<int>(sliderValue + 0.5); }

void GifOptionsPanel::viewDidLoad() {
  setObjectName("gifOptions");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QString("#gifOptions { background: %1; border-radius: 14px; }"
                        "QLabel { color: white; }")
                    .arg(ColorConfig::midBarColor().name()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 20);
  layout->setSpacing(12);

  auto* title = new QLabel(ui::L("GIF"), this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("font-size: 17px; font-weight: bold;");
  layout->addWidget(title);

  auto* widthLabel = new QLabel(ui::L("Width"), this);
  widthLabel->setStyleSheet("color: rgba(255,255,255,190); font-size: 13px;");
  layout->addWidget(widthLabel);

  slider = new ValueSlider(this);
  slider->setRange(64, 640);
  slider->setValue(200);
  slider->setFormatter([](double v) { return QString("%1 px").arg(gifWidth(v)); });
  slider->setAlwaysShowsValue(true);
  slider->setMinimumTrackColor(ColorConfig::activeColor());
  layout->addWidget(slider);

  control = new SegmentedControl({ui::L("Small"), ui::L("Medium"), ui::L("Large")}, this);
  // Set before the signal is connected, so this first selection cannot call onseg. Index 1 matches
  // the 200 the slider already holds.
  control->setSelectedIndex(1);
  connect(control, &SegmentedControl::selectedIndexChanged, this, [this](int index) { onseg(index); });
  layout->addWidget(control);
  layout->addSpacing(6);

  auto makeButton = [this, layout](const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 10px;"
                                  " font-size: 15px; } QPushButton:pressed { background: %2; }")
                              .arg(ColorConfig::activeColor().name(), ColorConfig::activeColor().darker(130).name()));
    layout->addWidget(button);
    return button;
  };
  emailButton = makeButton(ui::L("Email"));
  saveButton = makeButton(ui::L("Save GIF…"));
  otherAppButton = makeButton(ui::L("Other application"));
  connect(emailButton, &QPushButton::clicked, this, &GifOptionsPanel::onemail);
  connect(saveButton, &QPushButton::clicked, this, &GifOptionsPanel::onsave);
  connect(otherAppButton, &QPushButton::clicked, this, &GifOptionsPanel::onother);
}

void GifOptionsPanel::onseg(int index) {
  static const double presets[] = {128, 200, 480};
  // Keeps the index inside the three presets; -1 or 3 would read past the array.
  if (index < 0 || index > 2) return;
  slider->setValue(presets[index]);
}

void GifOptionsPanel::onemail() { makeGif(7); }
void GifOptionsPanel::onsave() { makeGif(8); }
void GifOptionsPanel::onother() { makeGif(9); }

void GifOptionsPanel::makeGif(int destination) {
  if (host_ == nullptr || !make_) return;
  // Asked before the overlay goes up, so a dialog opened by the hook is not covered by it. A hook
  // that is not set counts as consent.
  if (beforeMaking && !beforeMaking(destination)) return;
  const int width = gifWidth(slider->value());
  ProgressOverlay* hud = ProgressOverlay::show(host_, ui::L("Making GIF"));
  QPointer<ProgressOverlay> progress(hud);
  // Cancelling is only a request: the overlay stays, with its new text, until the maker calls back
  // below and dismisses it.
  hud->setCancelAction([progress, cancel = cancel_] {
    if (cancel) cancel();
    if (progress) progress->setStatus(ui::L("Cancelling…"));
  });
  QPointer<GifOptionsPanel> self(this);
  QPointer<QWidget> host(host_);
  // One GIF at a time: the overlay blocks the window until this one is made.
  make_(width, [progress, self, host, destination](bool made, bool cancelled, const QString& why) {
    if (progress) progress->dismiss();
    // Tested before made, because a cancelled GIF is not made either and would otherwise be shown
    // as a failure.
    if (cancelled) {
      if (host) Notice::show(host, ui::L("The GIF was cancelled."));
    } else if (!made) {
      if (host) Alert::show(host, ui::L("GIF"), ui::L("The GIF could not be made: %1").arg(why), {ui::L("OK")});
    } else if (self) {
      emit self->gifMade(destination);
    }
  });
}
