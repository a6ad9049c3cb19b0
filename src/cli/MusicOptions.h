#pragma once
// The music options shared by the commands that render.
#include <filesystem>
#include <optional>
#include <string>

#include "audio/MusicSetting.h"
#include "cli/ArgParser.h"

namespace fyrnel::cli {

struct MusicOptions {
  std::optional<std::string> music, start, end, speed, volume, fadeIn, fadeOut;
  bool cut = false;

  void addTo(ArgParser& parser);
  // The music setting, none without --music. Returns 0, or the exit status
  // after a message: 1 for a bad value, 2 for music that is missing or
  // cannot be played.
  int build(std::optional<MusicSetting>& out) const;
};

// Before a project is saved with it: a music file from outside the user's
// library is copied into the imported-music folder of the documents and the
// setting names that copy, so the project keeps its music (a saved project
// never names files elsewhere). False, after a message, when the copy fails;
// `madeCopy` (when given) is set to a copy made by this call, for undoing.
bool keepMusicWithProject(MusicSetting& music, std::filesystem::path* madeCopy = nullptr);

// The built-in track named `name` (with or without ".mp4"), as a music setting.
std::optional<MusicSetting> builtInTrack(const std::string& name);

}  // namespace fyrnel::cli
