#pragma once
// The rules every output of a run obeys (a movie, a GIF, numbered pictures,
// point files, drawings, an average face), checked before any work starts:
//
//  - it is none of the files the run reads (the same file through any name
//    or link): the photos, the lists naming them, point files, music;
//  - it is not inside the application's own places (paths::applicationPlaces:
//    the documents, the settings, the resources);
//  - it is a regular file or a new name: a device, FIFO, socket or folder is
//    never replaced (a rename would replace the node itself);
//  - its folder exists and can be written;
//  - an existing file is replaced (the default), refused (-n), or, for files
//    a user may have corrected by hand, kept unless replacing is asked for.
//
// Pure functions of the file system and the rules; any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace fyrnel {

class StagedFile;

// What happens to a file already at an output's name.
enum class ExistingOutput {
  Replace,  // written over (the default of movies, GIFs and pictures; -y)
  Refuse,   // the run refuses before any work (-n)
  Keep,     // that output is skipped and the file stays (point files by default)
};

struct OutputRules {
  std::vector<std::filesystem::path> reads;   // every file the run reads
  std::vector<std::filesystem::path> places;  // folders (and files) no output may enter
  ExistingOutput existing = ExistingOutput::Replace;
};

// Rules with the application's places (paths::applicationPlaces).
OutputRules outputRules(std::vector<std::filesystem::path> reads, ExistingOutput existing);

struct OutputCheck {
  enum Verdict { Write, Keep, Refuse } verdict = Write;
  std::string message;  // for Keep and Refuse: "<output>: <why>"
};

// Checks one output file against the rules.
OutputCheck checkOutputFile(const std::filesystem::path& output, const OutputRules& rules);

// Checks a folder that a run makes or fills with files of its own (numbered
// pictures, point files): an existing folder or a new name in a folder that
// exists and can be written, outside the application's places.
OutputCheck checkOutputFolder(const std::filesystem::path& folder, const OutputRules& rules, bool mayBeMade);

// Puts a finished staged output in place: over an existing file for Replace,
// only onto a free name for Refuse (so a file made meanwhile is not lost
// either). False with `error` naming the file.
bool commitOutput(StagedFile& file, ExistingOutput existing, std::string& error);

// The same file (one inode, through any name or link), or for names that do
// not exist yet the same place.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace fyrnel
