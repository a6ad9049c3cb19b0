#include "project/ProjectStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/Localize.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "project/InfoObj.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {
constexpr const char* kRecordExt = "dat";
constexpr const char* kJsonExt = "js";
}  // namespace

ProjectStore::ProjectStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path ProjectStore::file(const std::string& name, const char* ext) const {
  return folder_ / (name + "." + ext);
}

bool ProjectStore::save(const FaceProj& project, const std::string& name, const MorphSettings& settings) const {
  if (!paths::isSingleComponent(name)) {
    logLine("Refusing project name \"%s\"", name.c_str());
    return false;
  }
  bool ok = KeyedArchiver::archiveToFile(project, file(name, kRecordExt));
  logLine("%s", ok ? "Success" : "False");
  if (!project.ar.empty()) {
    Image picture = project.thumbjpg();
    if (picture) {
      Bytes jpg = picture.jpegData(0.8);
      if (jpg.empty() || !writeFileAtomic(file(name, "jpg"), jpg)) {
        logLine("project cover %s not written", file(name, "jpg").c_str());
      }
    }
    InfoObj info;
    info.np = static_cast<std::int32_t>(project.ar.size());
    info.fd = project.totalLen(settings.repeatMode);
    if (!KeyedArchiver::archiveToFile(info, file(name, "inf"))) {
      logLine("project summary %s not written", file(name, "inf").c_str());
    }
  }
  return ok;
}

std::optional<std::string> ProjectStore::add(const FaceProj& project, const MorphSettings& settings) const {
  std::string name = newProjectName();
  if (!save(project, name, settings)) return std::nullopt;
  return name;
}

std::shared_ptr<FaceProj> ProjectStore::load(const std::string& name, const MorphSettings& settings) const {
  if (!paths::isSingleComponent(name)) return nullptr;
  if (auto archive = KeyedUnarchiver::fromFile(file(name, kRecordExt));
      archive && archive->className() == "FaceProj") {
    if (auto project = FaceProj::initWithCoder(*archive, settings)) return project;
  }
  return loadJson(name, settings);
}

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
  for (int n = 2; exists(name); ++n) name = std::string(buf) + "_" + std::to_string(n);
  return name;
}

std::vector<std::string> ProjectStore::list() const {
  std::vector<std::string> entries;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_, ec)) entries.push_back(e.path().filename().string());
  std::sort(entries.begin(), entries.end(), std::greater<>());

  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& entry : entries) {
    std::size_t dot = entry.find('.');
    if (dot == std::string::npos || entry.find('.', dot + 1) != std::string::npos) continue;
    std::string stem = entry.substr(0, dot);
    std::string suffix = entry.substr(dot + 1);
    if (suffix != kRecordExt && suffix != kJsonExt) continue;
    if (!paths::isSingleComponent(stem) || !seen.insert(stem).second) continue;
    names.push_back(stem);
  }

  auto savedAt = [&](const std::string& name) {
    std::error_code e;
    auto t = fs::last_write_time(file(name, kRecordExt), e);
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

void ProjectStore::remove(const std::string& name) const {
  if (!paths::isSingleComponent(name)) return;
  std::error_code ec;
  for (const char* ext : {kJsonExt, "jpg", kRecordExt}) fs::remove(file(name, ext), ec);
}

void ProjectStore::duplicate(const std::string& name, const std::string& newname) const {
  if (!paths::isSingleComponent(name) || !paths::isSingleComponent(newname)) return;
  for (const char* ext : {kJsonExt, "jpg", kRecordExt}) {
    std::error_code ec;
    fs::copy_file(file(name, ext), file(newname, ext), fs::copy_options::none, ec);
  }
}

Image ProjectStore::cover(const std::string& name, std::string& ptm) const {
  ptm.clear();
  if (!paths::isSingleComponent(name)) return {};
  fs::path picture = folder_ / coverName(name);
  std::error_code ec;
  auto t = fs::last_write_time(picture, ec);
  if (!ec) {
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
  long total = std::lround(static_cast<double>(seconds));
  if (total < 0) total = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  return buf;
}

std::optional<std::map<std::string, std::string>> ProjectStore::summary(const std::string& name) const {
  if (!paths::isSingleComponent(name)) return std::nullopt;
  auto archive = KeyedUnarchiver::fromFile(file(name, "inf"));
  if (!archive) return std::nullopt;
  auto info = InfoObj::initWithCoder(*archive);
  if (!info) return std::nullopt;
  std::string photos = localized(info->np == 1 ? "1 photo" : "%d photos");
  if (auto pos = photos.find("%d"); pos != std::string::npos) photos.replace(pos, 2, std::to_string(info->np));
  return std::map<std::string, std::string>{{"photo", photos}, {"duration", durationText(info->fd)}};
}

}  // namespace fyrnel
