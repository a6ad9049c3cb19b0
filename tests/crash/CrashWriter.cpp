// What the crash-safety test kills besides fyrnel-cli: a process that keeps
// writing through the core, so that the kills land in the middle of writes.
//
//   fyrnel_crash_writer prefs   sets the settings over and over (every setter
//                               writes the whole preferences file)
//   fyrnel_crash_writer store   stores new faces, edits them, and saves
//                               projects of them under new and old names
//
// It runs until it is killed (or for at most a minute).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "face/FaceFixtures.h"
#include "face/FaceItem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"
#include "support/TestPictures.h"

using namespace fyrnel;

namespace {

// Keep times written are 0.1, 0.2, ... 5.0 and transform times 10 times
// those: whatever the file holds after a kill must be one of them.
void writePreferences(std::chrono::steady_clock::time_point end) {
  auto prefs = Preferences::fromFile(paths::preferencesFile());
  MorphSettings settings = readMorphSettings(*prefs);
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    const float keep = static_cast<float>(1 + i % 50) / 10.0f;
    settings.keepTime = keep;
    settings.transTime = keep * 10.0f;
    settings.screenMode = screenModeFromStored(i % 3);
    settings.setFaceMode(faceModeFromStored(i % 3));
    settings.repeatMode = i % 2 == 0 ? fyrnel::RepeatMode::Loop : fyrnel::RepeatMode::EndOnLast;
    writeMorphSettings(settings, *prefs);
  }
}

void storeFaces(std::chrono::steady_clock::time_point end) {
  const MorphSettings settings;
  const ProjectStore store(paths::documentsDir());
  const cv::Mat pictures[] = {test::quadrants(160, 200), test::greyPicture(180, 180)};
  std::string lastProject;
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    auto project = std::make_shared<Project>();
    for (int k = 0; k < 2; ++k) {
      auto face = std::make_shared<FaceItem>();
      face->sourcePicture = Image::fromPixels(pictures[k]);
      face->sourcePoints = test::syntheticFace(30, 40, 100 + 5 * k);
      face->keepTime = 0.5f;
      face->transformTime = 1.0f;
      face->adjustRatio(settings.face.cropRatio, ScreenMode::Square, settings.face);
      face->saveToFile(settings.face);
      project->faces.push_back(face);
    }
    // An edit writes the point file and the thumbnail of a stored face again.
    project->faces[0]->sourcePoints.x[30] += 1.0f;
    project->faces[0]->saveToFile(settings.face);
    if (i % 2 == 1 && !lastProject.empty()) {
      store.save(*project, lastProject, settings);
    } else if (auto name = store.add(*project, settings)) {
      lastProject = *name;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "prefs") != 0 && std::strcmp(argv[1], "store") != 0)) {
    std::fprintf(stderr, "usage: %s prefs|store\n", argv[0]);
    return 1;
  }
  setLogSink([](std::string_view) {});
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  if (std::strcmp(argv[1], "prefs") == 0) {
    writePreferences(end);
  } else {
    storeFaces(end);
  }
  return 0;
}
