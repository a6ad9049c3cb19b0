#include "export/VideoLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

media::MediaError libraryError(const fs::path& folder, int err) {
  return media::MediaError{kLibraryErrorDomain, -1, writeFailure(folder, err)};
}

// Gives the finished copy its name: "<stem>.mp4", else "<stem>_2.mp4",
// "<stem>_3.mp4", ...: the first name not taken. link() fails on a taken
// name, so two saves never share one and no half-written item is ever seen.
std::optional<fs::path> publish(const fs::path& part, const fs::path& dir, const std::string& stem, int* err) {
  for (int n = 1; n < 10000; ++n) {
    fs::path p = dir / (n == 1 ? stem + ".mp4" : stem + "_" + std::to_string(n) + ".mp4");
    if (::link(part.c_str(), p.c_str()) == 0) return p;
    if (errno != EEXIST) {
      *err = errno;
      return std::nullopt;
    }
  }
  *err = EEXIST;
  return std::nullopt;
}

// Copies `file` into the library; the new item's path or an error.
std::optional<fs::path> copyIntoLibrary(const fs::path& file, media::MediaError* error) {
  const fs::path dir = videoLibraryDir();
  if (!fs::is_regular_file(file)) {
    *error = media::MediaError{kLibraryErrorDomain, -1, "The movie to save does not exist"};
    return std::nullopt;
  }
  std::error_code made;
  fs::create_directories(dir, made);
  if (made) {
    *error = libraryError(dir, made.value());
    return std::nullopt;
  }
  // A hidden work file in the library folder, flushed before it gets a name.
  std::string partName = (dir / ".fyrnel-save-XXXXXX").string();
  int fd = ::mkstemp(partName.data());
  if (fd < 0) {
    *error = libraryError(dir, errno);
    return std::nullopt;
  }
  ::close(fd);
  const fs::path part = partName;
  std::error_code ec;
  fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
    if (fd >= 0) ::close(fd);
  }
  std::optional<fs::path> target;
  if (!ec) {
    int err = 0;
    target = publish(part, dir, file.stem().string(), &err);
    if (!target) ec = std::error_code(err, std::generic_category());
  }
  std::error_code ignored;
  fs::remove(part, ignored);
  if (ec) {
    *error = libraryError(dir, ec.value());
    return std::nullopt;
  }
  return fs::absolute(*target);
}

}  // namespace

fs::path videoLibraryDir() { return paths::userDir("XDG_VIDEOS_DIR", "Videos") / "Fyrnel"; }

void saveVideoToLibrary(const fs::path& file, LibrarySaveCompletion completion) {
  dispatch::postGlobal([file, completion = std::move(completion)]() {
    media::MediaError error;
    std::optional<fs::path> saved = copyIntoLibrary(file, &error);
    dispatch::postMain([saved, error, completion]() {
      if (!completion) return;
      if (saved) {
        completion(saved->string(), true, std::nullopt);
      } else {
        completion(std::nullopt, true, error);
      }
    });
  });
}

}  // namespace fyrnel
