/*
 * Runs the command line tool for the end-to-end tests and examines what it leaves behind. cli()
 * starts it in the test's own environment, while a CliSandbox starts it with an almost empty one
 * whose home, data, configuration and temporary folders lie below a single root. To find stray
 * writes, a test takes a snapshot() of that root, runs the tool, takes another and gives both to
 * changedOutside(), which lists changes beyond the places where the tool may write. probe() reads
 * a finished movie back through ffprobe.
 */
#include "CliSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fyrnel::test {
namespace fs = std::filesystem;

// Takes the arguments by value because the program's path is put in front of them.
CliRun cli(std::vector<std::string> args) {
  args.insert(args.begin(), FYRNEL_CLI);
  ProcessOptions options;
  options.maxOutput = 1 << 20;
  ProcessResult r = runProcess(args, options);
  // -1 marks a program that never started, which no real exit code can be mistaken for.
  return {r.started ? r.exitCode : -1, r.signal, r.output};
}

// Any failure returns the Probe with its defaults. `ok` is set once a video stream is found, so a
// file with sound alone does not count as a movie.
Probe probe(const fs::path& movie) {
  // -count_frames makes ffprobe read the whole stream and fill in nb_read_frames, instead of
  // relying on a count stored in the file.
  ProcessResult r = runProcess({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of",
                                "json", movie.string()});
  Probe p;
  if (!r.succeeded()) return p;
  auto doc = nlohmann::json::parse(r.output, nullptr, false);
  if (doc.is_discarded() || !doc.contains("streams")) return p;
  // ffprobe writes durations, rates and frame counts as JSON strings, such as "1.500000", but
  // width and height as numbers, which are read directly below. A missing key gives 0.
  auto number = [](const nlohmann::json& s, const char* key) {
    return s.contains(key) && s[key].is_string() ? std::stod(s[key].get<std::string>()) : 0.0;
  };
  // Matroska keeps a stream's length as a tag, "H:MM:SS.nnnnnnnnn".
  auto seconds = [&](const nlohmann::json& s) {
    if (s.contains("duration")) return number(s, "duration");
    if (!s.contains("tags") || !s["tags"].contains("DURATION") || !s["tags"]["DURATION"].is_string()) return 0.0;
    const std::string t = s["tags"]["DURATION"];
    int h = 0, m = 0;
    double sec = 0;
    // "0:01:30.500000000" gives 0 * 3600 + 1 * 60 + 30.5 = 90.5. Unless all three parts are read,
    // the length is 0.
    return std::sscanf(t.c_str(), "%d:%d:%lf", &h, &m, &sec) == 3 ? h * 3600.0 + m * 60.0 + sec : 0.0;
  };
  if (doc.contains("format") && doc["format"].contains("format_name")) p.container = doc["format"]["format_name"];
  if (doc.contains("format") && doc["format"].contains("tags") && doc["format"]["tags"].contains("major_brand")) {
    p.brand = doc["format"]["tags"]["major_brand"];
  }
  for (const auto& s : doc["streams"]) {
    if (s["codec_type"] == "video") {
      p.ok = true;
      p.width = s["width"];
      p.height = s["height"];
      p.frames = static_cast<int>(number(s, "nb_read_frames"));
      std::string rate = s["r_frame_rate"];
      // The rate is a fraction: "30/1" is 30, and "30000/1001" is about 29.97.
      p.fps = std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
      p.videoSeconds = seconds(s);
      p.videoCodec = s["codec_name"];
      if (s.contains("codec_tag_string")) p.videoTag = s["codec_tag_string"];
    } else if (s["codec_type"] == "audio") {
      p.audioCodec = s["codec_name"];
      p.audioSeconds = seconds(s);
      p.audioRate = static_cast<int>(number(s, "sample_rate"));
    }
  }
  return p;
}

// Deletes whatever is at `root`, so it must be a folder that belongs to the sandbox alone. The
// Documents folder and the private temporary folder are not made here; the tool makes them itself.
CliSandbox::CliSandbox(const fs::path& root) : root_(root) {
  fs::remove_all(root_);
  for (const fs::path& dir : {home(), dataHome(), configHome(), root_ / "cache", tmp(), music(), videos(),
                              root_ / "pictures", cwd(), in(), out(), canary()}) {
    fs::create_directories(dir);
  }
}

fs::path CliSandbox::cacheHome() const {
  // The landmark model file is made from the .dat once and shared by every
  // run, as it is for a user: the tests name one cache for all sandboxes.
  if (const char* shared = std::getenv("FYRNEL_TEST_CACHE"); shared != nullptr && *shared != '\0') return shared;
  // Reached when the variable is unset or empty. A shared cache outside the root is not seen by
  // snapshot().
  return root_ / "cache";
}

// This and the next two repeat where the tool puts its files, given the variables that command()
// sets. If the tool's layout changes, they must change with it.
fs::path CliSandbox::documents() const { return dataHome() / "fyrnel" / "Documents"; }
fs::path CliSandbox::tempDir() const { return tmp() / ("fyrnel-" + std::to_string(::getuid())); }
fs::path CliSandbox::preferences() const { return configHome() / "fyrnel" / "preferences.json"; }

std::vector<std::string> CliSandbox::command(const std::vector<std::string>& args, const std::string& program) const {
  // env -i starts from an empty environment, so the user's real folders cannot leak in, and -C
  // sets the working folder.
  std::vector<std::string> cmd = {"/usr/bin/env", "-i", "-C", cwd().string()};
  auto pass = [&](const char* name) {
    // An unset variable stays unset for the tool, rather than becoming an empty one.
    if (const char* v = std::getenv(name)) cmd.push_back(std::string(name) + "=" + v);
  };
  for (const char* name : {"PATH", "FYRNEL_RESOURCES", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    pass(name);
  }
  for (const std::string& v : {
           "HOME=" + home().string(), "XDG_DATA_HOME=" + dataHome().string(),
           "XDG_CONFIG_HOME=" + configHome().string(), "XDG_CACHE_HOME=" + cacheHome().string(),
           "TMPDIR=" + tmp().string(), "XDG_MUSIC_DIR=" + music().string(), "XDG_VIDEOS_DIR=" + videos().string(),
           "XDG_PICTURES_DIR=" + (root_ / "pictures").string(),
           // The GL driver's own shader cache is not Fyrnel's doing; keep it out.
           std::string("MESA_SHADER_CACHE_DISABLE=true")}) {
    cmd.push_back(v);
  }
  // The program must follow the variables: env takes the first word without an equals sign as the
  // command, and the rest as its arguments.
  cmd.push_back(program);
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

CliRun CliSandbox::run(const std::vector<std::string>& args) const {
  ProcessOptions options;
  options.maxOutput = 1 << 20;
  ProcessResult r = runProcess(command(args), options);
  return {r.started ? r.exitCode : -1, r.signal, r.output};
}

namespace {

std::string contentKey(const fs::path& file, std::uintmax_t size) {
  // FNV-1a of the content: a rewrite with equal size and time still shows.
  std::ifstream in(file, std::ios::binary);
  std::uint64_t h = 1469598103934665603ull;
  char buf[65536];
  // The last read usually comes up short and fails, yet has filled part of the buffer. For 70000
  // bytes the first read gives 65536 and the second fails with 4464; without the gcount test those
  // would be left out.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      // The cast matters where char is signed: a byte above 127 would otherwise become negative
      // and flip the upper bits of `h`.
      h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
    }
  }
  return std::to_string(size) + ":" + std::to_string(h);
}

bool under(const std::string& rel, const fs::path& folderRel) {
  const std::string f = folderRel.string();
  // The added slash keeps a sibling such as "out2" from counting as being under "out". The folder
  // itself does count.
  return rel == f || rel.rfind(f + "/", 0) == 0;
}

}  // namespace

CliSandbox::Snapshot CliSandbox::snapshot() const {
  Snapshot s;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string rel = fs::relative(p, root_).string();
    // Does not follow links, so a link is recorded by its target's name, and pointing it elsewhere
    // shows as a change.
    auto status = it->symlink_status();
    if (fs::is_symlink(status)) {
      s[rel] = "link:" + fs::read_symlink(p, ec).string();
    } else if (fs::is_directory(status)) {
      s[rel] = "dir";
    } else if (fs::is_regular_file(status)) {
      s[rel] = "file:" + contentKey(p, it->file_size(ec));
    } else {
      s[rel] = "special";  // a FIFO or socket is never opened
    }
  }
  return s;
}

std::vector<std::string> CliSandbox::changedOutside(const Snapshot& before, const Snapshot& after) const {
  const fs::path allowed[] = {fs::relative(documents(), root_), fs::relative(tempDir(), root_),
                              fs::relative(out(), root_)};
  auto isAllowed = [&](const std::string& rel) {
    for (const fs::path& a : allowed) {
      if (under(rel, a)) return true;
    }
    // A fresh private temporary root beside a refused one ("fyrnel-<uid>.XXXXXX").
    const std::string fresh = fs::relative(tempDir(), root_).string() + ".";
    // A prefix test, so what lies inside such a folder is allowed too: "fyrnel-1000.Ab12Cd/x"
    // passes, while a suffix shorter than six characters does not.
    if (rel.rfind(fresh, 0) == 0 && rel.size() >= fresh.size() + 6) return true;
    // The folders that lead to the documents and temporary folders may be made.
    for (const fs::path& a : allowed) {
      // The arguments are swapped on purpose: this asks whether `rel` is a parent of an allowed
      // folder. It must be a folder afterwards; a file in its place, or a parent that was removed,
      // is still reported.
      if (under(a.string(), rel) && after.count(rel) && after.at(rel) == "dir") return true;
    }
    return false;
  };
  std::vector<std::string> changed;
  for (const auto& [rel, key] : after) {
    auto it = before.find(rel);
    // Catches new entries and those whose kind, link target or content differs.
    if ((it == before.end() || it->second != key) && !isAllowed(rel)) changed.push_back(rel);
  }
  for (const auto& [rel, key] : before) {
    // The first loop walks `after` and cannot see what is gone, so removals need a pass over
    // `before`.
    if (!after.count(rel) && !isAllowed(rel)) changed.push_back(rel + " (removed)");
  }
  return changed;
}

}  // namespace fyrnel::test
