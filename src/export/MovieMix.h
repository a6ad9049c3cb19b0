#pragma once
// The composition a finished movie is exported from: the silent movie's
// video copied as it is, with the music (when given) cut at the movie's end
// and faded out as the setting says.
#include <filesystem>
#include <memory>

#include "audio/MusicSetting.h"
#include "audio/VideoItem.h"

namespace fyrnel {

// `music` none: the movie alone. Any thread.
std::shared_ptr<VideoItem> movieWithMusic(const std::filesystem::path& silentMovie, const MusicSetting* music);

}  // namespace fyrnel
