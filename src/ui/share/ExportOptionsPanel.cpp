/*
 * Shows the export options in a form and reports each real change as a whole new value. options_
 * holds the truth: showOptions copies it into the boxes, and takeChoices builds a new value from
 * them, stores it, shows it again and emits it. The showing_ flag breaks the loop between the two,
 * because setting a box also fires its change signal. The owner is told only after the panel has
 * been brought up to date.
 */
#include "share/ExportOptionsPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>

#include "render/OutputSize.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"

namespace {

QString pixels(fyrnel::FrameSize size) { return QString("%1 × %2").arg(size.width).arg(size.height); }

// PNG frames and GIFs have no constant quality to choose, so the quality box is disabled for them
// and its number is not read.
bool noQuality(const fyrnel::OutputType& type) {
  return type.container == fyrnel::MovieContainer::Pictures || type.container == fyrnel::MovieContainer::Gif;
}

}  // namespace

ExportOptionsPanel::ExportOptionsPanel(const ExportOptions& options, fyrnel::ScreenMode screenMode, QWidget* parent)
    : QWidget(parent), options_(options), screenMode_(screenMode) {
  setObjectName("exportOptions");
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QString("#exportOptions { background: %1; border-radius: 14px; }"
                        "QLabel { color: white; font-size: 14px; }"
                        "QComboBox, QSpinBox { font-size: 14px; min-height: 28px; }")
                    .arg(ColorConfig::midBarColor().name()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 20);
  layout->setSpacing(12);
  auto* title = new QLabel(ui::L("Movie options"), this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("font-size: 17px; font-weight: bold;");
  layout->addWidget(title);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);
  format_ = new QComboBox(this);
  format_->setObjectName("exportFormat");
  // Added in the order of kOutputTypes, so the box's index is the type index that showOptions sets
  // and takeChoices reads.
  for (const fyrnel::OutputType& type : fyrnel::kOutputTypes) format_->addItem(ui::L(type.label));
  form->addRow(ui::L("Format"), format_);

  size_ = new QComboBox(this);
  size_->setObjectName("exportSize");
  // The item data 0 matches the value of shortSide for the usual size, so this entry and the
  // numbered sides are read and found in the same way.
  size_->addItem(ui::L("Usual (%1)").arg(pixels(fyrnel::defaultFrameSize(screenMode_))), 0);
  for (int side : fyrnel::kShortSides) {
    size_->addItem(QString("%1p (%2)").arg(side).arg(pixels(fyrnel::frameSizeForShortSide(screenMode_, side))), side);
  }
  form->addRow(ui::L("Size"), size_);

  rate_ = new QComboBox(this);
  rate_->setObjectName("exportFrameRate");
  for (int fps : fyrnel::kMovieRates) rate_->addItem(ui::L("%1 frames per second").arg(fps), fps);
  form->addRow(ui::L("Frame rate"), rate_);

  quality_ = new QSpinBox(this);
  quality_->setObjectName("exportQuality");
  form->addRow(ui::L("Quality"), quality_);
  qualityNote_ = new QLabel(this);
  qualityNote_->setWordWrap(true);
  qualityNote_->setStyleSheet("color: rgba(255,255,255,170); font-size: 12px;");
  form->addRow(QString(), qualityNote_);

  ease_ = new QComboBox(this);
  ease_->setObjectName("exportEase");
  ease_->addItem(ui::L("Linear"), static_cast<int>(fyrnel::Ease::Linear));
  ease_->addItem(ui::L("Smooth (ease in and out)"), static_cast<int>(fyrnel::Ease::Smooth));
  form->addRow(ui::L("Transitions"), ease_);
  layout->addLayout(form);
  layout->addStretch(1);

  done_ = new QPushButton(ui::L("Done"), this);
  done_->setObjectName("exportOptionsDone");
  done_->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                               " padding: 10px; font-size: 15px; }")
                           .arg(ColorConfig::activeColor().name()));
  layout->addWidget(done_);

  // Comes before the connections, so filling the boxes for the first time announces nothing.
  showOptions();
  for (QComboBox* box : {format_, size_, rate_, ease_}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { takeChoices(); });
  }
  connect(quality_, &QSpinBox::valueChanged, this, [this] { takeChoices(); });
  connect(done_, &QPushButton::clicked, this, &ExportOptionsPanel::doneClicked);
}

void ExportOptionsPanel::showOptions() {
  showing_ = true;
  format_->setCurrentIndex(options_.type);
  // findData gives -1 for a value that is not in the list; the first entry is shown then, rather
  // than an empty box.
  size_->setCurrentIndex(std::max(0, size_->findData(options_.shortSide)));
  rate_->setCurrentIndex(std::max(0, rate_->findData(options_.fps)));
  ease_->setCurrentIndex(std::max(0, ease_->findData(static_cast<int>(options_.ease))));
  const fyrnel::OutputType& type = options_.outputType();
  const fyrnel::QualityRange range = fyrnel::qualityRange(type.codec);
  // The range has to be set before the value, since a spin box clamps its value to the range it
  // has. Narrowing the range can itself change the old number and fire valueChanged, which
  // showing_ makes takeChoices ignore.
  quality_->setRange(range.best, range.worst);
  quality_->setValue(options_.effectiveQuality());
  quality_->setEnabled(!noQuality(type));
  qualityNote_->setText(noQuality(type) ? ui::L("PNG frames are lossless; a GIF has its own colours.")
                                        : ui::L("Lower is better and larger; %1 usually (%2 to %3).")
                                              .arg(range.standard)
                                              .arg(range.best)
                                              .arg(range.worst));
  showing_ = false;
}

void ExportOptionsPanel::takeChoices() {
  if (showing_) return;
  // Starts from options_ so that withType can decide what happens to the quality when the format
  // changes.
  ExportOptions chosen = options_.withType(format_->currentIndex());
  chosen.shortSide = size_->currentData().toInt();
  chosen.fps = rate_->currentData().toInt();
  chosen.ease = static_cast<fyrnel::Ease>(ease_->currentData().toInt());
  // Just after a change of format the spin box still holds the number for the previous type, so it
  // is read only when the type is unchanged.
  if (chosen.type == options_.type && !noQuality(chosen.outputType())) {
    // If a codec's usual value were 23, picking 23 would store no quality and picking 20 would
    // store 20.
    const int value = quality_->value();
    // The usual value is kept as "usual", so it follows the codec.
    if (value == fyrnel::qualityRange(chosen.outputType().codec).standard) chosen.quality.reset();
    else chosen.quality = value;
  }
  // A signal that leads to the same value ends here, so optionsChanged is sent for real changes
  // only.
  if (chosen == options_) return;
  options_ = chosen;
  // Run again because a new type can bring another range, note and enabled state for the quality.
  // options_ is already the new value, which showOptions reads.
  showOptions();
  emit optionsChanged(options_);
}
