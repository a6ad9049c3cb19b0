/*
 * Gives fuzz harnesses a temporary home folder of their own, stored faces that inputs can name,
 * and the rules a decoded face or project must keep. The first call of sandbox() builds the
 * folders and sets the environment variables that name them. useProject() then drives a loaded
 * project through face rebuilding, music lookup and a save and reload. fail() prints the broken
 * rule with its place and aborts.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include "audio/MusicSource.h"
#include "face/FaceFixtures.h"
#include "support/TestPictures.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"

namespace fyrnel::fuzz {
namespace fs = std::filesystem;

namespace {

void removeSandbox() {
  std::error_code ec;
  fs::remove_all(sandbox().home, ec);
}

Sandbox makeSandbox() {
  std::string tmpl = (fs::temp_directory_path() / "fyrnel-fuzz-XXXXXX").string();
  // mkdtemp() overwrites the six X's in place, so it needs the string's own buffer; afterwards
  // tmpl holds the name of the folder it created.
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("fuzz sandbox");
    std::abort();
  }
  Sandbox s;
  s.home = tmpl;
  s.resources = s.home / "resources";
  s.input = s.home / "input";
  ::setenv("FYRNEL_HOME", s.home.c_str(), 1);
  ::setenv("FYRNEL_RESOURCES", s.resources.c_str(), 1);
  // Only the harness's own failures are worth reading.
  if (!std::getenv("FYRNEL_FUZZ_LOG")) setLogSink([](std::string_view) {});
  s.documents = paths::documentsDir();
  fs::create_directories(s.input);
  // Faces the inputs can name: two user faces, a sample face and a face of
  // the sample project.
  const mm face = test::syntheticFace(20, 25, 60);
  test::writeStoredFace(s.documents, "a", face, 1.0f, test::quadrants(100, 120));
  test::writeStoredFace(s.documents, "b", face, 1.5f, test::greyPicture(100, 120));
  test::writeStoredFace(s.resources / "Gallery.bundle", "s1", face, 1.0f, test::quadrants(100, 120));
  test::writeStoredFace(s.resources / "newui.bundle", "n1", face, 0.8f, test::quadrants(100, 120));
  return s;
}

}  // namespace

// The first caller builds the sandbox, and later calls get the same object, so the folders and
// environment are set up once per process.
const Sandbox& sandbox() {
  static const Sandbox s = [] {
    Sandbox made = makeSandbox();
    std::atexit(removeSandbox);
    return made;
  }();
  return s;
}

// Truncating matters when a file name is reused: a 10-byte input written after a 500-byte one
// leaves 10 bytes, with no old tail.
void putFile(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

MorphSettings settingsIn(FaceMode faceMode, ScreenMode screenMode) {
  MorphSettings settings;
  settings.setFaceMode(faceMode);
  settings.screenMode = screenMode;
  return settings;
}

void checkFace(const FaceItem& face) {
  FUZZ_CHECK(face.cropMesh.stnum >= 0 && face.cropMesh.stnum <= trimesh::kCapacity);
  if (face.cropImage) {
    FUZZ_CHECK(face.width == face.cropImage.width() && face.height == face.cropImage.height());
    // Widened before multiplying: 65536 by 65536 is 4294967296, more than a 32-bit int holds.
    FUZZ_CHECK(static_cast<std::int64_t>(face.width) * face.height <= Image::kMaxPixels);
  }
  if (face.galleryName) FUZZ_CHECK(paths::isSingleComponent(*face.galleryName));
}

namespace {

// True when the path lies inside the folder (both taken as they are on disk).
bool inside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(file, ec);
  fs::path d = fs::weakly_canonical(folder, ec);
  // Compares whole path components, so /tmp/ab is not inside /tmp/a, while a folder counts as
  // inside itself. Giving both ends stops the walk when the file's path is the shorter.
  auto [end, rest] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  (void)rest;
  return end == d.end();
}

}  // namespace

void useProject(Project& project) {
  MorphSettings settings;
  settings.setFaceMode(project.faceMode());
  settings.screenMode = project.screenmode;
  for (const FaceRef& face : project.faces) {
    FUZZ_CHECK(face != nullptr);
    checkFace(*face);
    face->reCreate(settings);
    checkFace(*face);
  }
  (void)project.totalLen(settings.repeatMode);
  (void)project.coverPicture();
  if (project.music) {
    MusicSource item;
    item.type = project.music->musictype;
    item.url = project.music->musicurl.value_or(std::string());
    // A project never leads the reading of music out of the application's
    // folders and the user's music and video folders.
    if (auto location = item.fullurl()) {
      const Sandbox& s = sandbox();
      FUZZ_CHECK(inside(*location, s.home));
    }
  }
  // Only asks that the saved text can be read back, not that the result equals the project.
  std::string again = KeyedArchiver::archivedText(project);
  FUZZ_CHECK(KeyedUnarchiver::fromText(again).has_value());
}

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace fyrnel::fuzz
