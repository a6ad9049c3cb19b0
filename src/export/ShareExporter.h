#pragma once
// The export state of the project being edited and the last steps of a
// share: add the exported movie to the video library when the target needs
// a library item, and hand the result over.
//
// `isCurrent` is true while `path` holds an export of the current project state;
// the editor clears it after every change. Everything here runs on the
// main thread; the slow steps run elsewhere and answer on the main loop.
#include <memory>
#include <optional>
#include <string>

#include "export/ExportUi.h"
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
  std::optional<std::string> path;     // last exported movie in the temporary folder
  std::optional<std::string> localId;  // its copy in the video library

  // false also forgets `path` and `localId`.
  void setCurrent(bool value);
  // Forgets the library copy only (the next library target adds a new one).
  void invalidLocal();

  // With `path` exported: saves it to the library if the target needs a
  // library item not made yet, then completes.
  void deliver(bool islocal, Completion comp);
  // Ends the operation: progress hidden; with an error the completion gets it
  // and the "Video" alert is shown, else `isCurrent` is set.
  void saveFinish(const std::optional<std::string>& result, bool islocal,
                  const std::optional<media::MediaError>& err, Completion comp);
  // Ends an operation that was stopped: progress hidden, the user told.
  void cancelled();

  // Deletes every entry of the temporary folder whose name starts with "out"
  // and is longer than 4 characters (earlier exports, GIF work files).
  static void removeOutFile();
  // "out_<local time %F-%H-%M-%S>.mp4" in the temporary folder.
  static std::string newOutputPath();

 private:
  explicit ShareExporter(ExportUi& ui) : ui_(ui) {}
  void saveToLibrary(const std::string& file, Completion comp);

  ExportUi& ui_;
};

}  // namespace fyrnel
