#include "editor/ProjectSaving.h"

#include "project/FaceProject.h"
#include "project/ProjectManager.h"

namespace editor {

std::optional<std::string> writeProject(const std::shared_ptr<fyrnel::FaceProj>& project,
                                        const std::optional<std::string>& name) {
  if (!project) return std::nullopt;
  fyrnel::ProjectManager& store = fyrnel::ProjectManager::sharedManager();
  store.customClass = &fyrnel::FaceProject::itemClass();
  fyrnel::FaceProject item;
  item.setName(name.value_or(std::string()));
  item.prj = project;
  if (!store.saveProject(item)) return std::nullopt;
  return item.name();
}

}  // namespace editor
