#pragma once
// A stored project: N.dat (the project record), N.jpg (cover), N.inf
// (summary) and, read only, N.js (the older JSON form), side by side in the
// documents folder.
#include "project/FaceProj.h"
#include "project/ProjectItemProtocol.h"

namespace fyrnel {

class FaceProject : public ProjectItem {
 public:
  std::string projectName;
  std::shared_ptr<FaceProj> prj;  // none when loading failed

  const std::string& name() const override { return projectName; }
  void setName(const std::string& name) override { projectName = name; }

  // Writes the project being edited (prj, else the current project); the
  // cover and summary only when it has faces. All parts or none: on failure
  // the files already there are unchanged and saveError() says what could
  // not be written where. Logs "Success" or "False".
  bool saveItem(const std::string& name, const std::filesystem::path& folder) override;
  const std::string& saveError() const { return lastSaveError_; }
  // N.dat, else the JSON form N.js; prj stays none when neither reads.
  void loadItem(const std::string& name, const std::filesystem::path& folder) override;
  static std::shared_ptr<FaceProj> loadItem2(const std::string& name, const std::filesystem::path& folder);

  // The class side.
  static const ProjectItemProtocol& itemClass();
  static std::string coverName(const std::string& name);
  static std::optional<std::map<std::string, std::string>> infoName(const std::string& name,
                                                                    const std::filesystem::path& folder);
  static void removeItem(const std::string& name, const std::filesystem::path& folder);
  static void copyItem(const std::string& name, const std::string& newname, const std::filesystem::path& folder);
  static std::string fileExt() { return "dat"; }
  static std::string fileExt2() { return "js"; }

  // "%d:%02d" of a length in seconds, rounded to whole seconds.
  static std::string durationText(float seconds);

 private:
  std::string lastSaveError_;
};

}  // namespace fyrnel
