/*
 * Builds the music lists, one per tab, and files new recordings and joined audio into the folders
 * two of those lists show. Folder tabs store bare file names, which fullurl() later joins to the
 * folder of their type, while library tabs store whole paths from a bounded walk of the user's
 * music or videos. Nothing is cached: a listing reads the disk afresh, so a newly filed item shows
 * up the next time its tab is listed.
 */
#include "audio/MusicLists.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// The library scans stop after this many files, so a huge folder cannot
// stall the list.
constexpr std::size_t kMaxLibraryFiles = 5000;
constexpr int kMaxLibraryDepth = 8;

// Byte offsets of the UTF-8 characters of `s` (a stray byte counts as one).
std::vector<std::size_t> characterStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them; "é" (C3
    // A9) yields one start.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// Cuts at a character start, never inside a UTF-8 sequence: "abc.mp3" with n = 4 has 7 starts and
// is cut at starts[3], giving "abc". A string of n characters or fewer becomes empty; n must be at
// least 1.
std::string dropLast(const std::string& s, std::size_t n) {
  auto starts = characterStarts(s);
  if (starts.size() <= n) return {};
  return s.substr(0, starts[starts.size() - n]);
}

std::size_t characterCount(const std::string& s) { return characterStarts(s).size(); }

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

FolderAccess accessOf(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return FolderAccess::Missing;
  // Listing needs read permission, and reaching the files inside needs execute permission, so both
  // are asked for.
  return ::access(folder.c_str(), R_OK | X_OK) == 0 ? FolderAccess::Readable : FolderAccess::Denied;
}

// Regular files directly in the folder, by plain name order; hidden ones left out.
std::vector<std::string> fileNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fec;
    if (name.empty() || name.front() == '.' || !it->is_regular_file(fec)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An unreadable folder returns its access state and no items, so the caller can tell it from an
// empty one. Lengths are left at -1, not measured, which keeps listing from opening the audio
// files.
MusicListing folderListing(const fs::path& folder, std::int32_t type, bool builtIn) {
  MusicListing out;
  out.access = accessOf(folder);
  if (out.access != FolderAccess::Readable) return out;
  for (const std::string& name : fileNames(folder)) {
    MusicSource item;
    item.type = type;
    item.url = name;
    item.name = builtIn ? trackDisplayName(name) : folderDisplayName(name);
    item.dur = -1;
    item.img = "music.png";
    out.items.push_back(std::move(item));
  }
  return out;
}

// The time is kept from the walk, so sorting compares fixed values and does not go back to the
// disk.
struct FoundFile {
  fs::path path;
  fs::file_time_type mtime;
};

// Files of the kind under the folder (sub-folders included, links not followed).
std::vector<FoundFile> scanLibrary(const fs::path& folder, bool (*wanted)(const fs::path&)) {
  std::vector<FoundFile> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    std::error_code fec;
    if (!name.empty() && name.front() == '.') {
      if (it->is_directory(fec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(fec)) {
      // Direct children have depth 0, so folders at depths 0 to 7 are entered and one at depth 8
      // is not.
      if (it.depth() >= kMaxLibraryDepth) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(fec) || !wanted(p)) continue;
    found.push_back({p, it->last_write_time(fec)});
    // The cap counts wanted files in walk order, before libraryListing sorts them.
    if (found.size() >= kMaxLibraryFiles) {
      logLine("Only the first %zu files of %s are listed", kMaxLibraryFiles, folder.c_str());
      break;
    }
  }
  return found;
}

MusicListing libraryListing(const fs::path& folder, std::int32_t type) {
  MusicListing out;
  out.access = accessOf(folder);
  if (out.access != FolderAccess::Readable) return out;
  std::vector<FoundFile> files = scanLibrary(folder, type == 1 ? isSongFile : isVideoFile);
  if (type == 1) {
    std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  } else {  // newest first
    // Stable, so files with equal times keep the order of the walk.
    std::stable_sort(files.begin(), files.end(),
                     [](const FoundFile& a, const FoundFile& b) { return a.mtime > b.mtime; });
  }
  for (const FoundFile& f : files) {
    MusicSource item;
    item.type = type;
    item.url = f.path.string();
    item.name = f.path.stem().string();
    item.dur = -1;
    if (type == 1) item.img = "music.png";
    out.items.push_back(std::move(item));
  }
  return out;
}

// Must pair indexes with types as tabForFilingIndex does, or a filed item would appear under
// another tab.
std::optional<std::string> filingFolder(int index) {
  if (index == 1) return musicFolderForType(3);
  if (index == 2) return musicFolderForType(4);
  return std::nullopt;
}

// Links `from` to `to` without replacing anything; EEXIST when taken.
std::error_code linkNoReplace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  return ec;
}

}  // namespace

std::string trackDisplayName(const std::string& fileName) {
  std::string name = dropLast(fileName, 4);
  // Drops a four-character prefix as well: "001-Dawn.mp3" becomes "001-Dawn", then "Dawn". A name
  // of four characters or fewer after the extension is cut stays whole.
  if (characterCount(name) > 4) name = name.substr(characterStarts(name)[4]);
  return name;
}

std::string folderDisplayName(const std::string& fileName) { return dropLast(fileName, 4); }

fs::path songsFolder() { return paths::userDir("XDG_MUSIC_DIR", "Music"); }
fs::path videosFolder() { return paths::userDir("XDG_VIDEOS_DIR", "Videos"); }

bool isSongFile(const fs::path& file) {
  static const std::array<const char*, 12> kinds = {".mp3", ".m4a", ".aac", ".wav",  ".flac", ".ogg",
                                                    ".oga", ".opus", ".wma", ".aiff", ".aif",  ".mka"};
  const std::string ext = lowerExtension(file);
  return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

bool isVideoFile(const fs::path& file) {
  static const std::array<const char*, 8> kinds = {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".3gp", ".mpg"};
  const std::string ext = lowerExtension(file);
  return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

MusicListing musicListFor(std::int32_t tab) {
  switch (tab) {
    // The dereferences here rely on types 0, 3 and 4 being folder kinds, for which
    // musicFolderForType gives a value.
    case 0: return folderListing(*musicFolderForType(0), 0, true);
    case 1: return libraryListing(songsFolder(), 1);
    case 2: return libraryListing(videosFolder(), 2);
    case 3: return folderListing(*musicFolderForType(3), 3, false);
    case 4: return folderListing(*musicFolderForType(4), 4, false);
    default: return {};
  }
}

std::optional<std::int32_t> tabForFilingIndex(int index) {
  if (index == 1) return 3;
  if (index == 2) return 4;
  return std::nullopt;
}

std::optional<fs::path> fileNewMusic(const fs::path& source, int index, std::time_t now) {
  auto folder = filingFolder(index);
  if (!folder) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    logLine("Nothing to file: %s does not exist", source.c_str());
    return std::nullopt;
  }
  const fs::path dir(*folder);
  fs::create_directories(dir, ec);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  if (std::strftime(stamp, sizeof stamp, "%F-%H-%M-%S", &local) == 0) return std::nullopt;

  // A hard link claims the name atomically and never replaces a file. Across
  // file systems the file is first copied beside its new name; where links
  // are not supported, a free name is renamed into.
  fs::path staged = source;
  // True while `staged` is our temporary copy, which has to be removed at the end.
  bool copied = false;
  std::optional<fs::path> filed;
  for (int n = 1; n <= 1000 && !filed; ++n) {
    // The first try is the bare time stamp; later ones add -2, -3 and so on up to -1000, so items
    // filed within the same second get separate names.
    const fs::path target = dir / (std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".m4a");
    const std::error_code lec = linkNoReplace(staged, target);
    if (!lec) {
      filed = target;
    } else if (lec == std::errc::file_exists) {
      continue;
    } else if (lec == std::errc::cross_device_link && !copied) {
      // The leading dot hides the unfinished copy from fileNames, and the process id keeps two
      // processes from writing the same one.
      const fs::path tmp = dir / (".filing-" + std::to_string(::getpid()) + ".m4a");
      std::error_code cec;
      fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, cec);
      if (cec) break;
      staged = tmp;
      copied = true;
      // With n = 1 this gives 0 and the loop's increment brings back 1. The `copied` test above
      // lets this happen only once.
      --n;  // the same name again, from the copy
    } else if (!fs::exists(target, ec)) {
      std::error_code rec;
      fs::rename(staged, target, rec);
      if (rec) break;
      filed = target;
      copied = false;  // the copy (if any) is the filed file now
    }
  }
  // After a successful link the copy is just a second name for the filed file, so removing it
  // loses nothing.
  if (copied) fs::remove(staged, ec);
  if (!filed) {
    logLine("Could not file %s in %s", source.c_str(), dir.c_str());
    return std::nullopt;
  }
  // The source goes only once the file is in place; if it was itself renamed, there is nothing
  // left to remove.
  fs::remove(source, ec);
  return filed;
}

bool deleteFolderMusic(const MusicSource& item) {
  // Only recordings and joined audio can be deleted here; built-in tracks and the user's library
  // files are refused.
  if (item.type != 3 && item.type != 4) return false;
  auto file = item.fullurl();
  if (!file) return false;
  std::error_code ec;
  // A file that is already gone also gives false, as remove reports whether it deleted something.
  return fs::remove(*file, ec) && !ec;
}

}  // namespace fyrnel
