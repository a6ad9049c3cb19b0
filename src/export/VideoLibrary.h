#pragma once
// The video library: movies saved for the user go into the folder "Fyrnel"
// of the user's videos folder ($XDG_VIDEOS_DIR, as user-dirs.dirs names it,
// else ~/Videos; $FYRNEL_HOME/Videos when FYRNEL_HOME is set). A saved
// movie's local identifier is its absolute path. The folder is made when the
// first movie is saved; one that cannot be written is an error of the save.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/MediaError.h"

namespace fyrnel {

inline constexpr const char* kLibraryErrorDomain = "fyrnel.library";

std::filesystem::path videoLibraryDir();

// Makes the folder when needed and copies the movie into it under a name no
// other item has (written under a temporary name and linked into place) on a
// worker; on the main
// loop, completion gets (absolute path of the new item, true, none) or
// (none, true, the error).
using LibrarySaveCompletion =
    std::function<void(const std::optional<std::string>& localIdentifier, bool success,
                       const std::optional<media::MediaError>& error)>;
void saveVideoToLibrary(const std::filesystem::path& file, LibrarySaveCompletion completion);

}  // namespace fyrnel
