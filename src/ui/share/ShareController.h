#pragma once
// The editor's share side: the share menu, the movie pipeline for the movie
// targets, and handing the result to each target (Instagram, a chat
// application, mail, the video library, other applications, the GIF maker,
// the video-joining application), plus the GIF's destinations.
//
// It works on the project document (record, export state, saving) and the
// morph player it renders with; the screen it shows over is its parent.
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "share/DesktopHandoff.h"
#include "share/ShareConfig.h"

class ProjectDocument;
class QtExportUi;

namespace fyrnel {
class MoviePipeline;
class Vel2GLView;
}

class ShareController : public QObject {
  Q_OBJECT
 public:
  // Shows over `host` (its parent); `document` and `player` outlive it.
  ShareController(QWidget* host, ProjectDocument& document, fyrnel::Vel2GLView& player);
  ~ShareController() override;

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

  // The pipeline for the document's record (made on first use).
  fyrnel::MoviePipeline& pipeline();
  QtExportUi& exportUi() { return *ui_; }
  // The pop-up with the GIF options, while it shows.
  QWidget* gifDialog() const { return gifDialog_.data(); }
  // The last attachment handed to the mail composer.
  QString lastAttachment() const { return lastAttachment_; }

 signals:
  // A target finished its hand-over (for tests and the status line).
  void handedOver(int index, const QString& result);
  // The share menu's "load faces" sheet asks for the add-faces sheet.
  void addFacesRequested();
  // Playback must stop (an export or a save starts).
  void pauseRequested();

 private:
  void saveProjectOnly();
  void showOtherApps();
  void showGifOptions();
  void openOrComplain(const QString& file, const QString& message);
  // A copy of `file` under the attachment name, in the temporary folder.
  QString attachmentCopy(const QString& file, const QString& name);
  void mail(const QString& file, const QString& name);

  QPointer<QWidget> editor_;  // the screen shown over
  ProjectDocument& doc_;
  fyrnel::Vel2GLView& player_;
  QtExportUi* ui_;
  std::shared_ptr<fyrnel::MoviePipeline> pipeline_;
  QPointer<QWidget> gifDialog_;
  QString lastAttachment_;
};
