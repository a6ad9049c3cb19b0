#pragma once
// The editor's share side: the share menu, the movie pipeline for the movie
// targets, and handing the result to each target: a movie or GIF saved where
// the user chooses (the file dialog starts in the last folder used, else the
// videos folder's "Fyrnel" folder, with the project's name), mail, the
// desktop's application for the file, the project saved. A saved file is
// shown with its path, "Open" and "Show in folder". (The other targets, a
// chat application and the video-joining application, are still handled when
// asked for, but the menu does not offer them.) Every movie, GIF or set of
// pictures is made by the core's movie job, each with its own stop token.
//
// It works on the project document (record, export state, saving) and the
// morph player it renders with; the screen it shows over is its parent.
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "share/DesktopHandoff.h"
#include "share/MovieSaveTypes.h"
#include "share/ShareConfig.h"

class ProjectDocument;
class QtExportUi;

namespace fyrnel {
class MoviePipeline;
class Preferences;
class MorphPlayer;
}

class ShareController : public QObject {
  Q_OBJECT
 public:
  // Shows over `host` (its parent); `document` and `player` outlive it.
  ShareController(QWidget* host, ProjectDocument& document, fyrnel::MorphPlayer& player);
  ~ShareController() override;

  // The desktop as sharing sees it (tests replace it).
  DesktopHandoff handoff = DesktopHandoff::system();
  ShareConfig config = ShareConfig::load();
  // Where the last folder chosen for a saved file is kept (none: not kept).
  // Not owned; set by the editor.
  fyrnel::Preferences* preferences = nullptr;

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
  // Stops every job this side runs (the application leaving); each ends
  // cancelled with nothing handed over.
  void cancelJobs();

  // "Save movie…": asks where and as what (the dialog's types are the movie
  // formats' output types, the export options' one selected; the one chosen
  // is remembered there), then renders the movie with the export options and
  // saves it there: a movie with its music, a GIF, or PNG frames in a new
  // folder. A name that names no type is refused with the known endings.
  void saveMovie();
  // The file name offered for a saved movie or GIF ("mp4", "gif"): the
  // project's name as the user sees it, in the last folder used.
  QString suggestedPath(const QString& suffix) const;

  // The pipeline for the document's record (made on first use).
  fyrnel::MoviePipeline& pipeline();
  QtExportUi& exportUi() { return *ui_; }
  // The pop-up with the GIF options, while it shows.
  QWidget* gifDialog() const { return gifDialog_.data(); }
  // The last attachment handed to the mail composer.
  QString lastAttachment() const { return lastAttachment_; }

 signals:
  // A file was saved where the user chose (movie or GIF).
  void fileSaved(const QString& path);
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
  // False, after telling the user, when no mail program can be started.
  bool mailAvailable();
  void mail(const QString& file, const QString& name);
  // Asks where to save (empty: cancelled) and remembers the folder.
  QString askWhere(const QString& title, const QString& suffix, const QString& filter,
                   QString* selectedFilter = nullptr);
  // "Save movie…" done: the movie, GIF or frames are where the user chose
  // (MovieSaving.cpp).
  void finishSavedMovie(const QString& result);
  // The GIF options' GIF: a job of its own, drawn at the GIF's size.
  void makeGif(int width, std::function<void(bool made, bool cancelled, QString why)> done);
  // Copies the made file into place on a worker, then shows the result.
  void placeFile(const QString& source, const QString& destination, const QString& savedTitle, int index);
  void showSaved(const QString& path, const QString& savedTitle);

  QPointer<QWidget> editor_;  // the screen shown over
  ProjectDocument& doc_;
  fyrnel::MorphPlayer& player_;
  QtExportUi* ui_;
  std::shared_ptr<fyrnel::MoviePipeline> pipeline_;
  QPointer<QWidget> gifDialog_;
  QString lastAttachment_;
  QString movieDestination_;  // where the movie being made goes
  MovieSaveChoice movieChoice_;  // and what it is
  QString gifDestination_;    // where the GIF being made goes
  std::stop_source gifStop_;  // the GIF options' running job
};
