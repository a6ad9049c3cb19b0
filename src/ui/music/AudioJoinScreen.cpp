/*
 * Lets the user build a list of audio pieces, hear them one at a time and join them into one file.
 * The list is ar_ and the chosen piece cursel_; the table draws from both, so a change to either
 * is followed by reloadData. A preview is stopped before picking, deleting, joining or closing.
 * While an export runs, joining_ keeps it from being started twice or cancelled, and its callback
 * either closes the screen and emits joined or leaves the list for another try.
 */
#include "music/AudioJoinScreen.h"

#include <QToolButton>

#include <algorithm>

#include "export/AudioJoin.h"
#include "music/MusicPreviewPlayer.h"
#include "music/MusicListScreen.h"
#include "music/MusicScreenSetup.h"
#include "music/MusicTableView.h"
#include "platform/Log.h"
#include "platform/media/Asset.h"
#include "widgets/Alert.h"
#include "widgets/ColorConfig.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"

namespace {
constexpr int kBottomBarHeight = 60;
}

AudioJoinScreen::AudioJoinScreen(QWidget* parent) : Screen(parent) {
  setUpMusicScreen(*this, ui::L("Add Multiple Audio"), [this] { onapply(); }, [this] { oncancel(); });

  tableView_ = makeTrackTable(*this, ar_, [this](int row) { doev(row); });
  tableView_->setConfigure([this](MusicCell* cell, int row) {
    fyrnel::MusicSource& item = ar_[static_cast<std::size_t>(row)];
    cell->configure(item, row, QPixmap());
    // Rows are marked by comparing sources, not row numbers, so equal entries are marked together.
    cell->setSel(cursel_ && cursel_->isEqual(item) ? 1 : 0);
  });

  bottomBar_ = new QWidget(this);
  bottomBar_->setAutoFillBackground(true);
  QPalette bar = bottomBar_->palette();
  bar.setColor(QPalette::Window, ColorConfig::bomBarColor());
  bottomBar_->setPalette(bar);
  auto makeButton = [this](const QString& picture, const QString& tip) {
    auto* b = new QToolButton(bottomBar_);
    b->setIcon(ui::uiIcon(picture));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    b->setFixedSize(40, 40);
    b->setToolTip(tip);
    return b;
  };
  btndel_ = makeButton("delete2.png", ui::L("Delete"));
  btnadd_ = makeButton("add.png", ui::L("Add"));
  connect(btndel_, &QToolButton::clicked, this, [this] { ondelete(); });
  connect(btnadd_, &QToolButton::clicked, this, [this] { onadd(); });
}

AudioJoinScreen::~AudioJoinScreen() = default;

void AudioJoinScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // The table gets what the bar leaves, but no negative height: a screen 40 high gives 0, not -20.
  tableView_->setGeometry(0, 0, width(), std::max(0, height() - kBottomBarHeight));
  bottomBar_->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
  // Both buttons sit 20 from the centre: at width 400 Delete spans 140 to 180 and Add 220 to 260.
  btndel_->move(width() / 2 - 60, (kBottomBarHeight - 40) / 2);
  btnadd_->move(width() / 2 + 20, (kBottomBarHeight - 40) / 2);
}

void AudioJoinScreen::stopPreview() {
  if (audioplayer_ == nullptr) return;
  audioplayer_->stop();
  audioplayer_->deleteLater();
  // Clearing the pointer makes a second call a no-op while the old player waits for the event loop
  // to delete it.
  audioplayer_ = nullptr;
}

void AudioJoinScreen::onadd() {
  stopPreview();
  auto* list = new MusicListScreen;
  list->setNomulti(1);
  list->setMuobj(std::nullopt);
  connect(list, &MusicListScreen::musicChosen, this, [this, list] { takeChoice(list); });
  connect(list, &MusicListScreen::cancelled, list, [list] { list->dismissModal(); });
  presentModal(list);
}

// The choice is copied into ar_ before the list closes; without one ar_ stays as it was. New
// pieces go to the end, and that order is what joinSources receives.
void AudioJoinScreen::takeChoice(MusicListScreen* list) {
  if (list->music() && list->cursel()) {
    ar_.push_back(*list->cursel());
    tableView_->reloadData();
  }
  list->dismissModal();
}

void AudioJoinScreen::doev(int ind) {
  if (ind < 0 || ind >= static_cast<int>(ar_.size())) return;
  // The row is selected before its file is tried, so a piece that cannot be played can still be
  // chosen for deletion.
  cursel_ = ar_[static_cast<std::size_t>(ind)];
  tableView_->reloadData();
  stopPreview();
  auto file = cursel_->fullurl();
  auto asset = file ? fyrnel::media::FileAsset::open(*file) : nullptr;
  if (!asset || !asset->firstTrack(fyrnel::media::MediaKind::Audio)) return;
  audioplayer_ = new MusicPreviewPlayer(this);
  audioplayer_->hide();
  audioplayer_->switchAsset(asset, true);
  audioplayer_->play();
}

void AudioJoinScreen::ondelete() {
  stopPreview();
  if (!cursel_) return;
  // The same source may be in the list twice: the selected row's entry goes.
  auto it = std::find_if(ar_.begin(), ar_.end(), [this](const fyrnel::MusicSource& i) { return i.isEqual(*cursel_); });
  if (it != ar_.end()) ar_.erase(it);
  cursel_.reset();
  tableView_->reloadData();
}

void AudioJoinScreen::onapply() {
  if (joining_) return;
  stopPreview();
  auto composition = fyrnel::joinAudio(fyrnel::joinSources(ar_));
  if (!composition) {
    Alert::show(this, QString(), ui::L("Add at least one piece of audio to join."), {ui::L("OK")});
    return;
  }
  // Set only once there is something to export, so the empty-list alert leaves the screen usable.
  joining_ = true;
  const std::filesystem::path out = fyrnel::joinedAudioPath();
  // The export may outlast the screen and its overlay, so the callback checks both before use.
  QPointer<AudioJoinScreen> self(this);
  QPointer<ProgressOverlay> hud = ProgressOverlay::show(this, ui::L("Joining audio"));
  fyrnel::exportAudio(composition, out, [self, hud, out](int state, const std::optional<fyrnel::media::MediaError>& error,
                                                         float fraction) {
    if (state == fyrnel::kExportProgress && hud) hud->setFraction(fraction);
    if (state != fyrnel::kExportFinished && state != fyrnel::kExportFailed) return;
    if (hud) hud->dismiss();
    if (!self) return;
    self->joining_ = false;
    if (state == fyrnel::kExportFailed) {
      fyrnel::logLine("Audio join failed: %s", error ? error->localizedDescription.c_str() : "");
      Alert::show(self, QString(), ui::L("The audio could not be joined."), {ui::L("OK")});
      return;
    }
    self->path_ = QString::fromStdString(out.string());
    const QString path = self->path_;
    self->dismissModal();
    emit self->joined(path);
  });
}

void AudioJoinScreen::oncancel() {
  // Leaving is refused during an export, whose callback dismisses the screen itself on success.
  if (joining_) return;
  stopPreview();
  dismissModal();
}
