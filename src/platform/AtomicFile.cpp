/*
 * Replaces files by way of a temporary one: each writer opens a hidden file beside the target,
 * fills it, and hands it to one closing step that either renames it over the target or deletes it.
 * The target itself is never opened for writing, so a failure at any point leaves its old content.
 * Reading a whole file is passed on to the regular-file reader.
 */
#include "platform/AtomicFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace fyrnel {

namespace {

// A temporary file beside `path` (mkstemp), or -1; its name in *tmpl.
int openTemporaryBeside(const std::filesystem::path& path, std::string* tmpl) {
  // A path such as "folder/" names no file to replace.
  if (path.filename().empty()) return -1;
  std::filesystem::path dir = path.parent_path();
  // A bare name has an empty parent: "a.json" gives "./.a.json.XXXXXX". The temporary file has to
  // be in the target's folder because rename does not work across file systems.
  if (dir.empty()) dir = ".";
  *tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  return ::mkstemp(tmpl->data());
}

// write may take fewer bytes than asked: of 100 bytes it may take 60, and the next round offers
// the other 40. A call interrupted by a signal is repeated.
bool writeAll(int fd, const std::uint8_t* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Gives the written temporary file the usual permissions, flushes it (when
// `flush`), closes it and renames it into place; removes it instead when ok
// is false or any step fails.
bool finishTemporary(int fd, const std::string& tmpl, const std::filesystem::path& path, bool ok,
                     bool flush = true) {
  // Regular files get the usual permissions, not mkstemp's 0600.
  if (ok) {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  // The flush comes before the rename, so that the new name does not reach the disk ahead of the
  // content.
  if (ok && flush && ::fsync(fd) != 0) ok = false;
  // Closed even after a failure, since this function owns fd from here on; an error reported by
  // close also counts as a failed write.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

}  // namespace

bool writeFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  std::string tmpl;
  int fd = openTemporaryBeside(path, &tmpl);
  if (fd < 0) return false;
  return finishTemporary(fd, tmpl, path, writeAll(fd, data.data(), data.size()));
}

bool writeCacheFileAtomic(const std::filesystem::path& path, std::string_view text) {
  std::string tmpl;
  int fd = openTemporaryBeside(path, &tmpl);
  if (fd < 0) return false;
  const bool written = writeAll(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return finishTemporary(fd, tmpl, path, written, false);
}

// The source is opened first, so an unreadable one leaves no temporary file behind.
bool copyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::string tmpl;
  int fd = openTemporaryBeside(to, &tmpl);
  if (fd < 0) {
    ::close(in);
    return false;
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // Zero is the end of the file and keeps ok true; a negative count has just cleared it.
    if (n <= 0) break;
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return finishTemporary(fd, tmpl, to, ok);
}

bool writeFileAtomic(const std::filesystem::path& path, std::string_view text) {
  return writeFileAtomic(path, std::span<const std::uint8_t>(
                                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::string reason;
  return readRegularFile(path, maxBytes, reason);
}

}  // namespace fyrnel
