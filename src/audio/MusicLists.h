#pragma once
// What the music list shows under each of its tabs, and the filing of new
// recordings and joined audio.
//
//   tab 0  built-in tracks   the files of track.bundle
//   tab 1  songs             audio files under the user's music folder
//   tab 2  videos            video files under the user's videos folder
//   tab 3  recordings        Documents/record/
//   tab 4  joined audio      Documents/create/
//
// A folder that does not exist gives an empty list; one that exists but
// cannot be read is reported as denied.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicSource.h"

namespace fyrnel {

enum class FolderAccess { Missing, Readable, Denied };

struct MusicListing {
  std::vector<MusicSource> items;
  FolderAccess access = FolderAccess::Missing;
};

// The list for a tab (0 to 4); any other tab is empty. Lengths are left
// unmeasured (-1) for the list cell to measure when it is shown.
MusicListing musicListFor(std::int32_t tab);

// The name shown for a built-in track file: the last 4 characters (the
// extension) cut off, then, when more than 4 characters are left, the first 4
// (a numbering prefix like "A06_") as well. "A06_Morning Snowflake.mp4" ->
// "Morning Snowflake", "abc.mp3" -> "abc".
std::string trackDisplayName(const std::string& fileName);
// The name shown for a recording or joined file: the last 4 characters cut off.
std::string folderDisplayName(const std::string& fileName);

// The user's folders the songs and videos tabs read.
std::filesystem::path songsFolder();
std::filesystem::path videosFolder();
// Whether a file name ends in an extension of the audio (songs) or video kind.
bool isSongFile(const std::filesystem::path& file);
bool isVideoFile(const std::filesystem::path& file);

// Files a finished recording (index 1 -> "record/") or joined file (index 2
// -> "create/") under Documents, named "%F-%H-%M-%S.m4a" after the local time
// `now`. A name already taken gets "-2", "-3", ... before ".m4a" instead of
// replacing that file. The source is moved (copied and removed across file
// systems). Gives the new file, or none when the index is another number or
// the file could not be moved (the source is then left where it was).
std::optional<std::filesystem::path> fileNewMusic(const std::filesystem::path& source, int index,
                                                  std::time_t now);
// The tab a filing index lands in (1 -> 3, 2 -> 4), or none.
std::optional<std::int32_t> tabForFilingIndex(int index);

// Removes the file of a recording (kind 3) or joined file (kind 4). False for
// other kinds, names that are not one file name, and failures.
bool deleteFolderMusic(const MusicSource& item);

}  // namespace fyrnel
