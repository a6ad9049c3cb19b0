#include "export/ShareExporter.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "export/ExportCommon.h"
#include "export/MovieExport.h"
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

std::string ShareExporter::displayName() { return localized("Fyrnel"); }

void ShareExporter::setCurrent(bool value) {
  isCurrent = value;
  if (!value) {
    path.reset();
    localId.reset();
  }
}

void ShareExporter::invalidLocal() { localId.reset(); }

void ShareExporter::endOperation() {
  ui_.hideProgress();
  ui_.endIgnoringInteraction();
}

void ShareExporter::doSave(std::shared_ptr<const VideoItem> item, bool islocal, Completion comp) {
  std::weak_ptr<ShareExporter> weak = weak_from_this();
  checkAuthorizationStatus([weak, item, islocal, comp]() {
    if (auto self = weak.lock()) self->exportAndSave(item, islocal, comp);
  });
}

void ShareExporter::checkAuthorizationStatus(std::function<void()> cont) {
  const LibraryAuthorization status = libraryAuthorizationStatus();
  if (status == kLibraryRestricted || status == kLibraryDenied) {
    showAccessDenied(std::move(cont));
  } else if (status == kLibraryNotDetermined) {
    requestAuthorizationStatus(std::move(cont));
  } else {
    cont();
  }
}

void ShareExporter::requestAuthorizationStatus(std::function<void()> cont) {
  std::weak_ptr<ShareExporter> weak = weak_from_this();
  requestLibraryAuthorization([weak, cont](LibraryAuthorization status) {
    if (auto self = weak.lock()) self->checkAuthorizationSuccess(status, cont);
  });
}

void ShareExporter::checkAuthorizationSuccess(int status, std::function<void()> cont) {
  if (status == kLibraryAuthorized) {
    cont();
  } else {
    showAccessDenied(std::move(cont));
  }
}

void ShareExporter::showAccessDenied(std::function<void()> cont) {
  (void)cont;  // access refused: the operation ends here
  endOperation();
  ExportUi* ui = &ui_;
  ui_.showAlert(ExportAlert{"",
                            localizedWith("%@ does not have permission to access to your Photo Library.", displayName()),
                            {localized("Setting")},
                            [ui](int) { ui->openSettings(); }});
}

void ShareExporter::saveToLibrary(const std::string& file, Completion comp) {
  std::weak_ptr<ShareExporter> weak = weak_from_this();
  saveVideoToLibrary(file, std::nullopt,
                     [weak, comp](const std::optional<std::string>& identifier, bool,
                                  const std::optional<media::MediaError>& error) {
                       auto self = weak.lock();
                       if (!self) return;
                       self->localId = error ? std::nullopt : identifier;
                       self->saveFinish(self->localId, 1, error, comp);
                     });
}

void ShareExporter::exportAndSave(std::shared_ptr<const VideoItem> item, bool islocal, Completion comp) {
  if (path) {
    if (islocal && !localId) {
      saveToLibrary(*path, comp);
    } else if (islocal) {
      endOperation();
      if (comp) comp(localId, 1, std::nullopt);
    } else {
      endOperation();
      if (comp) comp(path, 0, std::nullopt);
    }
    return;
  }
  removeOutFile();
  const std::string out = fs::path(newOutputPath()).replace_extension(extension).string();
  std::weak_ptr<ShareExporter> weak = weak_from_this();
  exportMovie(item, out,
              [weak, out, islocal, comp](int state, const std::optional<media::MediaError>& error, float fraction) {
                auto self = weak.lock();
                if (!self) return;
                if (state == kExportProgress) {
                  self->ui_.setProgress(0.5f + 0.5f * fraction);
                } else if (state == kExportFinished) {
                  self->path = out;
                  if (islocal) {
                    self->saveToLibrary(out, comp);
                  } else {
                    self->saveFinish(out, 0, std::nullopt, comp);
                  }
                } else if (state == kExportFailed) {
                  self->saveFinish(std::nullopt, 1, error, comp);
                }
              },
              fileType);
}

void ShareExporter::saveFinish(const std::optional<std::string>& result, bool islocal,
                        const std::optional<media::MediaError>& err, Completion comp) {
  endOperation();
  if (err && isExportCancelError(*err)) {
    // Stopped on purpose: whatever the export had begun is gone (the
    // exporter writes under a temporary name), and the user is told so.
    if (comp) comp(std::nullopt, 1, err);
    ui_.exportCancelled();
    return;
  }
  if (err) {
    if (comp) comp(std::nullopt, 1, err);
    const bool access = err->code == 1 || err->code == 2 || err->code == 3;
    ui_.showAlert(ExportAlert{localized("Video"),
                              access ? localized("Cannot save to photo album, please configure [Set]->[Privacy]->[Photo]")
                                     : localizedWith("Cannot save to photo album, error message:%@",
                                                     err->localizedDescription),
                              {localized("OK")},
                              nullptr});
    return;
  }
  setCurrent(true);
  if (comp) comp(result, islocal, std::nullopt);
}

void ShareExporter::removeOutFile() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(paths::tempDir(), ec)) {
    const std::string name = entry.path().filename().string();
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
  if (std::strftime(stamp, sizeof stamp, "%F-%H-%M-%S", &local) == 0) stamp[0] = '\0';
  return (paths::tempDir() / ("out_" + std::string(stamp) + ".mp4")).string();
}

}  // namespace fyrnel
