#pragma once
// The export state of the project being edited and the last steps of a
// share: export the movie if the state has none yet, add it to the video
// library when the target needs a library item, and hand the result over.
//
// `isCurrent` is true while `path` holds an export of the current project state;
// the editor clears it after every change. Everything here runs on the
// main thread; the slow steps run elsewhere and answer on the main loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/VideoItem.h"
#include "export/ExportUi.h"
#include "platform/media/ExportSession.h"
#include "platform/media/MediaError.h"

namespace fyrnel {

class ShareExporter : public std::enable_shared_from_this<ShareExporter> {
 public:
  // (result, islocal, error): on success the library item's identifier when
  // islocal, else the exported file's path; on failure none and the error.
  using Completion = std::function<void(const std::optional<std::string>& result, bool islocal,
                                        const std::optional<media::MediaError>& error)>;

  // The user interface must outlive this object.
  static std::shared_ptr<ShareExporter> create(ExportUi& ui);

  bool isCurrent = false;
  std::optional<std::string> path;     // last exported MP4 in the temporary folder
  std::optional<std::string> localId;  // its copy in the video library
  // The container of the next export and its file name's ending.
  media::ExportFileType fileType = media::ExportFileType::MPEG4;
  std::string extension = ".mp4";

  // false also forgets `path` and `localId`.
  void setCurrent(bool value);
  // Forgets the library copy only (the next library target adds a new one).
  void invalidLocal();

  // Checks library access, then exportAndSave.
  void doSave(std::shared_ptr<const VideoItem> item, bool islocal, Completion comp);
  // Exports if needed, saves to the library if needed, then completes.
  void exportAndSave(std::shared_ptr<const VideoItem> item, bool islocal, Completion comp);
  // Ends the operation: progress hidden, interaction back; with an error the
  // completion gets it and the "Video" alert is shown, else `isCurrent` is set.
  void saveFinish(const std::optional<std::string>& result, bool islocal,
                  const std::optional<media::MediaError>& err, Completion comp);

  // Library access: each runs `cont` once access is granted.
  void checkAuthorizationStatus(std::function<void()> cont);
  void requestAuthorizationStatus(std::function<void()> cont);
  void checkAuthorizationSuccess(int status, std::function<void()> cont);
  // Ends the operation with the access alert; `cont` is not run.
  void showAccessDenied(std::function<void()> cont);

  // Deletes every entry of the temporary folder whose name starts with "out"
  // and is longer than 4 characters (earlier exports, GIF work files).
  static void removeOutFile();
  // "out_<local time %F-%H-%M-%S>.mp4" in the temporary folder.
  static std::string newOutputPath();

  // The name in the access alert.
  static std::string displayName();

 private:
  explicit ShareExporter(ExportUi& ui) : ui_(ui) {}
  void saveToLibrary(const std::string& file, Completion comp);
  void endOperation();

  ExportUi& ui_;
};

}  // namespace fyrnel
