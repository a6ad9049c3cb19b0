// "Save movie…": the file dialog with the movie formats' types, then the
// movie job writes the chosen format where the user chose: a movie with its
// music, a GIF drawn at its own size, or the numbered PNG frames in a new
// folder; nothing is put there unless all of it could be made.
#include <filesystem>

#include "document/ProjectDocument.h"
#include "export/MoviePipeline.h"
#include "platform/Preferences.h"
#include "share/ExportOptions.h"
#include "share/ShareController.h"
#include "share/ShareMenu.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace fs = std::filesystem;

void ShareController::saveMovie() {
  if (!editor_) return;
  emit pauseRequested();
  ExportOptions options = preferences != nullptr ? ExportOptions::load(*preferences) : ExportOptions{};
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
  fyrnel::MoviePipeline& movie = pipeline();
  movie.format = format;
  // A GIF as the movie: as wide as the chosen size, else the GIF options' usual width.
  movie.gifWidth = format.size.width > 0 ? format.size.width : 200;
  const bool frames = fyrnel::kOutputTypes[choice->type].container == fyrnel::MovieContainer::Pictures;
  movie.destination = frames ? fs::path(choice->path.toStdString()) / choice->frames.toStdString()
                             : fs::path(choice->path.toStdString());
  movie.updateHasMusic();
  movie.startExport(fyrnel::kShareSaveFile);
}

void ShareController::finishSavedMovie(const QString&) {
  const QString destination = movieDestination_;
  movieDestination_.clear();
  if (destination.isEmpty()) return;
  const fyrnel::MovieContainer container = fyrnel::kOutputTypes[movieChoice_.type].container;
  if (container == fyrnel::MovieContainer::Pictures) {
    showSaved(destination, ui::L("%1 frames saved").arg(pipeline().lastRenderedFrames()));
  } else {
    showSaved(destination, container == fyrnel::MovieContainer::Gif ? ui::L("GIF saved") : ui::L("Movie saved"));
  }
  emit fileSaved(destination);
  emit handedOver(share::kPhotos, destination);
}
