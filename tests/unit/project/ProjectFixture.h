#pragma once
// Projects made of real faces from the sample photographs.
#include <gtest/gtest.h>

#include "face/FaceItem.h"
#include "project/Project.h"
#include "project/ProjectStore.h"
#include "support/TestSupport.h"

namespace fyrnel::test {

class ProjectFixture : public ::testing::Test {
 protected:
  void SetUp() override { clearDocuments(); }
  static ProjectStore store() { return ProjectStore(paths::documentsDir()); }

  // A face detected on one of the London photos and stored in the documents folder.
  FaceRef londonFace(const char* file) const {
    FaceRef f = FaceItem::createFromImage(Image::fromFile(dataDir() / "faces/london" / file), std::nullopt, settings);
    EXPECT_TRUE(f) << file;
    return f;
  }

  static std::shared_ptr<Project> projectWith(std::vector<FaceRef> faces) {
    auto p = std::make_shared<Project>();
    p->faces = std::move(faces);
    return p;
  }

  static bool has(const std::string& file) { return std::filesystem::exists(paths::documentsDir() / file); }

  MorphSettings settings;
};

}  // namespace fyrnel::test
