#pragma once
// The editor's share side: the share menu, the movie pipeline for the movie
// targets, and handing the result to each target (Instagram, a chat
// application, mail, the video library, other applications, the GIF maker,
// the video-joining application), plus the GIF's destinations.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "share/DesktopHandoff.h"
#include "share/ShareConfig.h"

class CaptureViewController;
class QtExportUi;

namespace fyrnel {
class MoviePipeline;
}

class ShareController : public QObject {
  Q_OBJECT
 public:
  explicit ShareController(CaptureViewController* editor);
  ~ShareController() override;
  // The editor's share side (made on first use, owned by the editor).
  static ShareController* of(CaptureViewController* editor);

  // The desktop as sharing sees it (tests replace it).
  DesktopHandoff handoff = DesktopHandoff::system();
  ShareConfig config = ShareConfig::load();

  // Builds and shows the share menu (tag 30) over the editor.
  void shareact();
  // The menu's report: tag 10 is the add-faces menu, tag 30 this one.
  void didClickOnImageIndex(int index, int tag);
  // The pipeline's hand-over for target `index` (a library item's
  // identifier or the exported file's path).
  void saveIndex(int index, const std::string& result);
  // The GIF's destinations after the GIF options made it: 7 mail, 8 message,
  // 9 another application.
  void gifDestination(int index);

  // The pipeline for the editor's current project (made on first use, and
  // again when the editor holds another project record).
  fyrnel::MoviePipeline& pipeline();
  QtExportUi& exportUi() { return *ui_; }
  // The pop-up with the GIF options, while it shows.
  QWidget* gifDialog() const { return gifDialog_.data(); }
  // The last attachment handed to the mail composer.
  QString lastAttachment() const { return lastAttachment_; }

 signals:
  // A target finished its hand-over (for tests and the status line).
  void handedOver(int index, const QString& result);

 private:
  void saveProjectOnly();
  void showOtherApps();
  void showGifOptions();
  void openOrComplain(const QString& file, const QString& message);
  // A copy of `file` under the attachment name, in the temporary folder.
  QString attachmentCopy(const QString& file, const QString& name);
  void mail(const QString& file, const QString& name);

  QPointer<CaptureViewController> editor_;
  QtExportUi* ui_;
  std::shared_ptr<fyrnel::MoviePipeline> pipeline_;
  const void* pipelineProject_ = nullptr;
  QPointer<QWidget> gifDialog_;
  QString lastAttachment_;
};
