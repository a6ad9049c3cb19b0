#pragma once
// The video library: movies saved for the user go into the folder "Fyrnel"
// of the user's videos folder ($XDG_VIDEOS_DIR, as user-dirs.dirs names it,
// else ~/Videos; $FYRNEL_HOME/Videos when FYRNEL_HOME is set). A saved
// movie's local identifier is its absolute path. Access means the folder can
// be written; it is asked for by making the folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/MediaError.h"

namespace fyrnel {

// Whether the video library folder may be written (the numbers are the ones
// the share steps compare against).
enum LibraryAuthorization : int {
  kLibraryNotDetermined = 0,  // the folder does not exist yet
  kLibraryRestricted = 1,
  kLibraryDenied = 2,         // the folder (or the place for it) cannot be written
  kLibraryAuthorized = 3,
};

inline constexpr const char* kLibraryErrorDomain = "fyrnel.library";

std::filesystem::path videoLibraryDir();

// Looks at the folder without changing anything.
LibraryAuthorization libraryAuthorizationStatus();
// Makes the folder on a worker; the answer arrives on the main loop.
void requestLibraryAuthorization(std::function<void(LibraryAuthorization)> answer);

// Copies the movie into the library under a name no other item has (written
// under a temporary name and renamed into place) on a worker; on the main
// loop, completion gets (absolute path of the new item, true, none) or
// (none, true, the error). Album titles are not used: always none here.
using LibrarySaveCompletion =
    std::function<void(const std::optional<std::string>& localIdentifier, bool success,
                       const std::optional<media::MediaError>& error)>;
void saveVideoToLibrary(const std::filesystem::path& file, const std::optional<std::string>& albumTitle,
                        LibrarySaveCompletion completion);

}  // namespace fyrnel
