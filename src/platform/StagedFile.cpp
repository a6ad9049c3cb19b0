/*
 * Data is staged in a temporary file in the destination's own folder, so that a rename or hard
 * link within one file system can put it in place. A StagedFile runs from create() through write()
 * or copyFrom() to finish() and a commit; fd_ and done_ record how far it got and tell discard()
 * what is left to close or unlink. Failures come back as text built from errno. Staging files
 * whose writer never reached its destructor are left for sweepStaleStaging().
 */
#include "platform/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/RegularFile.h"

namespace fyrnel {
namespace fs = std::filesystem;

fs::path folderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

namespace {

std::string megabytes(std::uint64_t bytes) {
  char buf[32];
  const double mb = static_cast<double>(bytes) / 1e6;
  // Decimal megabytes, with one digit after the point only below 10: 2,500,000 bytes gives "2.5
  // MB" and 34,000,000 gives "34 MB".
  std::snprintf(buf, sizeof buf, mb < 10 ? "%.1f MB" : "%.0f MB", mb);
  return buf;
}

}  // namespace

bool isDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::uint64_t freeBytesAt(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return 0;
  // f_bavail leaves out blocks reserved for the superuser and is counted in f_frsize units, not
  // f_bsize.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

std::string diskFullMessage(const fs::path& folder, std::uint64_t neededBytes) {
  std::string text = folder.string() + " is full";
  if (neededBytes > 0) text += ": about " + megabytes(neededBytes) + " is needed there";
  // The separator follows from whether the needed size was named: with 0 the text reads "<folder>
  // is full: 1.2 MB is free".
  text += (neededBytes > 0 ? ", " : ": ") + megabytes(freeBytesAt(folder)) + " is free";
  return text;
}

std::string writeFailure(const fs::path& folder, int error) {
  if (isDiskFull(error)) return folder.string() + " is full (" + megabytes(freeBytesAt(folder)) + " is free)";
  return folder.string() + ": " + std::strerror(error);
}

std::string fileWriteFailure(const fs::path& file, int error) {
  if (error == EFBIG) {
    return file.string() + ": " + std::strerror(error) + " (larger than this process may write: see 'ulimit -f')";
  }
  return writeFailure(folderOf(file), error);
}

namespace {

bool isStagingName(const std::string& name) {
  auto randomTail = [&](std::size_t from) {
    for (std::size_t i = from; i < name.size(); ++i) {
      if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  };
  const std::string prefix = kStagingPrefix;
  if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) return randomTail(prefix.size());
  // The shortest name of the form ".<name>.XXXXXX" has 1 + 1 + 1 + 6 = 9 characters; the bound
  // also keeps the size() - 7 index below in range.
  if (name.size() < 9 || name[0] != '.') return false;
  if (name.size() > 7 && name.compare(name.size() - 6, 6, ".claim") == 0) return true;
  return name[name.size() - 7] == '.' && randomTail(name.size() - 6);
}

}  // namespace

int sweepStaleStaging(const fs::path& folder, std::chrono::seconds olderThan) {
  int removed = 0;
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    struct stat st {};
    // lstat() looks at the entry itself, so a symbolic link with a matching name is skipped,
    // whatever it points to.
    if (!isStagingName(name) || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
    // A modification time in the future gives a negative age, so with a non-negative olderThan
    // that file stays.
    if (now - changed > olderThan && ::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

Claim claimName(const fs::path& path, std::string& error) {
  // O_EXCL makes the check and the creation one step: of two callers racing for a name, one gets
  // it and the other sees EEXIST, reported as Exists with `error` untouched.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return Claim::Exists;
    error = writeFailure(folderOf(path), errno);
    return Claim::Failed;
  }
  ::close(fd);
  return Claim::Taken;
}

bool copyFileStaged(const fs::path& source, const fs::path& destination, std::string& error) {
  std::optional<StagedFile> staged = StagedFile::create(destination, error);
  // The chain stops at the first step that fails, whose `error` is kept; the destructor of
  // `staged` then removes the temporary file.
  return staged && staged->copyFrom(source, error) && staged->finish(error) && staged->commit(error);
}

std::optional<StagedFile> StagedFile::create(const fs::path& destination, std::string& error) {
  const fs::path dir = folderOf(destination);
  // A short name of its own, so that any name the folder takes can be the
  // destination (a name of 250 bytes has no room for a prefix and a suffix).
  std::string tmpl = (dir / (std::string(kStagingPrefix) + "XXXXXX")).string();
  // mkostemp() writes the chosen characters over the X's in tmpl, so from here on tmpl holds the
  // real name. It creates the file with mode 0600, hence the fchmod() below.
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    error = writeFailure(dir, errno);
    return std::nullopt;
  }
  // The permission bits of the file it replaces, else the usual ones.
  struct stat st {};
  mode_t mode;
  if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    // umask() can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  return StagedFile(destination, fs::path(tmpl), fd);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : destination_(std::move(other.destination_)),
      temporary_(std::move(other.temporary_)),
      fd_(other.fd_),
      done_(other.done_) {
  // The moved-from object must own nothing, or its destructor would close the descriptor and
  // unlink the file now held by this one.
  other.fd_ = -1;
  other.done_ = true;
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    destination_ = std::move(other.destination_);
    temporary_ = std::move(other.temporary_);
    fd_ = other.fd_;
    done_ = other.done_;
    other.fd_ = -1;
    other.done_ = true;
  }
  return *this;
}

// Safe to repeat: each part runs only while there is something to release. After a commit done_ is
// set, so only an open descriptor would be closed.
void StagedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!done_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  done_ = true;
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::write(std::span<const std::uint8_t> bytes, std::string& error) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      // Interrupted before any byte was written: the same range is tried again. A short write
      // instead moves p and left on and loops for the rest.
      if (errno == EINTR) continue;
      error = fileWriteFailure(destination_, errno);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool StagedFile::copyFrom(const fs::path& source, std::string& error) {
  std::string reason;
  int in = openRegularFile(source, reason);
  if (in < 0) {
    error = source.string() + ": " + reason;
    return false;
  }
  std::uint8_t buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = source.string() + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!write(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), error)) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok;
}

bool StagedFile::finish(std::string& error) {
  // A closed descriptor counts as finished, so commit() and commitNew() can call this after the
  // caller already has, and commitNew() can be retried with another name.
  if (fd_ < 0) return true;
  bool ok = ::fsync(fd_) == 0;
  // Saved before close() can overwrite errno; when both calls fail, the fsync() error is the one
  // reported.
  int why = errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    why = errno;
  }
  fd_ = -1;
  if (!ok) error = writeFailure(folderOf(destination_), why);
  return ok;
}

bool StagedFile::commit(std::string& error) {
  if (!finish(error)) return false;
  // A rename replaces whatever has the name: a device, FIFO or socket that
  // took it meanwhile is left alone (a folder refuses the rename itself).
  struct stat st {};
  // Nothing at the destination makes lstat() fail and goes on to the rename. A symbolic link
  // passes too: the rename replaces the link, not the file it points to.
  if (::lstat(destination_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    error = destination_.string() + ": is not a regular file (a device, FIFO or socket); it was not replaced";
    return false;
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    error = destination_.string() + ": " + std::strerror(errno);
    return false;
  }
  done_ = true;
  return true;
}

Claim StagedFile::commitNew(const fs::path& destination, std::string& error) {
  if (!finish(error)) return Claim::Failed;
  if (::link(temporary_.c_str(), destination.c_str()) != 0) {
    if (errno == EEXIST) return Claim::Exists;
    error = destination.string() + ": " + std::strerror(errno);
    return Claim::Failed;
  }
  // The name taken may differ from the one given to create(), so destination() is brought up to
  // date. The data has both names until the unlink() below.
  destination_ = destination;
  ::unlink(temporary_.c_str());
  done_ = true;
  return Claim::Taken;
}

}  // namespace fyrnel
