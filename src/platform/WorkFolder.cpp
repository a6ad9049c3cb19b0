#include "platform/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRunPrefix = "run.";
constexpr const char* kLockName = ".lock";

int openLock(const fs::path& dir, int extraFlags) {
  return ::open((dir / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);
}

void removeContents(const fs::path& dir, bool keepLock) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (keepLock && entry.path().filename() == kLockName) continue;
    std::error_code rm;
    fs::remove_all(entry.path(), rm);  // links are removed, not followed
  }
}

}  // namespace

bool isPrivateFolder(const fs::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 07777) == 0700;
}

std::optional<fs::path> privateTempRoot(const fs::path& wanted, std::string* error) {
  std::error_code ec;
  fs::create_directories(wanted.parent_path(), ec);
  // Only a folder that is private already is used: one that was ever open to
  // others may hold their files or links.
  if ((::mkdir(wanted.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(wanted)) return wanted;
  // Refused or not makeable: a private sibling of ours, or a new one.
  const std::string prefix = wanted.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(wanted.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        isPrivateFolder(entry.path())) {
      return entry.path();
    }
  }
  std::string tmpl = wanted.string() + ".XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    if (error) *error = wanted.parent_path().string() + ": no private temporary folder can be made there (" +
                        std::strerror(errno) + ")";
    return std::nullopt;
  }
  return fs::path(tmpl);
}

std::optional<WorkFolder> WorkFolder::create(const fs::path& root, std::string* error) {
  std::string tmpl = (root / (std::string(kRunPrefix) + "XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    if (error) *error = root.string() + ": a work folder cannot be made there (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  fs::path dir(tmpl);
  int fd = openLock(dir, O_CREAT | O_EXCL);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = dir.string() + ": the work folder cannot be locked (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return std::nullopt;
  }
  return WorkFolder(dir, fd);
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)), lockFd_(other.lockFd_) {
  other.lockFd_ = -1;
  other.path_.clear();
}

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (lockFd_ >= 0) ::close(lockFd_);
}

void WorkFolder::clear() const { removeContents(path_, true); }

int removeDeadWorkFolders(const fs::path& root) {
  if (!isPrivateFolder(root)) return 0;
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const fs::path dir = entry.path();
    if (dir.filename().string().rfind(kRunPrefix, 0) != 0 || !isPrivateFolder(dir)) continue;
    int fd = openLock(dir, 0);
    if (fd < 0) {
      // A folder without its lock: a run that died between mkdtemp and the
      // lock, or a folder being made right now. Only old ones are taken.
      struct stat st {};
      if (errno == ENOENT && ::lstat(dir.c_str(), &st) == 0 && st.st_mtime + 60 < ::time(nullptr)) {
        std::error_code rm;
        fs::remove_all(dir, rm);
        ++removed;
      }
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it: the run has ended. Removing while holding the lock
      // keeps two sweeping runs from racing.
      removeContents(dir, false);
      std::error_code rm;
      fs::remove(dir, rm);
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace fyrnel
