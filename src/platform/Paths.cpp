#include "platform/Paths.h"

#include "platform/Log.h"
#include "platform/StoredNames.h"
#include "platform/WorkFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fyrnel::paths {
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path homeDir() {
  std::string h = env("HOME");
  return h.empty() ? fs::path("/tmp") : fs::path(h);
}

fs::path xdg(const char* var, const char* fallback) {
  std::string v = env(var);
  // The XDG rules ignore relative paths.
  if (!v.empty() && v.front() == '/') return v;
  return homeDir() / fallback;
}

fs::path overrideBase() {
  std::string v = env("FYRNEL_HOME");
  return v.empty() ? fs::path() : fs::path(v);
}

fs::path ensureDir(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  return p;
}

fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// The folder user-dirs.dirs gives for a key ("$HOME/..." or an absolute path).
fs::path userDirsEntry(const std::string& key) {
  std::ifstream in(xdg("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  std::string line;
  const std::string prefix = key + "=\"";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (auto q = value.find('"'); q != std::string::npos) value.resize(q);
    if (value.rfind("$HOME", 0) == 0) return homeDir() / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

}  // namespace

fs::path userDir(const char* xdgKey, const char* fallback) {
  if (fs::path base = overrideBase(); !base.empty()) return base / fallback;
  if (std::string v = env(xdgKey); !v.empty() && v.front() == '/') return v;
  if (fs::path entry = userDirsEntry(xdgKey); !entry.empty()) return entry;
  return homeDir() / fallback;
}

namespace {
fs::path documentsPlace() {
  fs::path base = overrideBase();
  if (base.empty()) base = xdg("XDG_DATA_HOME", ".local/share") / "fyrnel";
  return base / "Documents";
}
}  // namespace

fs::path documentsDir() { return ensureDir(documentsPlace()); }

std::vector<fs::path> applicationPlaces() {
  std::vector<fs::path> places = {documentsPlace()};
  // The settings folder is the application's own; under FYRNEL_HOME it also
  // holds the documents and work folders, so only the file itself counts.
  places.push_back(overrideBase().empty() ? preferencesFile().parent_path() : preferencesFile());
  if (fs::path resources = resourceDir(); !resources.empty()) places.push_back(resources);
  return places;
}

fs::path cacheDir() { return xdg("XDG_CACHE_HOME", ".cache") / "fyrnel"; }

fs::path preferencesFile() {
  fs::path base = overrideBase();
  if (!base.empty()) return base / stored::kPreferencesFile;
  return xdg("XDG_CONFIG_HOME", ".config") / "fyrnel" / stored::kPreferencesFile;
}

fs::path resourceDir() {
  std::string v = env("FYRNEL_RESOURCES");
  if (!v.empty()) return v;
  std::error_code ec;
  const fs::path exeDir = executableDir();
  if (exeDir.empty()) return {};
  // Installed: <prefix>/bin/fyrnel finds <prefix>/share/fyrnel, wherever the
  // prefix was moved.
  const fs::path installed = (exeDir / FYRNEL_RESOURCES_FROM_BINDIR).lexically_normal();
  if (fs::is_directory(installed, ec)) return installed;
  // In a build tree: the programs are below the folder of CMakeCache.txt,
  // which holds the resources the build made.
  for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / "CMakeCache.txt", ec) && fs::is_directory(dir / "resources", ec)) {
      return dir / "resources";
    }
    if (dir == dir.root_path()) break;
  }
  // Missing: the installed place, so that messages name where they looked.
  return installed;
}

fs::path tempRoot() {
  fs::path dir;
  fs::path base = overrideBase();
  if (!base.empty()) {
    dir = base / "tmp";
  } else if (std::string run = env("XDG_RUNTIME_DIR"); !run.empty() && run.front() == '/') {
    dir = fs::path(run) / "fyrnel";
  } else {
    std::string tmp = env("TMPDIR");
    if (tmp.empty() || tmp.front() != '/') tmp = "/tmp";
    dir = fs::path(tmp) / ("fyrnel-" + std::to_string(::getuid()));
  }
  std::string error;
  if (auto root = privateTempRoot(dir, &error)) return *root;
  logLine("%s", error.c_str());
  return dir;
}

namespace {
// The process's work folder lives as long as the process: it is made once and
// removed by its destructor at exit. This is the one piece of process-wide
// state here, and it never changes after it is made.
const WorkFolder* runFolder() {
  static const std::optional<WorkFolder> folder = [] {
    const fs::path root = tempRoot();
    removeDeadWorkFolders(root);
    std::string error;
    auto made = WorkFolder::create(root, &error);
    if (!made) logLine("%s", error.c_str());
    return made;
  }();
  return folder ? &*folder : nullptr;
}
}  // namespace

fs::path tempDir() {
  const WorkFolder* folder = runFolder();
  // Without a folder of its own the run's writes fail there and name the root.
  return folder ? folder->path() : tempRoot() / "run.unavailable";
}

void clearTempDir() {
  if (const WorkFolder* folder = runFolder()) folder->clear();
  removeDeadWorkFolders(tempRoot());
}

bool isSingleComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

}  // namespace fyrnel::paths
