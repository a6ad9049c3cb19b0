// "Save movie…": the file dialog with the movie formats' types, the movie
// rendered in the chosen format, and the result put where the user chose: a
// movie with its music, a GIF made from the silent movie, or the numbered
// PNG frames in a new folder.
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <filesystem>
#include <vector>

#include "document/ProjectDocument.h"
#include "export/ExportCommon.h"
#include "export/GifTool.h"
#include "export/MoviePipeline.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/StagedFile.h"
#include "share/ExportOptions.h"
#include "share/ShareController.h"
#include "share/ShareMenu.h"
#include "widgets/Alert.h"
#include "widgets/Notice.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

namespace fs = std::filesystem;

void ShareController::saveMovie(int preferredType) {
  if (!editor_) return;
  emit pauseRequested();
  ExportOptions options = preferences != nullptr ? ExportOptions::load(*preferences) : ExportOptions{};
  if (preferredType >= 0 && preferredType < static_cast<int>(std::size(fyrnel::kOutputTypes)))
    options = options.withType(preferredType);
  const QStringList filters = movieSaveFilters();
  QString selected = filters.value(options.type);
  const QString where =
      askWhere(ui::L("Save movie"), movieSaveSuffix(options.type).mid(1), filters.join(";;"), &selected);
  if (where.isEmpty()) return;
  const int typeChosen = movieSaveTypeForFilter(selected);
  QString error;
  const std::optional<MovieSaveChoice> choice = movieSaveChoice(where, typeChosen >= 0 ? typeChosen : options.type,
                                                                &error);
  if (!choice) {
    Alert::show(editor_, ui::L("Not saved"), error, {ui::L("OK")});
    return;
  }
  // The type saved as is the one offered first next time.
  if (choice->type != options.type) {
    options = options.withType(choice->type);
    if (preferences != nullptr) {
      options.save(*preferences);
      preferences->synchronize();
    }
  }
  movieDestination_ = choice->path;
  movieChoice_ = *choice;
  const fyrnel::MovieFormat format = options.movieFormat(doc_.settings().screenMode);
  // A GIF as the movie: as wide as the chosen size, else the GIF options' usual width.
  gifWidth_ = format.size.width > 0 ? format.size.width : 200;
  fyrnel::setExportInterrupted(false);
  fyrnel::MoviePipeline& movie = pipeline();
  movie.format = format;
  movie.updateHasMusic();
  movie.startExport(fyrnel::kShareSaveFile);
}

void ShareController::finishSavedMovie(const QString& result) {
  const QString destination = movieDestination_;
  movieDestination_.clear();
  if (destination.isEmpty()) return;
  switch (fyrnel::kOutputTypes[movieChoice_.type].container) {
    case fyrnel::MovieContainer::Gif:
      makeGifThenPlace(result, destination, gifWidth_);
      break;
    case fyrnel::MovieContainer::Pictures:
      placeFrames(result, destination, movieChoice_.frames);
      break;
    default:
      placeFile(result, destination, ui::L("Movie saved"), share::kPhotos);
      break;
  }
}

void ShareController::makeGifThenPlace(const QString& movie, const QString& destination, int width) {
  ProgressOverlay* hud = ProgressOverlay::show(editor_, ui::L("Making GIF"));
  QPointer<ProgressOverlay> progress(hud);
  fyrnel::setExportInterrupted(false);
  hud->setCancelAction([progress] {
    fyrnel::setExportInterrupted(true);
    if (progress) progress->setStatus(ui::L("Cancelling…"));
  });
  QPointer<ShareController> self(this);
  const fs::path mp4 = movie.toStdString();
  const fs::path work = fyrnel::paths::tempDir();
  fyrnel::dispatch::postGlobal([self, progress, mp4, work, destination, width] {
    const fs::path png = work / "out.png";
    const fs::path gif = work / "out.gif";
    std::string why;
    const bool made = fyrnel::saveGIF(width, mp4, png, gif, &why);
    const bool cancelled = fyrnel::isExportInterrupted();
    std::error_code ec;
    fs::remove(png, ec);
    fs::remove(mp4, ec);
    if (!made || cancelled) fs::remove(gif, ec);
    fyrnel::setExportInterrupted(false);
    fyrnel::dispatch::postMain([self, progress, gif, destination, made, cancelled, why] {
      if (progress) progress->dismiss();
      if (!self || !self->editor_) return;
      if (cancelled) {
        Notice::show(self->editor_, ui::L("The GIF was cancelled."));
      } else if (!made) {
        Alert::show(self->editor_, ui::L("GIF"),
                    ui::L("The GIF could not be made: %1").arg(QString::fromStdString(why)), {ui::L("OK")});
      } else {
        self->placeFile(QString::fromStdString(gif.string()), destination, ui::L("GIF saved"), share::kPhotos);
      }
    });
  });
}

void ShareController::placeFrames(const QString& pattern, const QString& folder, const QString& frames) {
  ProgressOverlay* hud = ProgressOverlay::show(editor_, ui::L("Saving"));
  QPointer<ProgressOverlay> progress(hud);
  QPointer<ShareController> self(this);
  const fs::path from = fs::path(pattern.toStdString()).parent_path();
  const fs::path to = folder.toStdString();
  const std::string names = frames.toStdString();
  fyrnel::dispatch::postGlobal([self, progress, from, to, names] {
    std::string why;
    std::error_code ec;
    const bool made = !fs::exists(to, ec) && fs::create_directories(to, ec);
    bool ok = fs::is_directory(to, ec);
    if (!ok) why = to.string() + ": the folder cannot be made: " + ec.message();
    // Frame i of the work folder ("%05d.png") under the chosen pattern.
    std::vector<fs::path> written;
    for (int i = 1; ok; ++i) {
      char source[32], target[4096];
      std::snprintf(source, sizeof source, "%05d.png", i);
      if (!fs::exists(from / source, ec)) break;
      std::snprintf(target, sizeof target, names.c_str(), i);  // NOLINT: the pattern was checked
      ok = fyrnel::copyFileStaged(from / source, to / target, why);
      if (ok) written.push_back(to / target);
    }
    if (!ok) {
      // Nothing half done stays: the frames copied go, and the folder made.
      for (const fs::path& file : written) fs::remove(file, ec);
      if (made) fs::remove(to, ec);
    }
    fs::remove_all(from, ec);
    const int count = static_cast<int>(written.size());
    fyrnel::dispatch::postMain([self, progress, to, ok, why, count] {
      if (progress) progress->dismiss();
      if (!self || !self->editor_) return;
      const QString path = QString::fromStdString(to.string());
      if (!ok) {
        Alert::show(self->editor_, ui::L("Not saved"),
                    ui::L("%1 could not be saved: %2").arg(path, QString::fromStdString(why)), {ui::L("OK")});
        return;
      }
      self->showSaved(path, ui::L("%1 frames saved").arg(count));
      emit self->fileSaved(path);
      emit self->handedOver(share::kPhotos, path);
    });
  });
}
