/*
 * Keeps one record per output in outputs_, filled by the staging methods and worked through by
 * commit. The order of calls is stage, commit, then keep once the outputs may stay. Each record's
 * `placed` and `before` tell takeBack whether there is something to undo and whether undoing means
 * renaming the old file back or deleting the new one.
 */
#include "export/OutputPlacing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// A bare name such as "movie.mp4" has no parent path; "." stands for the current folder then.
fs::path folderOf(const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); }

// A hard link to the file at `path` under a hidden name beside it, so that it
// survives being replaced. Empty when there is no regular file there.
fs::path keepCopy(const fs::path& path, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (st.type() != fs::file_type::regular) return {};
  std::random_device random;
  // link() fails on a name already in use, so a clash only costs another random suffix. Errors
  // other than EEXIST would come back with every name and end the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const fs::path copy = folderOf(path) / ("." + path.filename().string() + ".before-" + suffix);
    if (::link(path.c_str(), copy.c_str()) == 0) return copy;
    if (errno != EEXIST) {
      error = writeFailure(folderOf(path), errno);
      return {};
    }
  }
  error = folderOf(path).string() + ": no free name for the file being replaced";
  return {};
}

}  // namespace

// The pattern serves as the format string itself, so it must hold exactly one integer field:
// "%05d.png" with index 7 gives "00007.png".
std::string pictureName(const std::string& pattern, int index) {
  char name[4096];
  std::snprintf(name, sizeof name, pattern.c_str(), index);  // NOLINT: the pattern was checked
  return name;
}

OutputPlacing::~OutputPlacing() {
  if (!kept_) takeBack();
}

bool OutputPlacing::stageCopy(const fs::path& from, const fs::path& to, std::string& error) {
  auto staged = StagedFile::create(to, error);
  if (!staged) return false;
  if (!staged->copyFrom(from, error) || !staged->finish(error)) return false;
  // Recorded only once the copy is finished, so commit does not meet a half-written output.
  outputs_.push_back(Output{std::move(*staged), false, false, {}});
  return true;
}

bool OutputPlacing::stagePictures(const fs::path& fromDir, const fs::path& toPattern, int count, std::string& error) {
  const std::string pattern = toPattern.filename().string();
  const fs::path folder = folderOf(toPattern);
  std::error_code ec;
  // create_directory makes the last level only, and returns false without an error when the folder
  // is already there; `made` tells the two cases apart.
  const bool made = fs::create_directory(folder, ec);
  if (ec) {
    error = "the folder " + folder.string() + " cannot be made: " + ec.message();
    return false;
  }
  // Noted only when made here, so takeBack does not try to remove a folder that existed before.
  if (made) madeFolder_ = folder;
  if (!made && !fs::is_empty(folder, ec)) {
    error = "the folder " + folder.string() + " is not empty any more (another program wrote into it)";
    return false;
  }
  for (int i = 1; i <= count; ++i) {
    const std::string name = pictureName(pattern, i);
    auto staged = StagedFile::create(folder / name, error);
    if (!staged) return false;
    if (!staged->copyFrom(fromDir / name, error) || !staged->finish(error)) return false;
    outputs_.push_back(Output{std::move(*staged), true, false, {}});
  }
  return true;
}

bool OutputPlacing::commit(std::string& error) {
  for (Output& out : outputs_) {
    const fs::path destination = out.staged.destination();
    if (out.newName) {
      // commitNew reports a name that has been taken since the folder was checked; such a picture
      // ends the whole commit.
      const Claim claim = out.staged.commitNew(destination, error);
      if (claim != Claim::Taken) {
        if (claim == Claim::Exists) error = destination.string() + " was written meanwhile by another program";
        takeBack();
        return false;
      }
    } else {
      std::string keepError;
      out.before = keepCopy(destination, keepError);
      // An empty path from keepCopy can mean either that there was nothing to keep or that keeping
      // failed; only the error text separates them.
      if (!keepError.empty()) {
        error = destination.string() + ": " + keepError;
        takeBack();
        return false;
      }
      if (!out.staged.commit(error)) {
        std::error_code ec;
        // This output is not marked placed, so takeBack will pass over it; its kept copy has to be
        // removed here or it would stay behind.
        if (!out.before.empty()) fs::remove(out.before, ec);
        out.before.clear();
        takeBack();
        return false;
      }
    }
    out.placed = true;
  }
  return true;
}

void OutputPlacing::takeBack() {
  std::error_code ec;
  // Undone last first: if two outputs went to one destination, the second one's kept copy is the
  // first output, and the original must be the last to return.
  for (auto it = outputs_.rbegin(); it != outputs_.rend(); ++it) {
    if (!it->placed) continue;
    const fs::path destination = it->staged.destination();
    if (!it->before.empty()) {
      fs::rename(it->before, destination, ec);
    } else {
      fs::remove(destination, ec);
    }
    it->placed = false;
    it->before.clear();
  }
  if (!madeFolder_.empty()) {
    fs::remove(madeFolder_, ec);  // only when empty again
    madeFolder_.clear();
  }
}

// Call this only after commit has succeeded. takeBack must not follow: with the kept copies gone,
// it would delete the placed outputs and have nothing to restore.
void OutputPlacing::keep() {
  std::error_code ec;
  for (Output& out : outputs_) {
    if (!out.before.empty()) fs::remove(out.before, ec);
    out.before.clear();
  }
  kept_ = true;
}

std::vector<fs::path> OutputPlacing::destinations() const {
  std::vector<fs::path> out;
  for (const Output& o : outputs_) out.push_back(o.staged.destination());
  return out;
}

}  // namespace fyrnel
