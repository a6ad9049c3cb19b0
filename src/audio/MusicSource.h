#pragma once
// One music source of a music list: a built-in track, a song, the sound of a
// library video, a voice recording, a joined audio file or a sound effect.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fyrnel {

class MusicSource {
 public:
  std::int32_t type = 0;  // source kind (see fullurl)
  float dur = 0;          // seconds; -1 not measured yet, 0 unknown
  std::int32_t credit = 0;  // 0 none, 1 CC BY, 2 CC BY-SA
  std::string name;
  std::string url;
  std::optional<std::string> img;  // thumbnail picture name or file
  std::optional<std::string> cc;   // licence or credit page

  // Where the source's file is, or none:
  //   0 built-in track    resources + "track.bundle/"
  //   1 library song      `url` is an absolute file URL or path, used directly
  //   2 library video     `url` is the video file's absolute path
  //   3 voice recording   documents + "record/"
  //   4 joined audio      documents + "create/"
  //   5, 10..17 sound effects  resources + "soundfx.bundle/<folder>/"
  //   6 imported music    documents + "upmusic/"
  //   7 imported effect   documents + "upsoundfx/"
  // For the folder kinds `url` must be one file name; anything else (a path,
  // "..", empty) is refused. Kinds 1 and 2 must name a readable regular file
  // of the user's library (isLibraryFile) or one the user chose in this run
  // (allowMusicFile): a project from elsewhere cannot make Fyrnel read any
  // other file.
  std::optional<std::filesystem::path> fullurl() const;

  // Same kind and same `url`.
  bool isEqual(const MusicSource& other) const { return type == other.type && url == other.url; }
  bool operator==(const MusicSource& other) const { return isEqual(other); }
};

// True when the file (links followed) lies in the user's music or video
// folder or in the documents folder.
bool isLibraryFile(const std::filesystem::path& file);

// Lets kinds 1 and 2 name this file for the rest of the process although it
// lies outside the library: a file the user picked by hand (the command
// line's --music, a file dialog).
void allowMusicFile(const std::filesystem::path& file);

// The folder (ending in a separator) of a folder kind, or none.
std::optional<std::string> musicFolderForType(std::int32_t type);

}  // namespace fyrnel
