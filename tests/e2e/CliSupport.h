#pragma once
// Running the real fyrnel-cli from the tests: in the caller's environment,
// or in a sandbox of its own whose every file is watched.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace fyrnel::test {

struct CliRun {
  int status;  // exit status, or -1 when the tool did not end normally
  int signal;  // the signal that ended it, if any
  std::string output;
  bool says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// fyrnel-cli with the arguments, in the test's own environment.
CliRun cli(std::vector<std::string> args);

// What ffprobe says about a movie (zeros and empty when it is not one).
struct Probe {
  bool ok = false;
  int width = 0, height = 0, frames = 0;
  double fps = 0, videoSeconds = 0, audioSeconds = 0;
  std::string audioCodec;
  std::string container;   // ffprobe's format name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", ...)
  std::string videoCodec;  // "h264", "hevc", "vp9", ...
  std::string videoTag;    // the sample entry in MPEG-4 files ("avc1", "hvc1", ...)
  std::string brand;       // an MPEG-4 file's major brand ("isom" for MP4, "qt  " for QuickTime)
  int audioRate = 0;
};
Probe probe(const std::filesystem::path& movie);

// A private world for fyrnel-cli below one root folder: home, the XDG data,
// config and cache folders, TMPDIR, the music, video and picture folders and
// a working folder. Nothing of the caller's environment reaches the tool but
// PATH, the resource folder and the sanitizers' options.
class CliSandbox {
 public:
  explicit CliSandbox(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path dataHome() const { return root_ / "data"; }
  std::filesystem::path configHome() const { return root_ / "config"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }
  // XDG_CACHE_HOME of the runs: $FYRNEL_TEST_CACHE when set, else the sandbox's own.
  std::filesystem::path cacheHome() const;
  std::filesystem::path music() const { return root_ / "music"; }
  std::filesystem::path videos() const { return root_ / "videos"; }
  std::filesystem::path cwd() const { return root_ / "work"; }
  // Where the tests put their input files and where the tool writes its movies.
  std::filesystem::path in() const { return root_ / "in"; }
  std::filesystem::path out() const { return root_ / "out"; }
  // Files no run may change.
  std::filesystem::path canary() const { return root_ / "canary"; }

  // The folders the tool may write: its documents and temporary folders.
  std::filesystem::path documents() const;
  std::filesystem::path tempDir() const;
  std::filesystem::path preferences() const;

  // The full command line that runs the tool (or another program of the
  // tests) with the arguments in the sandbox.
  std::vector<std::string> command(const std::vector<std::string>& args,
                                   const std::string& program = FYRNEL_CLI) const;
  CliRun run(const std::vector<std::string>& args) const;

  // Every entry below the root with what identifies its content.
  using Snapshot = std::map<std::string, std::string>;
  Snapshot snapshot() const;
  // Entries added, removed or changed between the snapshots outside the
  // documents folder, the temporary folder and out().
  std::vector<std::string> changedOutside(const Snapshot& before, const Snapshot& after) const;

 private:
  std::filesystem::path root_;
};

}  // namespace fyrnel::test
