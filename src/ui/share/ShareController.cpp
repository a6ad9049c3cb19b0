#include "share/ShareController.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "document/ProjectDocument.h"
#include "export/DiskSpace.h"
#include "export/ExportCommon.h"
#include "export/MoviePipeline.h"
#include "export/VideoLibrary.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "share/GifViewController.h"
#include "share/QtExportUi.h"
#include "share/ShareMenu.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/ColorConfig.h"
#include "widgets/IconGridSheet.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

namespace fs = std::filesystem;

ShareController::ShareController(QWidget* host, ProjectDocument& document, fyrnel::Vel2GLView& player)
    : QObject(host), editor_(host), doc_(document), player_(player) {
  ui_ = new QtExportUi(
      host,
      [this] {
        // Where access to the video library is given: its folder's parent in
        // the file manager.
        const fs::path folder = fyrnel::videoLibraryDir().parent_path();
        if (handoff.openUrl) handoff.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
      },
      this);
}

ShareController::~ShareController() = default;

fyrnel::MoviePipeline& ShareController::pipeline() {
  if (!pipeline_) {
    pipeline_ = fyrnel::MoviePipeline::create(player_, doc_.recordPtr(), *ui_);
    // The document marks the export out of date on every change.
    ExportState& exported = doc_.exportState();
    if (exported.vshare) pipeline_->vshare = exported.vshare;
    else exported.vshare = pipeline_->vshare;
    QPointer<ShareController> self(this);
    pipeline_->saveIndex = [self](std::int32_t index, const std::string& result) {
      if (self) self->saveIndex(index, result);
    };
  }
  return *pipeline_;
}

void ShareController::shareact() {
  if (!editor_) return;
  const QStringList languages = handoff.preferredLanguages ? handoff.preferredLanguages() : QStringList();
  const QString title = share::shareMenuTitle(QString::fromStdString(fyrnel::freeDiskSpace()));
  QPointer<ShareController> self(this);
  IconGridSheet::show(editor_, title, share::shareMenuItems(languages), ui::L("Cancel"), [self](int index) {
    if (self && index != IconGridSheet::kCancelled) self->didClickOnImageIndex(index, share::kShareMenuTag);
  });
}

void ShareController::didClickOnImageIndex(int index, int tag) {
  if (!editor_) return;
  if (tag == share::kLoadMenuTag) {
    emit addFacesRequested();
    return;
  }
  fyrnel::setExportInterrupted(false);
  switch (index) {
    case share::kJoinVideo:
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
    default:
      break;
  }
  if (index < 0 || index > share::kJoinVideo) return;
  fyrnel::MoviePipeline& movie = pipeline();
  movie.updateHasaudio();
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
    emit self->handedOver(share::kProject, QString::fromStdString(self->doc_.name().value_or(std::string())));
  }, true);
}

void ShareController::saveIndex(int index, const std::string& resultText) {
  if (!editor_) return;
  const QString result = QString::fromStdString(resultText);
  switch (index) {
    case share::kInstagram:
      if (handoff.canOpenScheme && handoff.canOpenScheme("instagram") && handoff.openUrl) {
        handoff.openUrl(QUrl("instagram://library?LocalIdentifier=" + QUrl::toPercentEncoding(result)));
      } else {
        Alert::show(editor_, QString(), ui::L("Cannot open instagram app."), {ui::L("OK")});
      }
      break;
    case share::kChat:
    case share::kMore:
      openOrComplain(result, ui::L("Extend application is not available!"));
      break;
    case share::kEmail:
      mail(result, "video.mp4");
      break;
    case share::kPhotos: {
      ProgressOverlay* hud = ProgressOverlay::show(editor_, ui::L("Saving"));
      hud->dismissWithSuccess(ui::L("Saved to Photo Album"), 500);
      break;
    }
    case share::kGif:
      doc_.exportState().mp4 = resultText;
      showGifOptions();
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

void ShareController::openOrComplain(const QString& file, const QString& message) {
  const bool opened = handoff.openUrl && handoff.openUrl(QUrl::fromLocalFile(file));
  if (!opened) Alert::show(editor_, ui::L("Error"), message, {ui::L("OK")});
}

QString ShareController::attachmentCopy(const QString& file, const QString& name) {
  const fs::path dir = fyrnel::paths::tempDir() / "attach";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path target = dir / name.toStdString();
  fs::remove(target, ec);
  fs::create_hard_link(file.toStdString(), target, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(file.toStdString(), target, fs::copy_options::overwrite_existing, ec);
  }
  return ec ? QString() : QString::fromStdString(target.string());
}

void ShareController::mail(const QString& file, const QString& name) {
  // Without a mail program nothing happens, as with no mail account.
  if (!handoff.canSendMail || !handoff.canSendMail() || !handoff.mailWithAttachment) return;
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
    const QString url = app.url;
    connect(button, &QPushButton::clicked, this, [self, url] {
      if (self && self->handoff.openUrl && !url.isEmpty()) self->handoff.openUrl(QUrl(url));
    });
    layout->addWidget(button);
  }
  content->setStyleSheet(QString("#otherApps { background: %1; }").arg(ColorConfig::bomBarColor().name()));
  const int height = 70 + 48 * static_cast<int>(std::max<qsizetype>(1, config.otherApps.size()));
  BottomPanel::show(editor_, content, height);
}

void ShareController::showGifOptions() {
  const ExportState& exported = doc_.exportState();
  auto* options = new GifViewController(editor_, {exported.mp4, exported.png, exported.gif});
  connect(options, &GifViewController::gifMade, this, &ShareController::gifDestination);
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
  const QString gif = QString::fromStdString(doc_.exportState().gif);
  switch (index) {
    case 7:
      mail(gif, "we.gif");
      break;
    case 8:
      // No message composer on the desktop: nothing is sent.
      break;
    case 9:
      openOrComplain(gif, ui::L("Extend application is not available!."));
      break;
    default:
      return;
  }
  emit handedOver(index, gif);
}
