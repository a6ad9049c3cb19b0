#pragma once
// Shared set-up of the fuzz targets: a private sandbox for the documents,
// preferences, temporary and resource folders (removed at exit), quiet
// logging, a few small stored faces that inputs can name, and checks that
// stop the run with a message when a reader breaks a promise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "face/FaceItem.h"
#include "project/Project.h"

namespace fyrnel::fuzz {

struct Sandbox {
  std::filesystem::path home;       // FYRNEL_HOME
  std::filesystem::path documents;  // user faces "a" and "b" (100 x 120 pictures)
  std::filesystem::path resources;  // FYRNEL_RESOURCES: Gallery.bundle "s1", newui.bundle "n1"
  std::filesystem::path input;      // where a target puts the file it reads
};

// Made on first use; every path lookup of the core then lands inside it.
const Sandbox& sandbox();

// Writes the input plainly (a harness file, not one the application writes).
void putFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size);

// The settings as at first launch in the given face and screen modes.
MorphSettings settingsIn(FaceMode faceMode, ScreenMode screenMode);

// What holds for every face the readers hand out.
void checkFace(const FaceItem& face);

// Uses a loaded project as rendering it would: its modes (on top of the
// first launch's settings), every face
// re-cropped, its length, its music's location, and the archive written again.
void useProject(Project& project);

[[noreturn]] void fail(const char* what, const char* file, int line);

}  // namespace fyrnel::fuzz

#define FUZZ_CHECK(cond) \
  do { \
    if (!(cond)) ::fyrnel::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)
