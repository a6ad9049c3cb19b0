/*
 * Turns a source's kind and `url` into a file path, or none. Kinds 1 and 2 bring their own path,
 * which must be readable and either lie in a library folder or be registered through
 * allowMusicFile; the other known kinds join a fixed folder with a single file name. Both sides of
 * a library or registration check are first resolved on disk, so links and different spellings of
 * one file agree.
 */
#include "audio/MusicSource.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// Folder strings end in a separator, so that a prefix test cannot match a
// sibling folder whose name merely starts the same.
std::string withSlash(const fs::path& p) {
  std::string s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// A relative path is refused, as its meaning would change with the working directory. The error
// code overload makes a missing file false instead of an exception.
bool readableFile(const fs::path& p) {
  std::error_code ec;
  return p.is_absolute() && fs::is_regular_file(p, ec) && ::access(p.c_str(), R_OK) == 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // tolower is undefined for negative values, which a plain char can hold, hence the unsigned
  // cast.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "file:///a%20b" -> "/a b"; an absolute path is taken as it is; other
// schemes give none.
std::optional<fs::path> pathFromFileURL(const std::string& url) {
  if (!url.empty() && url.front() == '/') return fs::path(url);
  const std::string scheme = "file://";
  if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  std::string rest = url.substr(scheme.size());
  if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it stays as written; "%20" becomes 2 * 16 + 0 = 32, a
    // space.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
      char c = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      // A zero byte would end the path early in C calls such as access, so they would see another
      // file.
      if (c == '\0') return std::nullopt;
      out += c;
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return fs::path(out);
}

// The file as it is on disk (links and ".." resolved), or empty.
fs::path onDisk(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

bool within(const fs::path& file, const fs::path& folder) {
  // An empty folder has no components to mismatch and would otherwise contain everything.
  if (file.empty() || folder.empty()) return false;
  // Comparing whole components keeps "/home/u/Musical/a.mp3" out of "/home/u/Music". Both paths
  // must already be resolved by onDisk.
  auto [f, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  (void)rest;
  return f == folder.end();
}

std::mutex& allowedMutex() {
  static std::mutex m;
  return m;
}
std::set<fs::path>& allowedFiles() {
  static std::set<fs::path> files;
  return files;
}

}  // namespace

bool isLibraryFile(const fs::path& file) {
  const fs::path f = onDisk(file);
  if (f.empty()) return false;
  for (const fs::path& folder : {paths::userDir("XDG_MUSIC_DIR", "Music"), paths::userDir("XDG_VIDEOS_DIR", "Videos"),
                                 paths::documentsDir()}) {
    // A folder that does not exist resolves to an empty path and matches nothing.
    if (within(f, onDisk(folder))) return true;
  }
  return false;
}

void allowMusicFile(const fs::path& file) {
  // The resolved path is stored because fullurl looks files up by it; a file that does not exist
  // yet is not registered.
  fs::path f = onDisk(file);
  if (f.empty()) return;
  std::lock_guard lock(allowedMutex());
  allowedFiles().insert(f);
}

std::optional<std::string> musicFolderForType(std::int32_t type) {
  const std::string res = withSlash(paths::resourceDir());
  switch (type) {
    case 0: return res + "track.bundle/";
    case 3: return withSlash(paths::documentsDir()) + "record/";
    case 4: return withSlash(paths::documentsDir()) + "create/";
    case 5: return res + "soundfx.bundle/Human/";
    case 6: return withSlash(paths::documentsDir()) + "upmusic/";
    case 7: return withSlash(paths::documentsDir()) + "upsoundfx/";
    case 10: return res + "soundfx.bundle/Animal/";
    case 11: return res + "soundfx.bundle/Cartoon/";
    case 12: return res + "soundfx.bundle/Natual/";
    case 13: return res + "soundfx.bundle/Office/";
    case 14: return res + "soundfx.bundle/Weapon/";
    case 15: return res + "soundfx.bundle/Terror/";
    case 16: return res + "soundfx.bundle/Computer/";
    case 17: return res + "soundfx.bundle/Misc/";
    default: return std::nullopt;
  }
}

std::optional<fs::path> MusicSource::fullurl() const {
  if (type == 1 || type == 2) {
    // Kind 2 is not percent-decoded, so a "%" in a video's name is kept.
    auto p = type == 1 ? pathFromFileURL(url) : std::optional<fs::path>(fs::path(url));
    if (!p || !readableFile(*p)) {
      if (!url.empty()) logLine("Music source of kind %d is not a readable file: %s", type, url.c_str());
      return std::nullopt;
    }
    if (!isLibraryFile(*p)) {
      std::lock_guard lock(allowedMutex());
      if (allowedFiles().count(onDisk(*p)) == 0) {
        logLine("Refused music file %s: not in the music, video or documents folder", p->c_str());
        return std::nullopt;
      }
    }
    return p;
  }
  // For folder kinds the path is built without checking that the file exists.
  auto folder = musicFolderForType(type);
  if (!folder) return std::nullopt;
  if (!paths::isSingleComponent(url)) {
    if (!url.empty()) logLine("Refused music name \"%s\": not a single file name", url.c_str());
    return std::nullopt;
  }
  // "%@/%@" with a folder that ends in a separator: the doubled separator is harmless.
  return fs::path(*folder + "/" + url);
}

}  // namespace fyrnel
