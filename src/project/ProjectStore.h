#pragma once
// The stored projects of one folder: N.dat (the project record), N.jpg (the
// cover), N.inf (the summary) and, read only, N.js (the older JSON form),
// side by side.
//
// A store is a small value bound to its folder; it keeps nothing between
// calls, so any thread may use its own copy. Two writes of the same project
// must not overlap: the editor writes from the main thread or from its one
// background save at a time, the command-line tool from its only thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/StoredNames.h"
#include "project/Project.h"
#include "settings/Settings.h"

namespace fyrnel {

class ProjectStore {
 public:
  explicit ProjectStore(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }

  // Writes the project under `name`; the cover and the summary (whose length
  // follows the repeat mode) only when it has faces. All parts or none: on
  // failure the files already there are unchanged and `error` (optional)
  // says what could not be written where. Logs "Success" or "False". False
  // also when the name is not a single file name.
  bool save(const Project& project, const std::string& name, const MorphSettings& settings,
            std::string* error = nullptr) const;
  // Saves under a new name (newProjectName), claimed exclusively so that two
  // processes saving at once never share one; the name, or none (with
  // `error`) when the project could not be written.
  std::optional<std::string> add(const Project& project, const MorphSettings& settings,
                                 std::string* error = nullptr) const;

  // Stores the faces of the project that have no files yet (new or marked
  // by hand; unmirrored, as the project's "flip" mirrors them when read),
  // then the project under `name`, or under a new name (add) that `name` is
  // then set to. All of it or nothing: when a part cannot be written (with
  // `error`), the faces stored here are removed again, the project's former
  // files stay as they were and the faces in memory are as before. Their
  // entries in "list.json" are made once the project is in place. `stopped`
  // (optional) is asked between faces; a stop counts as a failure.
  bool saveWithFaces(Project& project, std::optional<std::string>& name, const MorphSettings& settings,
                     std::string* error = nullptr, const std::function<bool()>& stopped = {}) const;

  // N.dat, else the older form N.js, loaded under the settings; none when
  // neither reads (or the name is not a single file name).
  std::shared_ptr<Project> load(const std::string& name, const MorphSettings& settings) const;
  // The older form N.js alone.
  std::shared_ptr<Project> loadJson(const std::string& name, const MorphSettings& settings) const;

  // Project names (regular files only), the most recently saved first; projects with only the
  // older form go last.
  // The screen mode a project's record names, read without loading its
  // faces; none when there is no record to read (the older form included).
  std::optional<ScreenMode> screenMode(const std::string& name) const;
  std::vector<std::string> list() const;
  bool exists(const std::string& name) const;
  // Names the local time ("%F_%H_%M_%S"); a name another project already has
  // (or that another save has claimed) gets a "_2", "_3", ... suffix, so a
  // project is never overwritten by a newer one.
  std::string newProjectName() const;

  // Gives the project a new name: every file of it (N.dat, N.js, N.jpg,
  // N.inf) is linked to the new name, which must be free, and only then is
  // the old name removed, so a failure or a crash half-way loses nothing (at
  // worst both names are listed). False with `error` when the new name is
  // not usable (nameProblem), taken, or the files cannot be linked.
  bool rename(const std::string& name, const std::string& newname, std::string* error = nullptr) const;
  // Why a name the user typed cannot name a project, or empty when it can:
  // empty, surrounded by spaces, starting with "." or holding "/", "." or a
  // control character (names are file names, and the list splits at ".").
  static std::string nameProblem(const std::string& name);
  // The name as the user sees it: a time-stamp name from newProjectName
  // ("2026-12-14_15_23_45", "..._2") reads "Morph 2026-12-14 15.23" (with
  // " (2)" for a suffix); any other name is shown as it is.
  static std::string displayName(const std::string& name);

  // Deletes N.js, N.jpg and N.dat (the summary stays, as it always has).
  void remove(const std::string& name) const;
  // Copies N.js, N.jpg, the summary and N.dat to the new name; existing files are kept.
  void duplicate(const std::string& name, const std::string& newname) const;
  // The files of project `name` that exist (record, older form, cover, summary), for
  // moving them elsewhere as a whole; none for a name that is not a file name.
  std::vector<std::filesystem::path> filesOf(const std::string& name) const;

  // The cover picture, or none; ptm gets the cover file's time of last change
  // ("%04d_%02d_%02d_%02d_%02d_%02d", local time) or stays empty.
  Image cover(const std::string& name, std::string& ptm) const;
  // Display strings "photo" ("1 photo", "N photos") and "duration" from the
  // summary, or none without one.
  std::optional<std::map<std::string, std::string>> summary(const std::string& name) const;

  static std::string coverName(const std::string& name) { return name + "." + stored::kProjectCoverExt; }
  // "%d:%02d" of a length in seconds, rounded to whole seconds.
  static std::string durationText(float seconds);

 private:
  std::filesystem::path file(const std::string& name, const char* ext) const;
  // The hidden file add() claims a name with while it saves.
  std::filesystem::path claimFileOf(const std::string& name) const;

  std::filesystem::path folder_;
};

}  // namespace fyrnel
