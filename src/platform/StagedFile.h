#pragma once
// A file written beside its destination under a hidden temporary name and put
// in place only when the caller says so, so that an existing file is never
// lost to a failed run and a name is never half-written.
//
// commit() replaces what is there (atomic rename) and keeps the replaced
// file's permission bits; commitNew() takes the name only when nobody has it
// (link(), which fails when the name exists), so two writers can never take
// the same name. A StagedFile not committed removes its temporary file when
// destroyed. One thread uses a StagedFile at a time; it owns its descriptor.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace fyrnel {

enum class Claim { Taken, Exists, Failed };

// The start of every staging name (".fy-XXXXXX" beside the destination).
inline constexpr const char* kStagingPrefix = ".fy-";

class StagedFile {
 public:
  // A hidden temporary file ".fy-XXXXXX" in the destination's folder.
  // None with `error` naming the folder and the reason.
  static std::optional<StagedFile> create(const std::filesystem::path& destination, std::string& error);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  // Appends bytes; false with `error` (naming the folder, "full" when it is).
  bool write(std::span<const std::uint8_t> bytes, std::string& error);
  // Appends the whole of a regular file, streamed.
  bool copyFrom(const std::filesystem::path& source, std::string& error);
  // Flushes to disk and closes; must come before either commit.
  bool finish(std::string& error);

  // Renames over the destination (whose permission bits the new file takes).
  bool commit(std::string& error);
  // Links to the destination only when the name is free; Exists leaves the
  // temporary file staged so that the caller may try another name.
  Claim commitNew(const std::filesystem::path& destination, std::string& error);

  const std::filesystem::path& destination() const { return destination_; }

 private:
  StagedFile(std::filesystem::path destination, std::filesystem::path temporary, int fd)
      : destination_(std::move(destination)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool done_ = false;
};

// Copies the regular file `source` to `destination` through a StagedFile:
// the name holds its former file or the whole copy, never a part of it.
// False with `error` naming the file or folder and the reason.
bool copyFileStaged(const std::filesystem::path& source, const std::filesystem::path& destination,
                    std::string& error);

// Removes what killed writers left in the folder: staging files
// (".fy-XXXXXX", and ".<name>.XXXXXX" of earlier versions) and name claims
// (".<name>.claim") last changed more than `olderThan` ago. A live writer
// writes its staging file and puts it in place within moments, so one that
// old belongs to nobody. Returns how many were removed.
int sweepStaleStaging(const std::filesystem::path& folder, std::chrono::seconds olderThan);

// Creates an empty file at the path only when nothing has that name
// (O_CREAT|O_EXCL): Taken means this caller now holds the name.
Claim claimName(const std::filesystem::path& path, std::string& error);

// The text for a failed write into `folder`: says the folder is full when the
// system said so (ENOSPC, EDQUOT), else gives the system's reason.
std::string writeFailure(const std::filesystem::path& folder, int error);

// The same for a write into `file`, naming the file when it is the file that
// may not grow (EFBIG: the file size limit).
std::string fileWriteFailure(const std::filesystem::path& file, int error);

// The folder a file's name puts it in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// Free bytes for this user on the file system holding `folder` (0 when unknown).
std::uint64_t freeBytesAt(const std::filesystem::path& folder);

// "<folder> is full: about N MB is needed there, M MB is free".
std::string diskFullMessage(const std::filesystem::path& folder, std::uint64_t neededBytes);

// True for the system's "disk full" errors (ENOSPC, EDQUOT).
bool isDiskFull(int error);

}  // namespace fyrnel
