#pragma once
// Deleting a project moves its files to the desktop's trash (the
// freedesktop.org trash, through QFile::moveToTrash), so that it can be
// restored from the file manager.
#include <QString>

#include <string>

namespace fyrnel {
class ProjectStore;
}

namespace editor {

// Moves every file of project `name` to the trash; false with *why when one
// could not be moved (the files moved before stay in the trash: the project
// is then listed no more, or with what is left). Main thread.
bool moveProjectToTrash(const fyrnel::ProjectStore& store, const std::string& name, QString* why);

}  // namespace editor
