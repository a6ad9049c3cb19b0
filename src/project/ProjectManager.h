#pragma once
// The project store: names projects, lists them newest first, and hands
// items to the editor and the project browser. One per process.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "project/ProjectItemProtocol.h"

namespace fyrnel {

class ProjectManager {
 public:
  static ProjectManager& sharedManager();

  std::filesystem::path fileDir;
  const ProjectItemProtocol* customClass = nullptr;

  // Saves under the item's name, or names it first (addProject) when it has none.
  bool saveProject(ProjectItem& item);
  // Names the item after the local time ("%F_%H_%M_%S") and saves it. A name
  // that another project already has gets a "_2", "_3", ... suffix, so a
  // project is never overwritten by a newer one.
  bool addProject(ProjectItem& item);
  // Project names, the most recently saved first.
  std::vector<std::string> listProject() const;
  void removeProject(const std::string& name) const;
  void duplicateProject(const std::string& name, const std::string& newname) const;
  // The cover picture, or none; ptm gets the cover file's time of last change
  // ("%04d_%02d_%02d_%02d_%02d_%02d", local time) or stays empty.
  Image loadProjectCover(const std::string& name, std::string& ptm) const;
  std::optional<std::map<std::string, std::string>> loadProjectInfo(const std::string& name) const;
  std::shared_ptr<ProjectItem> loadProject(const std::string& name) const;

  // A new name from the local time, not yet used by a project.
  std::string newProjectName() const;
  bool projectExists(const std::string& name) const;

 private:
  ProjectManager();
  const ProjectItemProtocol& itemClass() const;
};

}  // namespace fyrnel
