/*
 * Takes a choice from the share menu to a finished file and on to whatever receives it. Movies go
 * through one pipeline, created on first use, which reports back to saveIndex; GIFs go through an
 * options panel and a job of their own to gifDestination; saving the project only writes the
 * document. What depends on the desktop goes through the handoff functions, which are tested
 * before use because they may be unset. Later callbacks that need the controller hold it in a
 * QPointer, since it may be gone when they run.
 */
#include "share/ShareController.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "document/ProjectDocument.h"
#include "export/DiskSpace.h"
#include "export/MovieJob.h"
#include "export/MoviePipeline.h"
#include "render/MorphPlayer.h"
#include "export/VideoLibrary.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/StagedFile.h"
#include "platform/StoredNames.h"
#include "project/ProjectStore.h"
#include "share/ExportOptions.h"
#include "share/GifOptionsPanel.h"
#include "share/QtExportUi.h"
#include "share/ShareMenu.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/ColorConfig.h"
#include "widgets/IconGridSheet.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

namespace fs = std::filesystem;

namespace {
// The folder the last saved file went to (a preference key; never renamed).
constexpr const char* kLastSaveFolderKey = fyrnel::stored::kLastSaveFolderPref;
}  // namespace

ShareController::ShareController(QWidget* host, ProjectDocument& document, fyrnel::MorphPlayer& player)
    : QObject(host), editor_(host), doc_(document), player_(player) {
  ui_ = new QtExportUi(host, this);
}

ShareController::~ShareController() = default;

// Created at the first call and reused afterwards, so callers set the format again before each
// export. The settings are read through a callback, which gives the pipeline the player's values
// at the time it asks and not those at creation.
fyrnel::MoviePipeline& ShareController::pipeline() {
  if (!pipeline_) {
    fyrnel::MorphPlayer& player = player_;
    pipeline_ = fyrnel::MoviePipeline::create(
        doc_.recordPtr(), *ui_, [&player] { return player.settings(); }, [&player] { player.pause(); });
    // The document marks the export out of date on every change.
    LastExport& exported = doc_.lastExport();
    // Whichever side already has an exporter, both end up with the same one: the document's is
    // adopted if it exists, else the pipeline's is stored in the document. With two different
    // ones, the document's marks would not reach the one that exports.
    if (exported.exporter) pipeline_->exporter = exported.exporter;
    else exported.exporter = pipeline_->exporter;
    QPointer<ShareController> self(this);
    pipeline_->saveIndex = [self](std::int32_t index, const std::string& result) {
      if (self) self->saveIndex(index, result);
    };
  }
  return *pipeline_;
}

void ShareController::shareact() {
  if (!editor_) return;
  const QString title = share::shareMenuTitle(QString::fromStdString(fyrnel::freeDiskSpace()));
  QPointer<ShareController> self(this);
  // The sheet answers with a position, which this list turns into a share index. It must therefore
  // keep the same order as shareMenuItems. A position outside the list is ignored.
  const QList<share::ShareIndex> targets = share::shareMenuTargets();
  IconGridSheet::show(editor_, title, share::shareMenuItems(), ui::L("Cancel"), [self, targets](int index) {
    if (self && index >= 0 && index < targets.size())
      self->didClickOnImageIndex(targets[index], share::kShareMenuTag);
  });
}

// The suffix comes without its dot: "gif" for a project displayed as "Cat" gives "Cat.gif". The
// folder is the last one saved to, or the video library when none is stored or the stored one is
// no longer a folder. A document without a name gets a title made from the current time.
QString ShareController::suggestedPath(const QString& suffix) const {
  QString folder;
  if (preferences != nullptr) folder = QString::fromStdString(preferences->stringForKey(kLastSaveFolderKey));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QString::fromStdString(fyrnel::videoLibraryDir().string());
    QDir().mkpath(folder);  // the dialog opens there
  }
  const std::optional<std::string>& name = doc_.name();
  const QString title = name ? QString::fromStdString(fyrnel::ProjectStore::displayName(*name))
                             : ui::L("Morph") + " " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH.mm");
  return QDir(folder).filePath(title + "." + suffix);
}

// An empty result means either that the user cancelled or that there is no dialog to ask with, so
// callers need a single test. The folder is remembered as soon as a file is chosen, before
// anything is written, so it is kept even when the save fails later.
QString ShareController::askWhere(const QString& title, const QString& suffix, const QString& filter,
                                  QString* selectedFilter) {
  if (!editor_ || !handoff.askSaveFile) return {};
  const QString chosen = handoff.askSaveFile(editor_, title, suggestedPath(suffix), filter, selectedFilter);
  if (chosen.isEmpty()) return {};
  if (preferences != nullptr) {
    preferences->setString(kLastSaveFolderKey, QFileInfo(chosen).absolutePath().toStdString());
    preferences->synchronize();
  }
  return chosen;
}

void ShareController::placeFile(const QString& source, const QString& destination, const QString& savedTitle,
                                int index) {
  ProgressOverlay* hud = ProgressOverlay::show(editor_, ui::L("Saving"));
  QPointer<ProgressOverlay> progress(hud);
  QPointer<ShareController> self(this);
  const fs::path from = source.toStdString();
  const fs::path to = destination.toStdString();
  // Only the copy runs on the global queue; the overlay, the alerts and the controller are touched
  // in the part posted back to the main thread. Paths and texts are captured by value because
  // placeFile has returned by then.
  fyrnel::dispatch::postGlobal([self, progress, from, to, savedTitle, index] {
    std::string why;
    const bool ok = fyrnel::copyFileStaged(from, to, why);
    fyrnel::dispatch::postMain([self, progress, to, ok, why, savedTitle, index] {
      if (progress) progress->dismiss();
      if (!self || !self->editor_) return;
      const QString path = QString::fromStdString(to.string());
      // A failed copy ends at this alert, so fileSaved and handedOver are emitted only for a file
      // that is in place.
      if (!ok) {
        Alert::show(self->editor_, ui::L("Not saved"),
                    ui::L("%1 could not be saved: %2").arg(path, QString::fromStdString(why)), {ui::L("OK")});
        return;
      }
      self->showSaved(path, savedTitle);
      emit self->fileSaved(path);
      emit self->handedOver(index, path);
    });
  });
}

void ShareController::showSaved(const QString& path, const QString& savedTitle) {
  QPointer<ShareController> self(this);
  // The callback receives the position in this button list: 1 opens the file and 2 shows its
  // folder, while OK (0) only closes the alert. A change in the order of the buttons needs the
  // same change in the tests below.
  Alert::show(editor_, savedTitle, path, {ui::L("OK"), ui::L("Open"), ui::L("Show in folder")},
              [self, path](int button) {
                if (!self) return;
                if (button == 1 && self->handoff.openUrl) {
                  self->openOrComplain(path, ui::L("No application opens %1.").arg(path));
                } else if (button == 2 && self->handoff.showInFolder) {
                  self->handoff.showInFolder(path);
                }
              });
}

// Targets that return inside the switch are dealt with without the MP4 render. Those that break
// out, some after a check, are rendered below and come back through saveIndex under the index
// given to startExport.
void ShareController::didClickOnImageIndex(int index, int tag) {
  if (!editor_) return;
  if (tag == share::kLoadMenuTag) {
    emit addFacesRequested();
    return;
  }
  switch (index) {
    case share::kJoinVideo:
      // With no application for the scheme, the store page is opened if one is configured, and no
      // movie is rendered.
      if (!handoff.canOpenScheme || !handoff.canOpenScheme("klipjoin")) {
        if (handoff.openUrl && !config.joinVideoStoreURL.isEmpty()) handoff.openUrl(QUrl(config.joinVideoStoreURL));
        return;
      }
      break;
    case share::kOtherApp:
      showOtherApps();
      return;
    case share::kProject:
      saveProjectOnly();
      return;
    case share::kPhotos:
      saveMovie();
      return;
    case share::kEmail:
      if (!mailAvailable()) return;  // said before a whole render
      break;
    case share::kGif:
      showGifOptions();  // the GIF is drawn by a job of its own: no movie first
      return;
    default:
      break;
  }
  // The default case also arrives here, so an unknown index is turned away before a pipeline is
  // created. kJoinVideo is the upper limit: a new rendered target with a higher number needs this
  // test changed too.
  if (index < 0 || index > share::kJoinVideo) return;
  fyrnel::MoviePipeline& movie = pipeline();
  // The other targets take an MP4 (H.264) of the chosen size, rate and pace.
  ExportOptions options = preferences != nullptr ? ExportOptions::load(*preferences) : ExportOptions{};
  // Only this local copy changes and it is not saved, so the output type chosen for saving movies
  // stays in the preferences. A quality chosen for another codec, such as HEVC, is dropped here
  // and the usual one for H.264 applies.
  options = options.withType(outputTypeIndex(fyrnel::MovieContainer::Mp4, fyrnel::VideoCodec::H264));
  movie.format = options.movieFormat(doc_.settings().screenMode);
  movie.updateHasMusic();
  movie.startExport(index);
}

void ShareController::saveProjectOnly() {
  emit pauseRequested();
  ProgressOverlay* hud = ProgressOverlay::show(editor_, ui::L("Saving"));
  QPointer<ShareController> self(this);
  QPointer<ProgressOverlay> progress(hud);
  // The overlay blocks the window, so nothing changes the project meanwhile.
  // Written even without changes: the user asked for it.
  doc_.saveInBackground([self, progress](bool ok) {
    if (!self) return;
    if (!ok) {
      if (progress) progress->dismissWithError(ui::L("The project could not be saved."), 1500);
      return;
    }
    if (progress) progress->dismissWithSuccess(ui::L("Project Saved"), 500);
    // For a project the second argument is its name, not a path, and it is empty when the document
    // has none.
    emit self->handedOver(share::kProject, QString::fromStdString(self->doc_.name().value_or(std::string())));
  }, true);
}

void ShareController::saveIndex(int index, const std::string& resultText) {
  if (!editor_) return;
  const QString result = QString::fromStdString(resultText);
  // Returns early because finishSavedMovie emits its own handedOver; going on to the end would not
  // be right for a file that already has its place.
  if (index == fyrnel::kShareSaveFile) {
    finishSavedMovie(result);
    return;
  }
  switch (index) {
    case share::kChat:
    case share::kMore:
      openOrComplain(result, ui::L("Extend application is not available!"));
      break;
    case share::kEmail:
      mail(result, "video.mp4");
      break;
    case share::kJoinVideo:
      if (handoff.openUrl)
        handoff.openUrl(QUrl("klipjoin://library?LocalIdentifier=" + QUrl::toPercentEncoding(result)));
      break;
    default:
      return;
  }
  emit handedOver(index, result);
}

// A missing openUrl counts as a failure, so the message appears in that case too. The path must go
// through fromLocalFile: parsed as a plain URL, "a#b.mp4" would lose everything from the "#" on.
void ShareController::openOrComplain(const QString& file, const QString& message) {
  const bool opened = handoff.openUrl && handoff.openUrl(QUrl::fromLocalFile(file));
  if (!opened) Alert::show(editor_, ui::L("Error"), message, {ui::L("OK")});
}

// Gives the file the name the mail should show while the original keeps its own. A hard link is
// tried first because it needs no second copy of the data; it cannot cross file systems, so a real
// copy is the fallback. The result is empty when both fail.
QString ShareController::attachmentCopy(const QString& file, const QString& name) {
  const fs::path dir = fyrnel::paths::tempDir() / "attach";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path target = dir / name.toStdString();
  // The same name is used for every mail of a kind, and a hard link cannot be created over an
  // existing file, so the previous one has to go first. It is no error if there is none.
  fs::remove(target, ec);
  fs::create_hard_link(file.toStdString(), target, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(file.toStdString(), target, fs::copy_options::overwrite_existing, ec);
  }
  return ec ? QString() : QString::fromStdString(target.string());
}

// Shows the alert itself, so callers simply stop on false. It is asked before the long work starts
// and again in mail, just before the attachment is made.
bool ShareController::mailAvailable() {
  if (handoff.canSendMail && handoff.canSendMail() && handoff.mailWithAttachment) return true;
  Alert::show(editor_, ui::L("Email"),
              ui::L("No mail program can be started: xdg-email (from xdg-utils) is not installed."), {ui::L("OK")});
  return false;
}

void ShareController::mail(const QString& file, const QString& name) {
  if (!mailAvailable()) return;
  const QString attachment = attachmentCopy(file, name);
  if (attachment.isEmpty()) return;
  std::error_code ec;
  const auto bytes = fs::file_size(attachment.toStdString(), ec);
  fyrnel::debugLine("data=%d\n", ec ? 0 : static_cast<int>(bytes));
  lastAttachment_ = attachment;
  handoff.mailWithAttachment(attachment);
}

void ShareController::showOtherApps() {
  auto* content = new QWidget;
  content->setObjectName("otherApps");
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  auto* title = new QLabel(ui::L("Other App"), content);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet("color: white; font-weight: bold; font-size: 16px;");
  layout->addWidget(title);
  if (config.otherApps.isEmpty()) {
    auto* none = new QLabel(ui::L("No other applications."), content);
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet("color: rgba(255,255,255,180);");
    layout->addWidget(none);
  }
  QPointer<ShareController> self(this);
  for (const OtherApp& app : config.otherApps) {
    auto* button = new QPushButton(app.name, content);
    button->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                  " padding: 10px; font-size: 15px; }")
                              .arg(ColorConfig::midBarColor().name()));
    // Copied because the click comes after the loop, when the reference to the list entry can no
    // longer be relied on.
    const QString url = app.url;
    connect(button, &QPushButton::clicked, this, [self, url] {
      if (self && self->handoff.openUrl && !url.isEmpty()) self->handoff.openUrl(QUrl(url));
    });
    layout->addWidget(button);
  }
  content->setStyleSheet(QString("#otherApps { background: %1; }").arg(ColorConfig::bomBarColor().name()));
  // One row of 48 per application on top of 70, with at least one row for the text shown when the
  // list is empty: none or one gives 118, three give 214.
  const int height = 70 + 48 * static_cast<int>(std::max<qsizetype>(1, config.otherApps.size()));
  BottomPanel::show(editor_, content, height);
}

void ShareController::showGifOptions() {
  QPointer<ShareController> self(this);
  auto* options = new GifOptionsPanel(
      editor_,
      [self](int width, GifOptionsPanel::Done done) {
        if (self) self->makeGif(width, std::move(done));
      },
      [self] {
        // Reads the member at the moment of the click, because makeGif puts a new stop source
        // there for each GIF; one captured when the panel opened would not stop the running job.
        if (self) self->gifStop_.request_stop();
      });
  connect(options, &GifOptionsPanel::gifMade, this, &ShareController::gifDestination);
  // Settles what could make the GIF useless before it is drawn: 7 needs a mail program and 8 needs
  // a place to save. The chosen path waits in gifDestination_ until gifDestination(8) uses it, and
  // an empty one stops the making.
  options->beforeMaking = [self](int destination) {
    if (!self) return false;
    if (destination == 7) return self->mailAvailable();
    if (destination != 8) return true;
    self->gifDestination_ = self->askWhere(ui::L("Save GIF"), "gif", ui::L("GIF pictures (*.gif)"));
    return !self->gifDestination_.isEmpty();
  };
  gifDialog_ = options;
  BottomPanel* panel = BottomPanel::show(editor_, options, options->sizeHint().height(), {},
                                         BottomPanel::Style::Centered);
  panel->setDismissOnTapOutside(false);
}

void ShareController::gifDestination(int index) {
  if (!editor_) return;
  if (gifDialog_) {
    if (BottomPanel* panel = BottomPanel::containing(gifDialog_)) panel->dismiss();
  }
  // This is the work file that makeGif wrote to, so the destinations below pass on or copy the GIF
  // just made.
  const QString gif = QString::fromStdString(doc_.lastExport().gif);
  switch (index) {
    case 7:
      mail(gif, "we.gif");
      break;
    case 8: {
      const QString destination = gifDestination_;
      // Cleared once read, so that the path serves one GIF only.
      gifDestination_.clear();
      if (!destination.isEmpty()) placeFile(gif, destination, ui::L("GIF saved"), 8);
      return;  // handed over once it is in place
    }
    case 9:
      openOrComplain(gif, ui::L("Extend application is not available!."));
      break;
    default:
      return;
  }
  emit handedOver(index, gif);
}

// Only asks the jobs to stop. The member is tested directly because pipeline() would create a
// pipeline just to cancel it.
void ShareController::cancelJobs() {
  if (pipeline_) pipeline_->cancel();
  gifStop_.request_stop();
}

void ShareController::makeGif(int width, std::function<void(bool made, bool cancelled, QString why)> done) {
  emit pauseRequested();
  fyrnel::MoviePipeline& movie = pipeline();
  movie.updateHasMusic();
  // The GIF goes to the editor's work file ("out.gif"), handed on from there.
  const fs::path gif = doc_.lastExport().gif;
  fyrnel::MovieJobRequest request = movie.jobRequest(gif);
  // Replaces the movie's format with a default one, so a size or rate set for an earlier export
  // does not carry over; the container and the panel's width are then filled in.
  request.format = fyrnel::MovieFormat{};
  request.format.container = fyrnel::MovieContainer::Gif;
  request.gifWidth = width;
  // Stopped by the panel's Cancel or by the application leaving.
  gifStop_ = std::stop_source();
  // The token must come from the new source: a stop request cannot be taken back, so after one
  // Cancel the old source would stop each later GIF at once.
  fyrnel::startMovieJob(std::move(request), gifStop_.get_token(), nullptr,
                        [done](const fyrnel::MovieJobResult& result) {
                          if (done) {
                            done(result.ok(), result.end == fyrnel::JobEnd::Cancelled,
                                 QString::fromStdString(result.error));
                          }
                        });
}
