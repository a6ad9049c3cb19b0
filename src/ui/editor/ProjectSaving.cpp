/*
 * Saves a project in the store under the documents folder, letting the store pick the name when
 * none is given.
 */
#include "editor/ProjectSaving.h"

#include "platform/Paths.h"
#include "project/ProjectStore.h"

namespace editor {

std::optional<std::string> writeProject(const std::shared_ptr<fyrnel::FaceProj>& project,
                                        const std::optional<std::string>& name,
                                        const fyrnel::MorphSettings& settings) {
  if (!project) return std::nullopt;
  const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
  if (!name) return store.add(*project, settings);
  // An existing name is handed back unchanged only after the save succeeded.
  if (!store.save(*project, *name, settings)) return std::nullopt;
  return name;
}

}  // namespace editor
