#pragma once
// Opening files that come from outside: only regular files, and never in a
// way that can block (a FIFO named photo.jpg or N.dat would otherwise hang the
// open or the read forever). Pure functions; any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/AtomicFile.h"

namespace fyrnel {

// An open read-only descriptor (close-on-exec, blocking reads) of a regular
// file, or -1 with `reason` saying why not: "no such file", "is a folder",
// "is not a regular file (a FIFO, device or socket)", "no permission to read it"
// or the system's message. The caller owns the descriptor.
int openRegularFile(const std::filesystem::path& path, std::string& reason);

// The whole of a regular file of at most maxBytes; none with `reason` set as
// above, or "is larger than N MiB".
std::optional<Bytes> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& reason);

}  // namespace fyrnel
