/*
 * Turns tool bar, panel and slider input into changes of the working copy dobj_, and keeps a
 * player in step with it. A tool opens either the trim screen, whose answer arrives in takeRange,
 * or a panel whose sliders write to the new... members; goclose carries these into dobj_ once the
 * panel is closed. Each accepted change ends in rebuild, which makes a new item from dobj_ and
 * hands it to the player. In the other direction the player's signals move the slider and the time
 * texts, with dur_ converting between seconds and slider position. onapply emits a copy of the
 * project's setting with the edits filled in.
 */
#include "music/MusicEditScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cfloat>
#include <cmath>
#include <filesystem>

#include "audio/MusicLists.h"
#include "music/MusicPanel.h"
#include "music/MusicScreenSetup.h"
#include "music/MusicTrimScreen.h"
#include "platform/Log.h"
#include "widgets/Alert.h"
#include "widgets/ButtonTips.h"
#include "widgets/ClickToJump.h"
#include "widgets/ColorConfig.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

namespace {

constexpr int kToolBarHeight = 60;
constexpr int kControlBarHeight = 44;
// Panel sliders work in hundredths.
constexpr double kSteps = 100.0;

// The tag of an entry is a Tool value, which the entryTapped handler casts back, so the order of
// the entries does not decide what a tap does.
const std::vector<ToolBarItem>& editEntries() {
  static const std::vector<ToolBarItem> entries = {
      ToolBarItem::make("Trim", "atrim.png", int(MusicEditScreen::Tool::Trim)),
      ToolBarItem::make("Slow", "aspeed.png", int(MusicEditScreen::Tool::Speed)),
      ToolBarItem::make("Volume", "avolume.png", int(MusicEditScreen::Tool::Volume)),
      ToolBarItem::make("Fade", "fade.png", int(MusicEditScreen::Tool::Fades)),
  };
  return entries;
}

const char* kPositionSliderStyle =
    "QSlider::groove:horizontal { height: 3px; background: rgba(255,255,255,70); border-radius: 1px; }"
    "QSlider::sub-page:horizontal { background: #5ab4e8; border-radius: 1px; }"
    "QSlider::handle:horizontal { background: white; border: 3px solid #5ab4e8; width: 12px; height: 12px;"
    " margin: -8px 0; border-radius: 9px; }";

const char* kPanelSliderStyle =
    "QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,160); border-radius: 2px; }"
    "QSlider::sub-page:horizontal { background: #e01e37; border-radius: 2px; }"
    "QSlider::handle:horizontal { background: white; border: 2px solid #e83e8c; width: 16px; height: 16px;"
    " margin: -8px 0; border-radius: 10px; }";

QLabel* whiteLabel(QWidget* parent, const QRect& frame, int px = 14) {
  auto* l = new QLabel(parent);
  l->setGeometry(frame);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QString("color: white; font-size: %1px; font-weight: 600;").arg(px));
  return l;
}

// QSlider holds whole numbers, so the limits and the value are scaled by kSteps and rounded: -2 to
// 2 becomes -200 to 200, and 1.234 becomes 123. The value is clamped before scaling; sliderValue
// divides by the same factor to get back.
QSlider* panelSlider(QWidget* parent, const QRect& frame, double from, double to, double value) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setGeometry(frame);
  s->setStyleSheet(kPanelSliderStyle);
  s->setRange(static_cast<int>(std::lround(from * kSteps)), static_cast<int>(std::lround(to * kSteps)));
  s->setValue(static_cast<int>(std::lround(std::clamp(value, from, to) * kSteps)));
  s->setTracking(true);
  return s;
}

double sliderValue(const QSlider* s) { return s->value() / kSteps; }

// The name the music list shows for the setting's source.
QString musicName(const fyrnel::MusicSetting& m) {
  const std::string url = m.musicurl.value_or("");
  if (url.empty()) return {};
  // The meaning of the address depends on musictype: type 0 is looked up as a track, types 1 and 2
  // are file paths whose name is shown without folder and extension ("a/trip.mp4" gives "trip"),
  // and other types go through folderDisplayName.
  if (m.musictype == 0) return QString::fromStdString(fyrnel::trackDisplayName(url));
  if (m.musictype == 1 || m.musictype == 2) return QString::fromStdString(std::filesystem::path(url).stem().string());
  return QString::fromStdString(fyrnel::folderDisplayName(url));
}

// The logarithm exists only above zero, so zero, negative values and NaN give the lower limit; the
// negated test is what catches NaN. With limits -5 and 5, a volume of 2 gives 1, 0.5 gives -1 and
// 0 gives -5.
double log2Clamped(double v, double lo, double hi) {
  if (!(v > 0)) return lo;
  return std::clamp(std::log2(v), lo, hi);
}

}  // namespace

MusicEditScreen::MusicEditScreen(std::shared_ptr<fyrnel::Project> project, QWidget* parent)
    : Screen(parent), project_(std::move(project)) {
  setTakesPlainKeys(true);
  setUpMusicScreen(*this, ui::L("Edit Music"), [this] { onapply(); }, [this] { oncancel(); });
  setFocusPolicy(Qt::StrongFocus);

  if (project_ && project_->music) {
    dobj_ = project_->music->dvobj();
    musiclen_ = project_->music->musiclen;
  }
  // dobj_ is never null from here on, even without a project or music, so the other methods use it
  // unchecked. It must be set before the player below is created from it.
  if (!dobj_) dobj_ = std::make_shared<fyrnel::MusicMixBuilder>();

  const QRect screen = WindowMetrics::screenRect();
  tt_ = ToolBar::createTabBar(QRectF(0, screen.height() - kToolBarHeight, screen.width(), kToolBarHeight), 0, this);
  tt_->setBundle("newui");
  tt_->setNocheck(1);
  tt_->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  connect(tt_, &ToolBar::entryTapped, this, [this](qint64 tag, int) {
    // The tag is checked before the cast, so a value outside the enumeration never reaches the
    // switch in useTool.
    if (tag >= int(Tool::Trim) && tag <= int(Tool::Fades)) useTool(static_cast<Tool>(tag));
  });
  tt_->setEntries(editEntries());

  controlBar_ = new QWidget(this);
  controlBar_->setAutoFillBackground(true);
  QPalette bar = controlBar_->palette();
  bar.setColor(QPalette::Window, ColorConfig::midBarColor());
  controlBar_->setPalette(bar);
  playOrPauseBtn_ = new QToolButton(controlBar_);
  playOrPauseBtn_->setGeometry(10, 2, 40, 40);
  playOrPauseBtn_->setCheckable(true);
  playOrPauseBtn_->setAutoRaise(true);
  playOrPauseBtn_->setIconSize(QSize(24, 24));
  // The button and the position slider take no keyboard focus; otherwise they could receive the
  // space key in place of keyPressEvent.
  playOrPauseBtn_->setFocusPolicy(Qt::NoFocus);
  connect(playOrPauseBtn_, &QToolButton::clicked, this, [this] { onplay(); });
  textLeft_ = whiteLabel(controlBar_, QRect(50, 0, 50, kControlBarHeight), 13);
  textLeft_->setText("0:00");
  textRight_ = whiteLabel(controlBar_, QRect(0, 0, 50, kControlBarHeight), 13);
  textRight_->setText("0:00");
  slider_ = new QSlider(Qt::Horizontal, controlBar_);
  // The position is kept in thousandths of the length, whatever the music's length is; sliderMoved
  // receives it as a fraction from 0 to 1.
  slider_->setRange(0, 1000);
  slider_->setStyleSheet(kPositionSliderStyle);
  slider_->setFocusPolicy(Qt::NoFocus);
  ui::makeClickJump(slider_);
  connect(slider_, &QSlider::sliderMoved, this, [this](int v) { sliderMoved(v / 1000.0); });
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    // A click on the groove jumps there (reported as a move before the
    // handle is down; the value is set once the action has been reported);
    // it moves the player too. A drag reports through sliderMoved.
    const bool jump = action == QAbstractSlider::SliderMove && !slider_->isSliderDown();
    if (jump || action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub) {
      QTimer::singleShot(0, this, [this] { sliderMoved(slider_->value() / 1000.0); });
    }
  });

  player_ = MusicPreviewPlayer::createForItem(QRect(), dobj_->recreateAss(fyrnel::kNoLengthLimit), this);
  connect(player_, &MusicPreviewPlayer::readyToPlay, this, [] { fyrnel::debugLine("can play"); });
  connect(player_, &MusicPreviewPlayer::lengthKnown, this, &MusicEditScreen::playerLengthKnown);
  connect(player_, &MusicPreviewPlayer::positionChanged, this, &MusicEditScreen::playerPositionChanged);
  connect(player_, &MusicPreviewPlayer::playbackFinished, this, &MusicEditScreen::playerFinished);
  if (project_ && project_->music) player_->setCaption(musicName(*project_->music));
  updatePlayButton();
}

// The panel is closed without a callback, so goclose does not run. The player is a child widget
// and is deleted by the base class, after this class's members are gone; cutting its connections
// first keeps a late signal from reaching them.
MusicEditScreen::~MusicEditScreen() {
  if (panelView_) panelView_->close({});
  disconnect(player_, nullptr, this, nullptr);
}

void MusicEditScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  const int w = width(), h = height();
  tt_->setGeometry(0, h - kToolBarHeight, w, kToolBarHeight);
  controlBar_->setGeometry(0, h - kToolBarHeight - kControlBarHeight, w, kControlBarHeight);
  // 150 is the space beside the slider: 100 on the left for the play button and the elapsed time,
  // 50 on the right for the length. The lower limits here and for the player keep the sizes from
  // going negative in a very small window.
  slider_->setGeometry(100, 0, std::max(10, w - 150), kControlBarHeight);
  textRight_->setGeometry(w - 50, 0, 50, kControlBarHeight);
  player_->setGeometry(0, 0, w, std::max(0, h - kToolBarHeight - kControlBarHeight));
}

void MusicEditScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    onplay();
    return;
  }
  Screen::keyPressEvent(event);
}

// Negative, infinite and NaN times count as 0, since converting them to int would be meaningless
// or undefined. Fractions are cut off, so 125.9 gives "2:05".
QString MusicEditScreen::timeText(double seconds) {
  const int whole = seconds > 0 && std::isfinite(seconds) ? static_cast<int>(seconds) : 0;
  return QString::asprintf("%d:%02d", whole / 60, whole % 60);
}

QString MusicEditScreen::speedText(float rate) { return QString::asprintf("Speed: %.1f", rate == 0 ? 1.0 : rate); }

// Takes the slider's value, not the volume factor: a factor of 2 is slider value 1 and reads "Vol:
// 6.0 db".
QString MusicEditScreen::volumeText(float value) { return QString::asprintf("Vol: %.1f db", 6.0 * value); }

// The button is checkable and flips itself when clicked, so its state is set again from the player
// here. Methods that start or pause the player call this afterwards to keep the picture right.
void MusicEditScreen::updatePlayButton() {
  const bool playing = player_->isPlaying();
  playOrPauseBtn_->setChecked(playing);
  playOrPauseBtn_->setIcon(ui::uiIcon(playing ? "pause.png" : "playgo.png"));
  playOrPauseBtn_->setToolTip(ui::pictureTip(playing ? "pause.png" : "playgo.png"));
}

void MusicEditScreen::onplay() {
  if (player_->isPlaying()) {
    player_->pause();
    player_->stopAnim();
  } else {
    player_->play();
    player_->anim();
  }
  updatePlayButton();
}

// Playback is paused first, so the position stays where the user put it. With dur_ at 200, a value
// of 0.25 seeks to 50 seconds and shows "0:50".
void MusicEditScreen::sliderMoved(double value) {
  player_->pause();
  player_->stopAnim();
  updatePlayButton();
  const double t = dur_ * value;
  player_->seekToTime(static_cast<float>(t));
  textLeft_->setText(timeText(t));
}

void MusicEditScreen::playerLengthKnown(double x) {
  if (x == 0 || x >= FLT_MAX) {
    // With no usable length dur_ becomes 1 rather than 0, so the division in playerPositionChanged
    // still works and sliderMoved has a length to multiply by.
    dur_ = 1;
    textRight_->setText("--:--");
    return;
  }
  dur_ = static_cast<float>(x);
  textRight_->setText(timeText(x));
}

void MusicEditScreen::playerPositionChanged(double x) {
  if (dur_ <= 0) return;
  // While the user holds the handle the player must not pull it away. Setting the value from code
  // does not emit sliderMoved, so this causes no seek back into the player. With dur_ at 200, 50
  // seconds gives 250; results above 1000 are limited by the slider's range.
  if (!slider_->isSliderDown()) slider_->setValue(static_cast<int>(std::lround(1000.0 * x / dur_)));
  textLeft_->setText(timeText(x));
}

// Returns to the start as well as pausing, so the next onplay begins from the beginning.
void MusicEditScreen::playerFinished() {
  player_->pause();
  player_->stopAnim();
  player_->seekToTime(0);
  slider_->setValue(0);
  textLeft_->setText(timeText(0));
  updatePlayButton();
}

void MusicEditScreen::useTool(Tool tool) {
  player_->pause();
  player_->stopAnim();
  updatePlayButton();
  switch (tool) {
    case Tool::Trim: openTrim(); break;
    case Tool::Speed: showPanel(SpeedPanel); break;
    case Tool::Volume: showPanel(VolumePanel); break;
    case Tool::Fades: showPanel(FadePanel); break;
  }
}

QSlider* MusicEditScreen::panelSlider(int i) const {
  if (i < 0 || i > 1) return nullptr;
  return panelSlider_[i];
}

// Fills the new... members from dobj_ and builds the controls for one kind of panel. A second
// panel is refused while one is open, because panel_ and the control pointers describe a single
// panel.
void MusicEditScreen::showPanel(int kind) {
  if (panelView_) return;
  panel_ = kind;
  const bool fades = kind == FadePanel;
  panelView_ = MusicPanel::show(this, QSize(fades ? 250 : 200, 150));
  QWidget* card = panelView_->card();
  connect(panelView_, &MusicPanel::closeRequested, this, [this] { closePanel(); });
  // Only the fades panel has a second slider and only the other two have panelLabel_, so both are
  // cleared before the chosen branch sets its own.
  panelSlider_[1] = nullptr;
  panelLabel_ = nullptr;
  if (kind == SpeedPanel) {
    newrate_ = dobj_->rate;
    panelLabel_ = whiteLabel(card, QRect(0, 30, 200, 30), 16);
    panelLabel_->setText(speedText(newrate_));
    // The leading :: picks the free function above; inside the class the plain name means the
    // member that returns a slider by index.
    panelSlider_[0] = ::panelSlider(card, QRect(20, 85, 160, 30), -2, 2, log2Clamped(newrate_ == 0 ? 1 : newrate_, -2, 2));
    // Connected after the slider has its first value, so newrate_ keeps the exact rate until the
    // user moves the handle. A rate of 1.5 sits at step 58, which would read back as about 1.495
    // and make goclose see a change that nobody made. The volume and fade branches depend on the
    // same order.
    connect(panelSlider_[0], &QSlider::valueChanged, this, [this] {
      newrate_ = static_cast<float>(std::pow(2.0, sliderValue(panelSlider_[0])));
      panelLabel_->setText(speedText(newrate_));
    });
  } else if (kind == VolumePanel) {
    newvol_ = dobj_->vol;
    // A volume of 0 puts the handle at -5, while newvol_ stays 0 as long as the handle is not
    // moved.
    const double at = log2Clamped(newvol_, -5, 5);
    panelLabel_ = whiteLabel(card, QRect(0, 30, 200, 30), 16);
    panelLabel_->setText(volumeText(static_cast<float>(at)));
    panelSlider_[0] = ::panelSlider(card, QRect(20, 85, 160, 30), -5, 5, at);
    connect(panelSlider_[0], &QSlider::valueChanged, this, [this] {
      const double v = sliderValue(panelSlider_[0]);
      newvol_ = static_cast<float>(std::pow(2.0, v));
      panelLabel_->setText(volumeText(static_cast<float>(v)));
    });
  } else {
    newfadein_ = dobj_->fadein;
    newfadeout_ = dobj_->fadeout;
    auto* in = whiteLabel(card, QRect(8, 30, 80, 30), 13);
    in->setText(ui::L("Fade in:"));
    in->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* out = whiteLabel(card, QRect(8, 80, 80, 30), 13);
    out->setText(ui::L("Fade out:"));
    out->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panelSlider_[0] = ::panelSlider(card, QRect(90, 30, 100, 30), 0, 10, newfadein_);
    panelSlider_[1] = ::panelSlider(card, QRect(90, 80, 100, 30), 0, 10, newfadeout_);
    fadeInLabel_ = whiteLabel(card, QRect(192, 30, 55, 30), 13);
    fadeOutLabel_ = whiteLabel(card, QRect(192, 80, 55, 30), 13);
    fadeInLabel_->setText(QString::asprintf("%.1f s", newfadein_));
    fadeOutLabel_->setText(QString::asprintf("%.1f s", newfadeout_));
    connect(panelSlider_[0], &QSlider::valueChanged, this, [this] {
      newfadein_ = static_cast<float>(sliderValue(panelSlider_[0]));
      fadeInLabel_->setText(QString::asprintf("%.1f s", newfadein_));
    });
    connect(panelSlider_[1], &QSlider::valueChanged, this, [this] {
      newfadeout_ = static_cast<float>(sliderValue(panelSlider_[1]));
      fadeOutLabel_->setText(QString::asprintf("%.1f s", newfadeout_));
    });
  }
  // The card already shows: what was added to it must be shown too.
  for (QWidget* w : card->findChildren<QWidget*>()) w->show();
  // Focus on the first slider lets the arrow keys change the value at once.
  if (panelSlider_[0]) panelSlider_[0]->setFocus();
}

// Ignores a repeated request while the panel is already closing. The guarded pointer covers the
// case that the screen is deleted before the closing callback runs.
void MusicEditScreen::closePanel() {
  if (!panelView_ || panelView_->isClosing()) return;
  QPointer<MusicEditScreen> self(this);
  panelView_->close([self] {
    if (self) self->goclose();
  });
}

// Compares the panel's values with dobj_ and rebuilds the preview only on a difference, since a
// rebuild interrupts playback. panel_ still holds the kind of the panel just closed and selects
// what is compared.
void MusicEditScreen::goclose() {
  panelView_ = nullptr;
  if (panel_ == SpeedPanel) {
    if (newrate_ != dobj_->rate) {
      dobj_->rate = newrate_;
      player_->pause();
      // A new rate changes how long the music plays, so the old time would point to another place
      // in it; the preview starts over. Volume and fades leave the times alone and keep the
      // position.
      player_->seekToTime(0);
      rebuild(false);
      slider_->setValue(0);
      textLeft_->setText(timeText(0));
    }
  } else if (panel_ == VolumePanel) {
    if (newvol_ != dobj_->vol) {
      dobj_->vol = newvol_;
      rebuild(true);
    }
  } else if (panel_ == FadePanel) {
    if (newfadein_ != dobj_->fadein || newfadeout_ != dobj_->fadeout) {
      dobj_->fadein = newfadein_;
      dobj_->fadeout = newfadeout_;
      rebuild(true);
    }
  }
  updatePlayButton();
}

void MusicEditScreen::rebuild(bool keepPosition) {
  // The position has to be read before the item is switched, since afterwards the player works on
  // the new item.
  const float at = player_->nowplaytime();
  player_->pause();
  player_->stopAnim();
  auto item = dobj_->recreateAss(fyrnel::kNoLengthLimit);
  player_->switchToItem(item);
  // musiclen_ follows the rebuilt music and is written into the setting by onapply. When nothing
  // could be built, the previous length stays.
  if (item && item->ass) musiclen_ = static_cast<float>(item->ass->duration());
  if (keepPosition) player_->seekToTime(at);
  updatePlayButton();
}

void MusicEditScreen::openTrim() {
  std::shared_ptr<fyrnel::media::Asset> asset =
      project_ && project_->music ? project_->music->fullvideoass() : nullptr;
  if (!asset) {
    Alert::show(this, QString(), ui::L("The music file cannot be opened."), {ui::L("OK")});
    return;
  }
  if (ProgressOverlay* hud = ProgressOverlay::show(this, QString())) hud->dismiss(500);
  auto* trim = new MusicTrimScreen;
  trim->setAsset(asset);
  // The trim screen knows the mode as a number, 0 for Keep and 1 for Cut; takeRange translates it
  // back, treating every value but 0 as Cut.
  trim->setRange(dobj_->st, dobj_->et, dobj_->mode == fyrnel::MusicRangeMode::Keep ? 0 : 1);
  connect(trim, &MusicTrimScreen::rangeChanged, this, &MusicEditScreen::takeRange);
  presentModal(trim);
}

// Writes the range straight to dobj_, without a comparison, and restarts the preview, because a
// time in the old range need not exist in the new one.
void MusicEditScreen::takeRange(float start, float end, int mode) {
  dobj_->st = start;
  dobj_->et = end;
  dobj_->mode = mode == 0 ? fyrnel::MusicRangeMode::Keep : fyrnel::MusicRangeMode::Cut;
  player_->pause();
  player_->seekToTime(0);
  rebuild(false);
  slider_->setValue(0);
  textLeft_->setText(timeText(0));
}

void MusicEditScreen::onapply() {
  // While a panel is open its values are not in dobj_ yet, so applying now would lose them; the
  // call is ignored until the panel has closed.
  if (panelView_) return;
  player_->pause();
  if (project_ && project_->music) {
    // Starting from a copy of the project's setting keeps the fields this screen does not edit,
    // such as the music's source, and leaves the project itself unchanged.
    fyrnel::MusicSetting m = *project_->music;
    m.et = dobj_->et;
    m.st = dobj_->st;
    m.mode = dobj_->mode;
    m.rate = dobj_->rate;
    m.vol = dobj_->vol;
    m.fadein = dobj_->fadein;
    m.fadeout = dobj_->fadeout;
    m.pitch = dobj_->pitch;
    m.musiclen = musiclen_;
    emit musicEdited(m);
  } else {
    emit cancelled();
  }
}

void MusicEditScreen::oncancel() {
  player_->pause();
  emit cancelled();
}

void MusicEditScreen::viewWillDisappear() {
  player_->pause();
  player_->stopAnim();
  updatePlayButton();
}
