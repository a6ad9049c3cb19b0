/*
 * Encodes a picture as JPEG and stores it in an album folder. The data goes into a temporary file
 * first, and a hard link then gives it its final name, which fails if the name is taken.
 */
#include "editor/PhotoAlbum.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace editor {
namespace fs = std::filesystem;

fs::path albumDir(const std::string& album) {
  return fyrnel::paths::userDir("XDG_PICTURES_DIR", "Pictures") / album;
}

std::optional<fs::path> savePictureToAlbum(const fyrnel::Image& picture, const std::string& album) {
  // The album must be a single path component, so it cannot lead out of the pictures folder.
  if (!picture || !fyrnel::paths::isSingleComponent(album)) return std::nullopt;
  const fyrnel::Bytes jpg = picture.jpegData(0.92);
  if (jpg.empty()) return std::nullopt;
  const fs::path dir = albumDir(album);
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The error code is not consulted; what counts is whether the folder exists now.
  if (!fs::is_directory(dir)) return std::nullopt;

  char stamp[64] = {0};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%F_%H_%M_%S", &local);

  // Written under a temporary name, then linked under a free name: a taken
  // name is never overwritten and no half-written picture is ever visible.
  const fs::path tmp = dir / (".capture-" + std::to_string(::getpid()) + ".tmp");
  if (!fyrnel::writeFileAtomic(tmp, jpg)) return std::nullopt;
  std::optional<fs::path> saved;
  // The first try has no number, the next ends in _2, and so on up to _999. Only a taken name
  // leads to another try.
  for (int n = 1; n < 1000 && !saved; ++n) {
    const std::string name = "Fyrnel_" + std::string(stamp) + (n > 1 ? "_" + std::to_string(n) : "") + ".jpg";
    const fs::path target = dir / name;
    if (::link(tmp.c_str(), target.c_str()) == 0) saved = target;
    else if (errno != EEXIST) break;
  }
  // This removes just one of two names: the linked picture keeps its data.
  fs::remove(tmp, ec);
  if (!saved) fyrnel::logLine("capture: no picture written into %s", dir.c_str());
  return saved;
}

}  // namespace editor
