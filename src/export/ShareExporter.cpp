/*
 * Holds what is known of the last export and finishes each share. deliver picks the result, going
 * through saveToLibrary first when a library item is needed, and both paths end in saveFinish,
 * which hides the progress and calls the completion. A stopped operation ends in cancelled
 * instead, without a completion. The static methods name and clear the work files in the temporary
 * folder.
 */
#include "export/ShareExporter.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "export/VideoLibrary.h"
#include "platform/Localize.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// The localized text with its one "%@" filled in.
std::string localizedWith(const std::string& english, const std::string& value) {
  std::string text = localized(english);
  if (auto pos = text.find("%@"); pos != std::string::npos) text.replace(pos, 2, value);
  return text;
}

}  // namespace

std::shared_ptr<ShareExporter> ShareExporter::create(ExportUi& ui) { return std::shared_ptr<ShareExporter>(new ShareExporter(ui)); }

void ShareExporter::setCurrent(bool value) {
  isCurrent = value;
  if (!value) {
    path.reset();
    localId.reset();
  }
}

void ShareExporter::invalidLocal() { localId.reset(); }

void ShareExporter::saveToLibrary(const std::string& file, Completion comp) {
  std::weak_ptr<ShareExporter> weak = weak_from_this();
  saveVideoToLibrary(file,
                     [weak, comp](const std::optional<std::string>& identifier, bool,
                                  const std::optional<media::MediaError>& error) {
                       auto self = weak.lock();
                       if (!self) return;
                       // Stored before finishing, so the next library target reuses this item;
                       // after a failure it is empty and the next one tries again.
                       self->localId = error ? std::nullopt : identifier;
                       self->saveFinish(self->localId, 1, error, comp);
                     });
}

void ShareExporter::deliver(bool islocal, Completion comp) {
  if (!path) {
    saveFinish(std::nullopt, islocal, media::MediaError{media::kMediaErrorDomain, -11800, "There is no movie to export"},
               comp);
  } else if (islocal && !localId) {
    saveToLibrary(*path, comp);
  } else {
    // Reached for a file target, or for a library target whose item already exists; neither waits
    // for a save.
    saveFinish(islocal ? localId : path, islocal, std::nullopt, comp);
  }
}

void ShareExporter::cancelled() {
  ui_.hideProgress();
  ui_.exportCancelled();
}

void ShareExporter::saveFinish(const std::optional<std::string>& result, bool islocal,
                               const std::optional<media::MediaError>& err, Completion comp) {
  ui_.hideProgress();
  if (err) {
    // On failure the completion runs before the alert appears, and isCurrent keeps its value.
    if (comp) comp(std::nullopt, 1, err);
    ui_.showAlert(ExportAlert{localized("Video"),
                              localizedWith("Cannot save to photo album, error message:%@", err->localizedDescription),
                              {localized("OK")},
                              nullptr});
    return;
  }
  // Set before the completion, so that a handler which starts another share finds the export
  // current.
  setCurrent(true);
  if (comp) comp(result, islocal, std::nullopt);
}

void ShareExporter::removeOutFile() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(paths::tempDir(), ec)) {
    const std::string name = entry.path().filename().string();
    // "out_x.mp4" goes, while "out" and "out1" stay. A folder that cannot be read yields no
    // entries, and a failed removal does not stop the others.
    if (name.size() > 4 && name.compare(0, 3, "out") == 0) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

std::string ShareExporter::newOutputPath() {
  char stamp[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // strftime leaves the buffer undefined when the text does not fit; emptying it gives "out_.mp4",
  // which removeOutFile still matches.
  if (std::strftime(stamp, sizeof stamp, "%F-%H-%M-%S", &local) == 0) stamp[0] = '\0';
  return (paths::tempDir() / ("out_" + std::string(stamp) + ".mp4")).string();
}

}  // namespace fyrnel
