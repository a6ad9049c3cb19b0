#pragma once
// One music source of a music list: a built-in track, a song, the sound of a
// library video, a voice recording, a joined audio file or a sound effect.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fyrnel {

class MusicItem {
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
  // "..", empty) is refused. Kinds 1 and 2 must name a readable regular file.
  std::optional<std::filesystem::path> fullurl() const;

  // Same kind and same `url`.
  bool isEqual(const MusicItem& other) const { return type == other.type && url == other.url; }
  bool operator==(const MusicItem& other) const { return isEqual(other); }
};

// The folder (ending in a separator) of a folder kind, or none.
std::optional<std::string> musicFolderForType(std::int32_t type);

}  // namespace fyrnel
