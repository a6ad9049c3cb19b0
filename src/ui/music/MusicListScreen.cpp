/*
 * Lists the music of one tab at a time and reports the chosen entry as a music setting. selectTab
 * drives most of it: it marks the tab in nsel_, fills ar_ from the folder or built-in list,
 * reloads the table and updates the title buttons. A tap or arrow key goes through doev, which
 * copies the entry to cursel_ and plays it; cursel_ outlives tab changes, while ar_ is replaced by
 * each fill. Recordings and joined files come back through fileSource, which files them and
 * selects the result. onapply turns cursel_ into muobj_ and emits it.
 */
#include "music/MusicListScreen.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "audio/MusicLists.h"
#include "music/VoiceRecorderScreen.h"
#include "music/MusicPreviewPlayer.h"
#include "music/AudioJoinScreen.h"
#include "music/MusicScreenSetup.h"
#include "music/MusicTableView.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/media/Asset.h"
#include "platform/media/VideoFrames.h"
#include "widgets/Alert.h"
#include "widgets/ButtonTips.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

namespace {

constexpr int kToolBarHeight = 60;

// The tags equal the positions and also the source types that cursel_ and muobj_ carry, so the
// order matters. "Multiple Audio" has to stay last, because start hides it by passing one entry
// fewer.
const std::vector<ToolBarItem>& listEntries() {
  static const std::vector<ToolBarItem> entries = {
      ToolBarItem::make("Music", "music2.png", 0),
      ToolBarItem::make("Song", "media.png", 1),
      ToolBarItem::make("Video", "video.png", 2),
      ToolBarItem::make("Record", "record.png", 3),
      ToolBarItem::make("Multiple Audio", "multplyaudio.png", 4),
  };
  return entries;
}

QString applicationName() {
  QString name = QGuiApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Fyrnel") : name;
}

QToolButton* titleButton(const QString& picture, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ui::uiIcon(picture));
  b->setToolTip(ui::pictureTip(picture));
  b->setIconSize(QSize(26, 26));
  b->setAutoRaise(true);
  b->setFixedSize(40, 40);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

MusicListScreen::MusicListScreen(QWidget* parent) : Screen(parent) {
  setUpMusicScreen(*this, ui::L("Music"), [this] { onapply(); }, [this] { oncancel(); });

  tableView_ = makeTrackTable(*this, ar_, [this](int row) { doev(row); });
  tableView_->setConfigure([this](MusicCell* cell, int row) { configureCell(cell, row); });
  connect(tableView_, &MusicTableView::moveSelection, this, [this](int step) { moveSelection(step); });
  connect(tableView_, &MusicTableView::activated, this, [this] { onapply(); });

  const QRect screen = WindowMetrics::screenRect();
  toolbar_ = ToolBar::createTabBar(QRectF(0, screen.height() - kToolBarHeight, screen.width(), kToolBarHeight), 0,
                                     this);
  toolbar_->setBundle("newui");
  toolbar_->setNocheck(1);
  toolbar_->setMargin(QRectF(10, 10, 5, 9), QSizeF(25, 25), 7);
  toolbar_->setSelTxtColor(ColorConfig::activeColor());
  connect(toolbar_, &ToolBar::entryTapped, this, [this](qint64 tag, int) { selectTab(static_cast<int>(tag)); });
}

MusicListScreen::~MusicListScreen() = default;

void MusicListScreen::setMuobj(const std::optional<fyrnel::MusicSetting>& music) {
  muobj_ = music;
  cursel_.reset();
  if (muobj_) {
    fyrnel::MusicSource item;
    item.type = muobj_->musictype;
    item.url = muobj_->musicurl.value_or("");
    // A length of 0 marks the length as not yet known here; onapply then takes it from the opened
    // file.
    item.dur = 0;
    cursel_ = item;
  }
}

void MusicListScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  tableView_->setGeometry(0, 0, width(), std::max(0, height() - kToolBarHeight));
  toolbar_->setGeometry(0, height() - kToolBarHeight, width(), kToolBarHeight);
}

// Runs once; later calls return at once, so coming back to this screen keeps the tab and selection
// reached so far. The first tab is the one of the current music. A type outside the shown tabs,
// such as 4 when only four are shown, falls back to tab 0.
void MusicListScreen::start() {
  if (started_) return;
  started_ = true;
  const int count = nomulti_ == 1 ? 4 : 5;
  toolbar_->setEntries(listEntries().data(), count);
  int tab = muobj_ ? muobj_->musictype : 0;
  if (tab < 0 || tab >= count) tab = 0;
  toolbar_->selectItemPtr(tab, 1);
  if (nsel_ < 0) selectTab(tab);  // a bar that did not report still loads the tab
}

void MusicListScreen::viewWillAppear() { start(); }

void MusicListScreen::viewDidAppear() {
  tableView_->setFocus();
  if (pendingAdd_) {
    // Cleared before onadd, or the return from the recorder would open it again.
    pendingAdd_ = false;
    onadd();
  }
}

void MusicListScreen::viewWillDisappear() { stopPreview(); }

// May be called at any time, also with no player. The pointer is cleared at once while the object
// itself is deleted later by the event loop, so a call from within one of the player's own signals
// does not destroy it in use.
void MusicListScreen::stopPreview() {
  if (audioplayer_ == nullptr) return;
  audioplayer_->stop();
  audioplayer_->deleteLater();
  audioplayer_ = nullptr;
}

void MusicListScreen::markTab(int t) {
  nsel_ = t;
  // The tabs' tags are their indices.
  toolbar_->setMarkedEntry(t);
}

// markTab comes first because updateTitleButtons and onadd read nsel_. The scrolling comes last,
// since it needs the rows of the new tab to be loaded.
void MusicListScreen::selectTab(int t) {
  markTab(t);
  stopPreview();
  fill(t);
  reload();
  updateTitleButtons();
  if ((t == 3 || t == 4) && ar_.empty()) {
    // An empty folder opens the recorder (or the join screen) at once.
    if (isVisible() && navigationStack() != nullptr) onadd();
    else pendingAdd_ = true;
  }
  scrollToSelection(true);
}

void MusicListScreen::fill(int t) {
  fyrnel::MusicListing listing = fyrnel::musicListFor(t);
  ar_ = std::move(listing.items);
  if (listing.access == fyrnel::FolderAccess::Denied && (t == 1 || t == 2)) showPermissionAlert(t);
}

void MusicListScreen::showPermissionAlert(int t) {
  const QString text = t == 1 ? ui::L("%@ does not have permission to access to your Music Library.")
                              : ui::L("%@ does not have permission to access to your Photo Library.");
  const std::filesystem::path folder = t == 1 ? fyrnel::songsFolder() : fyrnel::videosFolder();
  // The handler holds only a copy of the folder path, so it does not depend on this screen still
  // existing. It opens the parent folder, where the refused folder can be selected as an entry.
  Alert::show(this, QString(), QString(text).replace("%@", applicationName()), {ui::L("Setting")}, [folder](int) {
    // The folder's permissions are set in the file manager.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.parent_path().string())));
  });
}

void MusicListScreen::reload() { tableView_->reloadData(); }

void MusicListScreen::configureCell(MusicCell* cell, int row) {
  if (row < 0 || row >= static_cast<int>(ar_.size())) return;
  // A reference, not a copy: configure stores a measured length in the item, and in ar_ it is
  // still there when the row is shown again.
  fyrnel::MusicSource& item = ar_[static_cast<std::size_t>(row)];
  const QString key = QString::fromStdString(item.url);
  if (item.type == 2 && !thumbs_.contains(key)) requestThumbnail(item);
  // A cell can be configured more than once, and a repeated plain connection would open the credit
  // page several times for one tap. Qt can recognise the duplicate only for a member function, so
  // a lambda would not do here.
  connect(cell, &MusicCell::badgeTapped, this, &MusicListScreen::openCredit, Qt::UniqueConnection);
  cell->configure(item, row, thumbs_.value(key));
  cell->setSel(cursel_ && cursel_->url == item.url ? 1 : 0);
}

// Fetches a video's picture on a background thread and stores it on the main thread, where pixmaps
// must be made.
void MusicListScreen::requestThumbnail(const fyrnel::MusicSource& item) {
  const QString key = QString::fromStdString(item.url);
  if (thumbsPending_.contains(key)) return;
  // The key is never taken out again, so a file that yields no picture is tried once and not on
  // every reload.
  thumbsPending_.insert(key);
  auto file = item.fullurl();
  if (!file) return;
  QPointer<MusicListScreen> self(this);
  const std::filesystem::path path = *file;
  fyrnel::dispatch::postGlobal([self, key, path] {
    auto pictures = fyrnel::media::grabVideoFrames(path, -1, {1.0}, 200, 200);
    QImage image;
    if (!pictures.empty() && pictures[0]) {
      const auto& pic = *pictures[0];
      // This QImage constructor only points at the frame's pixels, which are freed when the task
      // ends; copy() gives the image its own data before it goes to the main thread.
      image = QImage(pic.pixels.data(), pic.width, pic.height, pic.width * 4, QImage::Format_RGBA8888).copy();
    }
    fyrnel::dispatch::postMain([self, key, image] {
      if (!self || image.isNull()) return;
      self->thumbs_.insert(key, QPixmap::fromImage(image));
      self->reload();
    });
  });
}

void MusicListScreen::updateTitleButtons() {
  if (nsel_ == 3 || nsel_ == 4) {
    // Tabs 3 and 4 share one pair of buttons, which works because ondelete and onadd look at nsel_
    // when clicked.
    if (!titleButtons_) {
      auto* box = new QWidget;
      box->setFixedSize(100, 40);
      btndel_ = titleButton("delete2.png", box);
      btndel_->move(0, 0);
      btndel_->setToolTip(ui::L("Delete"));
      btnadd_ = titleButton("add.png", box);
      btnadd_->move(60, 0);
      btnadd_->setToolTip(ui::L("Add"));
      connect(btndel_, &QToolButton::clicked, this, [this] { ondelete(); });
      connect(btnadd_, &QToolButton::clicked, this, [this] { onadd(); });
      titleButtons_ = box;
      setTitleView(box);
    }
  } else if (titleButtons_) {
    setTitleView(nullptr);
  }
}

void MusicListScreen::scrollToSelection(bool animated) {
  if (!cursel_) return;
  for (std::size_t i = 0; i < ar_.size(); ++i) {
    // The type is compared along with the address, since entries of different tabs may have the
    // same one. A selection that belongs to another tab finds no row and the table stays where it
    // is.
    if (ar_[i].type == cursel_->type && ar_[i].url == cursel_->url) {
      tableView_->scrollToRowMiddle(static_cast<int>(i), animated);
      return;
    }
  }
}

// The old preview is stopped before a new player is stored, as the pointer to it would otherwise
// be lost. An entry that cannot be opened or has no sound stays selected but silent, and onapply
// turns it into no music.
void MusicListScreen::doev(int ind) {
  if (ind < 0 || ind >= static_cast<int>(ar_.size())) return;
  cursel_ = ar_[static_cast<std::size_t>(ind)];
  reload();
  stopPreview();
  auto file = cursel_->fullurl();
  std::shared_ptr<fyrnel::media::FileAsset> asset = file ? fyrnel::media::FileAsset::open(*file) : nullptr;
  if (!asset || !asset->firstTrack(fyrnel::media::MediaKind::Audio)) {
    fyrnel::logLine("No preview: %s has no sound", cursel_->url.c_str());
    return;
  }
  audioplayer_ = new MusicPreviewPlayer(this);
  audioplayer_->hide();
  audioplayer_->switchAsset(asset, true);
  audioplayer_->play();
}

// Without a selection in this tab either direction goes to row 0; otherwise the row is held within
// the list, so in a list of 5 a step down from row 4 stays at 4. doev then restarts the preview,
// also when the row did not change.
void MusicListScreen::moveSelection(int step) {
  if (ar_.empty()) return;
  int row = -1;
  for (std::size_t i = 0; cursel_ && i < ar_.size(); ++i) {
    if (ar_[i].type == cursel_->type && ar_[i].url == cursel_->url) row = static_cast<int>(i);
  }
  row = row < 0 ? 0 : std::clamp(row + step, 0, static_cast<int>(ar_.size()) - 1);
  doev(row);
  tableView_->scrollToRowMiddle(row, false);
}

void MusicListScreen::onadd() {
  stopPreview();
  if (nsel_ == 3) {
    auto* recorder = new VoiceRecorderScreen;
    connect(recorder, &VoiceRecorderScreen::recorded, this, [this](const QString& path) { fileSource(path, 1); });
    presentModal(recorder);
  } else if (nsel_ == 4) {
    auto* multi = new AudioJoinScreen;
    connect(multi, &AudioJoinScreen::joined, this, [this](const QString& path) { fileSource(path, 2); });
    presentModal(multi);
  }
}

void MusicListScreen::ondelete() {
  stopPreview();
  // The selection may come from another tab, where the user cannot see it now; only an entry of
  // the shown folder tab may be deleted.
  if (!cursel_ || (cursel_->type != 3 && cursel_->type != 4) || cursel_->type != nsel_) return;
  const fyrnel::MusicSource item = *cursel_;
  const QString message = item.type == 3 ? ui::L("Delete this recording?") : ui::L("Delete this audio?");
  QPointer<MusicListScreen> self(this);
  Alert::show(this, QString::fromStdString(item.name), message, {ui::L("Cancel"), ui::L("Delete")},
              [self, item](int button) {
                if (!self || button != 1) return;
                fyrnel::deleteFolderMusic(item);
                // The answer arrives later, so the entry was copied before asking. The selection
                // is dropped only if it is still that entry.
                if (self->cursel_ && self->cursel_->isEqual(item)) self->cursel_.reset();
                self->fill(self->nsel_);
                self->reload();
              });
}

// Takes a finished file from the recorder (index 1) or the join screen (index 2) into its folder
// and selects it by file name. If filing fails, the earlier selection stays and the list is still
// refreshed.
void MusicListScreen::fileSource(const QString& path, int filingIndex) {
  auto tab = fyrnel::tabForFilingIndex(filingIndex);
  if (!tab) return;
  const std::filesystem::path source = path.toStdString();
  auto filed = fyrnel::fileNewMusic(source, filingIndex, std::time(nullptr));
  if (filed) {
    fyrnel::MusicSource item;
    item.type = *tab;
    item.url = filed->filename().string();
    cursel_ = item;
  }
  if (nsel_ != *tab) {
    toolbar_->selectItemPtr(*tab, 0);
    // The tab is marked directly because selectTab would open the recorder or join screen again if
    // the folder were still empty.
    markTab(*tab);
    updateTitleButtons();
  }
  fill(*tab);
  reload();
  scrollToSelection(false);
}

// Opens the file once more, since it may have gone or may never have had sound; in both cases the
// result is the setting for no music. The signal always carries a setting, even when nothing was
// chosen.
void MusicListScreen::onapply() {
  stopPreview();
  if (cursel_) {
    auto file = cursel_->fullurl();
    auto asset = file ? fyrnel::media::FileAsset::open(*file) : nullptr;
    if (asset && asset->firstTrack(fyrnel::media::MediaKind::Audio)) {
      if (cursel_->dur <= 0) cursel_->dur = static_cast<float>(asset->duration());
      muobj_ = fyrnel::MusicSetting::defaultsFor(*cursel_);
    } else {
      muobj_ = fyrnel::MusicSetting::noMusic();
    }
  }
  emit musicChosen(muobj_ ? *muobj_ : fyrnel::MusicSetting::noMusic());
}

void MusicListScreen::oncancel() {
  stopPreview();
  emit cancelled();
}

void MusicListScreen::openCredit(const QString& cc) {
  if (cc.isEmpty()) return;
  // Only web pages: a credit address never starts a program or opens a file.
  const QUrl url(cc);
  if (url.scheme() == "https" || url.scheme() == "http") QDesktopServices::openUrl(url);
}
