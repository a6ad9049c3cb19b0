#pragma once
// Where Fyrnel keeps its files.
//
//   documents   $XDG_DATA_HOME/fyrnel/Documents   ($FYRNEL_HOME/Documents when set)
//   preferences $XDG_CONFIG_HOME/fyrnel/preferences.json ($FYRNEL_HOME/preferences.json)
//   resources   $FYRNEL_RESOURCES, else <prefix>/share/fyrnel beside the program's own
//               <prefix>/bin, else, for a program in a build tree, that tree's resources/
//   cache       $XDG_CACHE_HOME/fyrnel (also with $FYRNEL_HOME: what it holds is made
//               from installed files, checked on every use and shared by all runs)
//   temporary   private per-user root, mode 0700 ($FYRNEL_HOME/tmp when set), holding one
//               private work folder per run (see WorkFolder.h)
#include <filesystem>
#include <string_view>
#include <vector>

namespace fyrnel::paths {

std::filesystem::path documentsDir();    // created on first use
std::filesystem::path resourceDir();     // may not exist: then where it was looked for
std::filesystem::path cacheDir();        // not created here
// This run's own work folder inside tempRoot(): made on first use (with the
// folders of runs that have ended swept away), removed when the process exits.
// Two runs never share it. Any thread may call it.
std::filesystem::path tempDir();
// The per-user root of the work folders (checked to be private; a fresh one
// is made when the usual one belongs to someone else or is a link).
std::filesystem::path tempRoot();
std::filesystem::path preferencesFile();

// The places that hold the user's documents, the settings and the program's
// resources (the documents folder, the settings folder or, under
// FYRNEL_HOME, the preferences file, and the resource folder): no output a
// run is asked for may land in them. Nothing is created.
std::vector<std::filesystem::path> applicationPlaces();

// A user folder of the desktop ("XDG_VIDEOS_DIR", "XDG_PICTURES_DIR",
// "XDG_MUSIC_DIR"): $FYRNEL_HOME/<fallback> when set, else the environment
// variable, else the entry of user-dirs.dirs, else ~/<fallback>.
std::filesystem::path userDir(const char* xdgKey, const char* fallback);

// Empties this run's work folder and removes the work folders of runs that are
// no longer running; another live run's files are never touched.
void clearTempDir();

// True when the name can be used as one file name inside a folder: not empty,
// not "." or "..", and without a path separator or NUL.
bool isSingleComponent(std::string_view name);

}  // namespace fyrnel::paths
