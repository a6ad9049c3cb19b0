/*
 * Saves, lists and loads projects of one folder by name, leaving the file work to an item class.
 * itemClass() picks that class, and its two extensions decide which files count as projects. An
 * unnamed item passes through newProjectName and a claim file before saveItem writes it; a named
 * one goes straight to saveItem. The folder is read afresh on each listing. fileDir and
 * customClass are public, and changing either redirects the calls that follow.
 */
#include "project/ProjectManager.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "project/FaceProject.h"

namespace fyrnel {
namespace fs = std::filesystem;

ProjectManager& ProjectManager::sharedManager() {
  static ProjectManager manager;
  return manager;
}

ProjectManager::ProjectManager() : fileDir(paths::documentsDir()), customClass(&FaceProject::itemClass()) {
  logLine("filedir=%s\n", fileDir.c_str());
}

// customClass may be set to null from outside; the face project class then stands in.
const ProjectItemProtocol& ProjectManager::itemClass() const {
  return customClass ? *customClass : FaceProject::itemClass();
}

bool ProjectManager::saveProject(ProjectItem& item) {
  if (item.name().empty()) return addProject(item);
  return item.saveItem(item.name(), fileDir);
}

// Either form makes a name taken. The error_code overloads return false on a file system error
// instead of throwing.
bool ProjectManager::projectExists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fileDir / (name + "." + itemClass().fileExt()), ec) ||
         fs::exists(fileDir / (name + "." + itemClass().fileExt2()), ec);
}

std::string ProjectManager::newProjectName() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%F_%H_%M_%S", &local);
  std::string name = buf;
  // With "2026-12-14_15_23_45" and its "_2" both taken, the loop ends at "_3".
  for (int n = 2; projectExists(name); ++n) name = std::string(buf) + "_" + std::to_string(n);
  return name;
}

bool ProjectManager::addProject(ProjectItem& item) {
  // A name is claimed by creating a hidden claim file for it exclusively and
  // then finding the name still free: two processes saving in the same second
  // never write into one project, and no half-made record is ever listed.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = newProjectName();
    std::string error;
    const fs::path claimFile = fileDir / ("." + name + "." + itemClass().fileExt() + ".claim");
    Claim claim = claimName(claimFile, error);
    if (claim == Claim::Failed) {
      logLine("project not saved: %s", error.c_str());
      return false;
    }
    // Another saver holds this claim; the next round works out a name afresh.
    if (claim == Claim::Exists) continue;
    std::error_code ec;
    if (projectExists(name)) {  // saved by another process since the name was chosen
      fs::remove(claimFile, ec);
      continue;
    }
    item.setName(name);
    const bool saved = item.saveItem(name, fileDir);
    // An empty name sends the next saveProject through addProject again, so a failed item never
    // keeps a name it has no claim to.
    if (!saved) item.setName("");
    // The claim goes after the save, when the record itself makes projectExists true.
    fs::remove(claimFile, ec);
    return saved;
  }
  return false;
}

std::vector<std::string> ProjectManager::listProject() const {
  std::vector<std::string> entries;
  std::error_code ec;
  // Only regular files: a folder or FIFO named "x.dat" is not a project.
  for (const auto& e : fs::directory_iterator(fileDir, ec)) {
    std::error_code kind;
    if (e.is_regular_file(kind)) entries.push_back(e.path().filename().string());
  }
  // Descending names put newer time stamps first, and the stable sort below keeps this order among
  // equal times.
  std::sort(entries.begin(), entries.end(), std::greater<>());

  const std::string ext = itemClass().fileExt();
  const std::string ext2 = itemClass().fileExt2();
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& entry : entries) {
    std::size_t dot = entry.find('.');
    // Exactly one dot is accepted, which also keeps claim files such as ".N.dat.claim" out of the
    // list.
    if (dot == std::string::npos || entry.find('.', dot + 1) != std::string::npos) continue;
    std::string stem = entry.substr(0, dot);
    std::string suffix = entry.substr(dot + 1);
    if (suffix != ext && suffix != ext2) continue;
    // A project stored in both forms yields the same stem twice and is listed once.
    if (!paths::isSingleComponent(stem) || !seen.insert(stem).second) continue;
    names.push_back(stem);
  }

  // Most recently saved first; projects with only the older form go last.
  auto savedAt = [&](const std::string& name) {
    std::error_code e;
    auto t = fs::last_write_time(fileDir / (name + "." + ext), e);
    // The earliest possible time stands for a missing record, which sorts such a project last.
    return e ? fs::file_time_type::min() : t;
  };
  std::vector<std::pair<fs::file_time_type, std::string>> timed;
  timed.reserve(names.size());
  for (auto& n : names) timed.emplace_back(savedAt(n), n);
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> result;
  result.reserve(timed.size());
  for (auto& t : timed) result.push_back(std::move(t.second));
  return result;
}

void ProjectManager::removeProject(const std::string& name) const { itemClass().removeItem(name, fileDir); }

void ProjectManager::duplicateProject(const std::string& name, const std::string& newname) const {
  itemClass().copyItem(name, newname, fileDir);
}

Image ProjectManager::loadProjectCover(const std::string& name, std::string& ptm) const {
  ptm.clear();
  if (!paths::isSingleComponent(name)) return {};
  fs::path cover = fileDir / itemClass().coverName(name);
  std::error_code ec;
  auto t = fs::last_write_time(cover, ec);
  if (!ec) {
    // File times run on their own clock with its own epoch, so they are converted to system time
    // before localtime_r can use them.
    auto sys = std::chrono::file_clock::to_sys(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ptm = buf;
  }
  return Image::fromFile(cover);
}

std::optional<std::map<std::string, std::string>> ProjectManager::loadProjectInfo(const std::string& name) const {
  return itemClass().infoName(name, fileDir);
}

std::shared_ptr<ProjectItem> ProjectManager::loadProject(const std::string& name) const {
  auto item = itemClass().makeItem();
  item->loadItem(name, fileDir);
  // Naming the item after loading makes a later saveProject write back to the same project.
  item->setName(name);
  return item;
}

}  // namespace fyrnel
