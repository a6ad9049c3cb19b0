/*
 * Opens and reads regular files only, giving a short reason on failure. The type is checked by
 * name before opening and again on the open descriptor, because the name may lead to something
 * else by then. readRegularFile builds on that and applies its size limit both to the reported
 * size and to the bytes that actually arrive.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fyrnel {

namespace {

std::string errnoReason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "no permission to read it";
    case EISDIR:
      return "is a folder";
    default:
      return std::strerror(error);
  }
}

std::string kindReason(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  return "is not a regular file (a FIFO, device or socket)";
}

// Whole MiB are rounded down: 4194304 gives "4 MiB", 1572864 gives "1 MiB", and 1000 gives "1000
// bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

int openRegularFile(const std::filesystem::path& path, std::string& reason) {
  struct stat st {};
  // Checked before opening, since merely opening a device can have effects. stat follows links, so
  // a link to a regular file is accepted.
  if (::stat(path.c_str(), &st) != 0) {
    reason = errnoReason(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = kindReason(st.st_mode);
    return -1;
  }
  // Non-blocking, in case the name was swapped for a FIFO after the check.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = errnoReason(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = kindReason(st.st_mode);
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // The flag was only for the open; callers expect ordinary blocking reads.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<Bytes> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& reason) {
  int fd = openRegularFile(path, reason);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // The reason is taken before close, which may change errno.
    reason = errnoReason(errno);
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    reason = "is larger than " + sizeText(maxBytes);
    ::close(fd);
    return std::nullopt;
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = errnoReason(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // The file can grow after fstat, so the limit is checked again for each chunk. A file of
    // exactly maxBytes is accepted.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      reason = "is larger than " + sizeText(maxBytes);
      ::close(fd);
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

}  // namespace fyrnel
