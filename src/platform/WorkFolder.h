#pragma once
// Private work folders: one per run, inside a per-user temporary root that is
// checked before it is trusted.
//
// The root must be a real directory (not a symlink) owned by this user with
// mode 0700; anything else (another user's folder, a 0777 folder, a link into
// someone's home) is left alone and a fresh private root is made beside it.
// Each run makes its own folder in the root with mkdtemp and holds an flock on
// a lock file inside it for as long as it lives, so a folder whose lock can be
// taken belongs to a run that is gone (even one killed with SIGKILL) and may
// be removed; a live run's folder never is.
//
// Any thread may call these functions. A WorkFolder is owned by whoever made
// it; its destructor removes the folder and everything in it.
#include <filesystem>
#include <optional>
#include <string>

namespace fyrnel {

// `wanted` when it is (or can be made) a private directory of this user;
// otherwise an existing private sibling "<wanted>.XXXXXX" or a fresh one made
// with mkdtemp. None (with `error` set) when no private folder can be made.
std::optional<std::filesystem::path> privateTempRoot(const std::filesystem::path& wanted, std::string* error);

// True for a directory (not a link) owned by this user with mode 0700.
bool isPrivateFolder(const std::filesystem::path& dir);

class WorkFolder {
 public:
  // A new folder "run.XXXXXX" in the root, locked for this object's life.
  static std::optional<WorkFolder> create(const std::filesystem::path& root, std::string* error);

  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder();

  const std::filesystem::path& path() const { return path_; }
  // Deletes everything in the folder except its lock file.
  void clear() const;

 private:
  WorkFolder(std::filesystem::path path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}
  std::filesystem::path path_;
  int lockFd_ = -1;
};

// Removes the run folders in the root whose runs have ended; returns how many.
int removeDeadWorkFolders(const std::filesystem::path& root);

}  // namespace fyrnel
