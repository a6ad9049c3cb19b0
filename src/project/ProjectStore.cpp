#include "project/ProjectStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <span>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Localize.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "platform/StoredNames.h"
#include "project/ProjectSummary.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {
constexpr const char* kRecordExt = stored::kProjectRecordExt;
constexpr const char* kJsonExt = stored::kProjectJsonExt;
// Staging files older than this belong to a writer that is gone.
constexpr std::chrono::seconds kStaleStagingAge{10 * 60};
}  // namespace

ProjectStore::ProjectStore(fs::path folder) : folder_(std::move(folder)) {}

namespace {

// A second name (hidden, beside it) for the file, so that it can be put back
// after the name was given to a new file; empty with `error` when the folder
// takes no link.
fs::path keepFormer(const fs::path& file, std::string& error) {
  const fs::path dir = folderOf(file);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = (dir / (std::string(kStagingPrefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) break;
    ::close(fd);
    ::unlink(name.c_str());
    if (::link(file.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) break;
  }
  error = file.string() + ": the former file cannot be kept while the new one is put in place (" +
          std::strerror(errno) + ")";
  return {};
}

// The faces a save has stored so far, one name a line, in a hidden file the
// save holds locked while it runs: a save killed before its project was in
// place leaves the list unlocked, and the next save removes those faces.
constexpr const char* kSaveJournalPrefix = ".fy-save-";

class SaveJournal {
 public:
  explicit SaveJournal(const fs::path& folder) {
    std::string name = (folder / (std::string(kSaveJournalPrefix) + "XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0) {
      path_ = name;
    } else if (fd_ >= 0) {
      ::unlink(name.c_str());
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SaveJournal() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
  }
  SaveJournal(const SaveJournal&) = delete;
  SaveJournal& operator=(const SaveJournal&) = delete;
  void add(const std::string& face) {
    const std::string line = face + "\n";
    if (fd_ >= 0 && ::write(fd_, line.data(), line.size()) < 0) logLine("save journal: %s", std::strerror(errno));
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// Removes the faces listed by saves that were killed (their journals no
// longer locked), except any a project names after all (a kill between the
// project going into place and the journal going).
void sweepDeadSaves(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> journals;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind(kSaveJournalPrefix, 0) == 0) journals.push_back(e.path());
  }
  if (journals.empty()) return;
  std::string records;  // every record's text, to look names up in
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string ext = e.path().extension().string();
    if (ext != std::string(".") + stored::kProjectRecordExt && ext != std::string(".") + stored::kProjectJsonExt) continue;
    if (auto bytes = readWholeFile(e.path(), 64u << 20)) records.append(bytes->begin(), bytes->end());
  }
  for (const fs::path& journal : journals) {
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (auto bytes = readWholeFile(journal, 1u << 20)) {
        std::string line;
        for (std::uint8_t c : *bytes) {
          if (c != '\n') {
            line += static_cast<char>(c);
            continue;
          }
          if (paths::isSingleComponent(line) && records.find("\"" + line + "\"") == std::string::npos) {
            for (const char* suffix : {stored::kPointExt, stored::kThumbnailSuffix, stored::kPictureExt}) {
              fs::remove(folder / (line + suffix), ec);
            }
          }
          line.clear();
        }
      }
      ::unlink(journal.c_str());
    }
    ::close(fd);
  }
}

}  // namespace

// Joins the name as it is, so methods that take a name from outside test it with
// paths::isSingleComponent first; a "/" in it would lead to another folder.
fs::path ProjectStore::file(const std::string& name, const char* ext) const {
  return folder_ / (name + "." + ext);
}

bool ProjectStore::save(const Project& project, const std::string& name, const MorphSettings& settings,
                        std::string* error) const {
  auto fail = [&](const std::string& why) {
    logLine("project %s not saved: %s", name.c_str(), why.c_str());
    debugLine("False");
    if (error) *error = why;
    return false;
  };
  if (!paths::isSingleComponent(name)) {
    logLine("Refusing project name \"%s\"", name.c_str());
    if (error) *error = "\"" + name + "\" is not a single file name";
    return false;
  }
  // Every part is written beside its place first and the parts are renamed
  // into place only when all of them were written: a full disk leaves the
  // previous project as it was, never a record without its cover or summary.
  struct Part {
    const char* ext;
    std::string bytes;
  };
  std::vector<Part> parts;
  parts.push_back({kRecordExt, KeyedArchiver::archivedText(project)});
  if (!project.faces.empty()) {
    if (Image picture = project.coverPicture()) {
      Bytes jpg = picture.jpegData(0.8);
      if (jpg.empty()) return fail("the cover picture of " + name + " cannot be made");
      parts.push_back({stored::kProjectCoverExt, std::string(jpg.begin(), jpg.end())});
    }
    ProjectSummary info;
    info.np = static_cast<std::int32_t>(project.faces.size());
    info.fd = project.totalLen(settings.repeatMode);
    parts.push_back({stored::kProjectSummaryExt, KeyedArchiver::archivedText(info)});
  }
  std::vector<StagedFile> staged;
  for (const Part& part : parts) {
    std::string why;
    auto staging = StagedFile::create(file(name, part.ext), why);
    if (!staging ||
        !staging->write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(part.bytes.data()),
                                                      part.bytes.size()),
                        why) ||
        !staging->finish(why)) {
      return fail(why);
    }
    staged.push_back(std::move(*staging));
  }
  // Committed one by one, each former part kept under a hidden name until
  // all are in place: a part that cannot be put in place puts back the ones
  // before it, so the project is the old one or the new one, never a mix
  // (a record naming faces whose files a failed save took away).
  struct Replaced {
    fs::path destination;
    fs::path former;  // empty when the part is new
  };
  std::vector<Replaced> done;
  auto putBack = [&] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->former.empty()) {
        ::unlink(it->destination.c_str());
      } else {
        ::rename(it->former.c_str(), it->destination.c_str());
      }
    }
  };
  for (StagedFile& part : staged) {
    std::string why;
    Replaced replaced{part.destination(), {}};
    if (std::error_code ec; fs::is_regular_file(fs::symlink_status(replaced.destination, ec))) {
      replaced.former = keepFormer(replaced.destination, why);
      if (replaced.former.empty()) {
        putBack();
        return fail(why);
      }
    }
    if (!part.commit(why)) {
      if (!replaced.former.empty()) ::unlink(replaced.former.c_str());
      putBack();
      return fail(why);
    }
    done.push_back(std::move(replaced));
  }
  for (const Replaced& r : done) {
    if (!r.former.empty()) ::unlink(r.former.c_str());
  }
  if (error) error->clear();
  debugLine("Success");
  return true;
}

std::optional<std::string> ProjectStore::add(const Project& project, const MorphSettings& settings,
                                             std::string* error) const {
  // A name is claimed by creating a hidden claim file for it exclusively and
  // then finding the name still free: two processes saving in the same second
  // never write into one project, and no half-made record is ever listed.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = newProjectName();
    std::string why;
    const fs::path claimFile = claimFileOf(name);
    Claim claim = claimName(claimFile, why);
    if (claim == Claim::Failed) {
      logLine("project not saved: %s", why.c_str());
      if (error) *error = why;
      return std::nullopt;
    }
    if (claim == Claim::Exists) continue;
    std::error_code ec;
    if (exists(name)) {  // saved by another process since the name was chosen
      fs::remove(claimFile, ec);
      continue;
    }
    const bool saved = save(project, name, settings, error);
    fs::remove(claimFile, ec);
    if (!saved) return std::nullopt;
    return name;
  }
  if (error) *error = "no free project name in " + folder_.string();
  return std::nullopt;
}

bool ProjectStore::saveWithFaces(Project& project, std::optional<std::string>& name, const MorphSettings& settings,
                                 std::string* error, const std::function<bool()>& stopped) const {
  struct Stored {
    FaceRef face;
    FaceItem copy;  // the face as its files hold it
  };
  // What saves cut short by a kill left behind goes first.
  sweepStaleStaging(folder_, kStaleStagingAge);
  sweepDeadSaves(folder_);
  SaveJournal journal(folder_);
  std::vector<Stored> stored;
  auto undo = [&] {
    for (Stored& s : stored) {
      s.copy.removeFiles();
      s.face->galleryName.reset();
      s.face->isStored = false;
    }
  };
  for (std::size_t i = 0; i < project.faces.size(); ++i) {
    const FaceRef& face = project.faces[i];
    if (!face || face->isBuiltIn || face->galleryName) continue;
    FaceItem copy = *face;
    if (copy.flipped) copy.flip(settings);
    errno = 0;
    if (!copy.saveToFile(settings.face, false)) {
      // The system's reason, as the failed call left it.
      const int reason = errno;
      copy.removeFiles();
      undo();
      const std::string why = "face " + std::to_string(i + 1) + " cannot be written: " +
                              (reason != 0 ? writeFailure(folder_, reason) : folder_.string() + ": not written");
      logLine("project not saved: %s", why.c_str());
      if (error) *error = why;
      return false;
    }
    face->galleryName = copy.galleryName;
    face->isStored = copy.isStored;
    journal.add(*copy.galleryName);
    stored.push_back({face, std::move(copy)});
    if (stopped && stopped()) {
      undo();
      if (error) *error = "stopped";
      return false;
    }
  }
  std::optional<std::string> saved = name;
  if (saved ? !save(project, *saved, settings, error) : !(saved = add(project, settings, error))) {
    undo();
    return false;
  }
  name = saved;
  for (Stored& s : stored) s.copy.recordInFaceList();
  return true;
}

std::shared_ptr<Project> ProjectStore::load(const std::string& name, const MorphSettings& settings) const {
  if (!paths::isSingleComponent(name)) return nullptr;
  // The class name is checked before decoding. A record that is missing, of another class or not
  // decodable falls through to the older form.
  if (auto archive = KeyedUnarchiver::fromFile(file(name, kRecordExt));
      archive && archive->className() == stored::kProjectClass) {
    if (auto project = Project::initWithCoder(*archive, settings)) return project;
  }
  return loadJson(name, settings);
}

std::optional<ScreenMode> ProjectStore::screenMode(const std::string& name) const {
  if (!paths::isSingleComponent(name)) return std::nullopt;
  const auto archive = KeyedUnarchiver::fromFile(file(name, kRecordExt));
  if (!archive || archive->className() != stored::kProjectClass) return std::nullopt;
  return screenModeFromStored(archive->decodeInt32(stored::kProjectScreenModeKey));
}

fs::path ProjectStore::claimFileOf(const std::string& name) const {
  return folder_ / ("." + name + "." + kRecordExt + ".claim");
}

// A cover or summary alone does not make a name taken; one of the two project forms must be there.
bool ProjectStore::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(file(name, kRecordExt), ec) || fs::exists(file(name, kJsonExt), ec);
}

std::string ProjectStore::newProjectName() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%F_%H_%M_%S", &local);
  std::string name = buf;
  // A name another process has claimed and is saving under counts as taken:
  // otherwise two saves in one second would both keep choosing it.
  auto taken = [this](const std::string& n) {
    std::error_code ec;
    return exists(n) || fs::exists(fs::symlink_status(claimFileOf(n), ec));
  };
  for (int n = 2; taken(name); ++n) name = std::string(buf) + "_" + std::to_string(n);
  return name;
}

std::vector<std::string> ProjectStore::list() const {
  std::vector<std::string> entries;
  std::error_code ec;
  // Only regular files: a folder or FIFO named "x.dat" is not a project.
  for (const auto& e : fs::directory_iterator(folder_, ec)) {
    std::error_code kind;
    if (e.is_regular_file(kind)) entries.push_back(e.path().filename().string());
  }
  // Reverse name order settles ties: projects with equal save times, or with only the older form,
  // come out with the later time stamp first.
  std::sort(entries.begin(), entries.end(), std::greater<>());

  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& entry : entries) {
    std::size_t dot = entry.find('.');
    // Names with no dot or more than one are skipped, so "a.b.dat" is not listed. nameProblem
    // refuses dots for this reason.
    if (dot == std::string::npos || entry.find('.', dot + 1) != std::string::npos) continue;
    std::string stem = entry.substr(0, dot);
    std::string suffix = entry.substr(dot + 1);
    if (suffix != kRecordExt && suffix != kJsonExt) continue;
    // N.dat and N.js share the stem N, and the set lets it through once.
    if (!paths::isSingleComponent(stem) || !seen.insert(stem).second) continue;
    names.push_back(stem);
  }

  // Only the record's time counts. Without a record the time is the minimum, which places the
  // project at the end.
  auto savedAt = [&](const std::string& name) {
    std::error_code e;
    auto t = fs::last_write_time(file(name, kRecordExt), e);
    return e ? fs::file_time_type::min() : t;
  };
  std::vector<std::pair<fs::file_time_type, std::string>> timed;
  timed.reserve(names.size());
  for (auto& n : names) timed.emplace_back(savedAt(n), n);
  // The times are collected beforehand, so the comparison works on fixed values even if a file
  // changes during the sort.
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> result;
  result.reserve(timed.size());
  for (auto& t : timed) result.push_back(std::move(t.second));
  return result;
}

std::string ProjectStore::nameProblem(const std::string& name) {
  if (name.empty()) return "A project name cannot be empty.";
  if (name.front() == ' ' || name.back() == ' ') return "A project name cannot begin or end with a space.";
  if (name.front() == '.') return "A project name cannot begin with \".\".";
  // Bytes are taken as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative
  // and pass for control characters.
  for (unsigned char c : name) {
    if (c == '/' || c == '.') return "A project name cannot contain \"/\" or \".\".";
    if (c < 0x20 || c == 0x7f) return "A project name cannot contain control characters.";
  }
  // The limit counts bytes, not characters, so accented letters use up more of it. A claim file
  // adds 11 bytes, giving 211, below the 255 that common file systems allow for a name.
  if (name.size() > 200) return "A project name can have at most 200 bytes.";
  return {};
}

// Compares the first 19 characters with the pattern, where "d" stands for a digit and other
// characters for themselves. Only the shape is tested, not whether the date exists.
std::string ProjectStore::displayName(const std::string& name) {
  // "YYYY-MM-DD_HH_MM_SS" with an optional "_N".
  static constexpr const char* kPattern = "dddd-dd-dd_dd_dd_dd";
  const std::size_t stamp = std::char_traits<char>::length(kPattern);
  if (name.size() < stamp) return name;
  for (std::size_t i = 0; i < stamp; ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : name[i] != kPattern[i]) return name;
  }
  std::string suffix;
  if (name.size() > stamp) {
    // What follows the stamp must be "_" and at least one digit; "2026-12-14_15_23_45_" and
    // "2026-12-14_15_23_45_b" are shown unchanged.
    if (name[stamp] != '_' || name.size() == stamp + 1) return name;
    suffix = name.substr(stamp + 1);
    if (suffix.find_first_not_of("0123456789") != std::string::npos) return name;
  }
  // Date at 0 to 9, hour at 11 and minute at 14; the seconds are dropped, so two projects of one
  // minute can read alike.
  std::string shown = "Morph " + name.substr(0, 10) + " " + name.substr(11, 2) + "." + name.substr(14, 2);
  if (!suffix.empty()) shown += " (" + suffix + ")";
  return shown;
}

bool ProjectStore::rename(const std::string& name, const std::string& newname, std::string* error) const {
  auto fail = [&](const std::string& why) {
    logLine("project %s not renamed: %s", name.c_str(), why.c_str());
    if (error) *error = why;
    return false;
  };
  if (!paths::isSingleComponent(name) || !exists(name)) return fail("there is no project \"" + name + "\"");
  if (newname == name) return true;
  if (std::string problem = nameProblem(newname); !problem.empty()) return fail(problem);
  // The new name is claimed first, as add() does, so that a save choosing a
  // name at the same moment never lands on it.
  std::string why;
  const fs::path claimFile = folder_ / ("." + newname + "." + kRecordExt + ".claim");
  const Claim claim = claimName(claimFile, why);
  if (claim == Claim::Failed) return fail(why);
  if (claim == Claim::Exists || exists(newname)) {
    // Only a claim taken here is removed. With Claim::Exists the file belongs to another saver,
    // who still relies on it.
    if (claim == Claim::Taken) {
      std::error_code ec;
      fs::remove(claimFile, ec);
    }
    return fail("a project named \"" + newname + "\" already exists");
  }
  std::vector<fs::path> linked;
  std::vector<fs::path> old;
  bool ok = true;
  for (const char* ext : {kRecordExt, kJsonExt, stored::kProjectCoverExt, stored::kProjectSummaryExt}) {
    const fs::path from = file(name, ext);
    const fs::path to = file(newname, ext);
    // A hard link fails if the target exists, so nothing is overwritten. It shares the file with
    // its write time, and the project keeps its place in list().
    if (::link(from.c_str(), to.c_str()) == 0) {
      linked.push_back(to);
      old.push_back(from);
    } else if (errno != ENOENT) {
      why = to.string() + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  std::error_code ec;
  if (!ok) {
    // Undoes only the links made in this call; the old names were not touched yet.
    for (const fs::path& p : linked) fs::remove(p, ec);
  } else {
    for (const fs::path& p : old) fs::remove(p, ec);
  }
  fs::remove(claimFile, ec);
  if (!ok) return fail(why);
  if (error) error->clear();
  return true;
}

void ProjectStore::remove(const std::string& name) const {
  if (!paths::isSingleComponent(name)) return;
  std::error_code ec;
  // The record goes last, so a deletion stopped halfway does not leave the older form to be loaded
  // in its place. Missing files and errors are passed over.
  for (const char* ext : {kJsonExt, stored::kProjectCoverExt, kRecordExt}) fs::remove(file(name, ext), ec);
}

void ProjectStore::duplicate(const std::string& name, const std::string& newname) const {
  if (!paths::isSingleComponent(name) || !paths::isSingleComponent(newname)) return;
  // The summary goes with it, so that the copy is listed with its photos and length.
  for (const char* ext : {kJsonExt, stored::kProjectCoverExt, stored::kProjectSummaryExt, kRecordExt}) {
    std::error_code ec;
    fs::copy_file(file(name, ext), file(newname, ext), fs::copy_options::none, ec);
  }
}

std::vector<fs::path> ProjectStore::filesOf(const std::string& name) const {
  std::vector<fs::path> files;
  if (!paths::isSingleComponent(name)) return files;
  for (const char* ext : {kJsonExt, stored::kProjectCoverExt, stored::kProjectSummaryExt, kRecordExt}) {
    std::error_code ec;
    if (fs::is_regular_file(file(name, ext), ec)) files.push_back(file(name, ext));
  }
  return files;
}

Image ProjectStore::cover(const std::string& name, std::string& ptm) const {
  ptm.clear();
  if (!paths::isSingleComponent(name)) return {};
  fs::path picture = folder_ / coverName(name);
  std::error_code ec;
  auto t = fs::last_write_time(picture, ec);
  if (!ec) {
    // The file clock may count from another epoch than time_t, hence the step through system time.
    auto sys = std::chrono::file_clock::to_sys(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    ptm = buf;
  }
  return Image::fromFile(picture);
}

std::string ProjectStore::durationText(float seconds) {
  // Rounding comes before the split into minutes and seconds: 59.6 becomes 60 and reads "1:00",
  // never "0:60". Negative lengths read "0:00", and there are no hours, so 3725 reads "62:05".
  long total = std::lround(static_cast<double>(seconds));
  if (total < 0) total = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  return buf;
}

std::optional<std::map<std::string, std::string>> ProjectStore::summary(const std::string& name) const {
  if (!paths::isSingleComponent(name)) return std::nullopt;
  auto archive = KeyedUnarchiver::fromFile(file(name, stored::kProjectSummaryExt));
  if (!archive) return std::nullopt;
  auto info = ProjectSummary::initWithCoder(*archive);
  if (!info) return std::nullopt;
  std::string photos = localized(info->np == 1 ? "1 photo" : "%d photos");
  // The number is put in by text search, so a translation can place "%d" anywhere. The singular
  // form has none and stays as it is.
  if (auto pos = photos.find("%d"); pos != std::string::npos) photos.replace(pos, 2, std::to_string(info->np));
  return std::map<std::string, std::string>{{"photo", photos}, {"duration", durationText(info->fd)}};
}

}  // namespace fyrnel
