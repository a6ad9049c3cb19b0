/*
 * Turns the music options of a command line into a checked MusicSetting, and copies outside music
 * into the imported-music folder before a project is saved. addTo lets the parser fill in the
 * option texts; build then finds the music as a file or a built-in track, applies the numbers and
 * opens the sound to test the range against its length. keepMusicWithProject works on a finished
 * setting: it stages a copy, claims a name for it and points the setting there.
 */
#include "cli/MusicOptions.h"

#include <cstdio>
#include <filesystem>

#include "audio/MusicSource.h"
#include "audio/MusicLists.h"
#include "cli/CliSession.h"
#include "cli/Progress.h"
#include "platform/AtomicFile.h"
#include "platform/StagedFile.h"
#include "platform/media/Asset.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;


// The parser gets the addresses of this object's fields, so the object must stay in place until
// parsing is over. Numbers are kept as text for build to check.
void MusicOptions::addTo(ArgParser& parser) {
  parser.addValue("--music", &music);
  parser.addValue("--music-start", &start);
  parser.addValue("--music-end", &end);
  parser.addValue("--music-speed", &speed);
  parser.addValue("--music-volume", &volume);
  parser.addValue("--fade-in", &fadeIn);
  parser.addValue("--fade-out", &fadeOut);
  parser.addSwitch("--music-cut", &cut);
}

std::optional<MusicSetting> builtInTrack(const std::string& name) {
  // The name is tried as given, then with ".mp4" added, so both "calm" and "calm.mp4" find
  // calm.mp4.
  for (const std::string& candidate : {name, name + ".mp4"}) {
    MusicSource item;
    item.type = 0;
    item.url = candidate;
    if (auto location = item.fullurl(); location && fs::is_regular_file(*location)) {
      MusicSetting m = MusicSetting::defaultsFor(item);
      m.vol = 1.0f;
      return m;
    }
  }
  return std::nullopt;
}

namespace {

bool sameContent(const fs::path& a, const Bytes& b) {
  auto bytes = readWholeFile(a, b.size());
  return bytes && *bytes == b;
}

}  // namespace

bool keepMusicWithProject(MusicSetting& music, fs::path* madeCopy) {
  // Music of another type, or without a path, needs no copy and counts as success.
  if (music.musictype != 1 || !music.musicurl || music.musicurl->empty()) return true;
  const fs::path file = *music.musicurl;
  if (isLibraryFile(file)) return true;
  const fs::path folder = *musicFolderForType(6);
  // The read is limited to 1 GiB (1 << 30 bytes); a failed read and a folder that cannot be made
  // end in the same message.
  auto bytes = readWholeFile(file, std::size_t{1} << 30);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!bytes || ec) {
    sayError(file.string() + ": the music cannot be copied into " + folder.string());
    return false;
  }
  // The file's own name, numbered when another file already has it; the
  // copy takes its name with link(), so that two runs never write one file.
  const std::string stem = file.stem().string(), ext = file.extension().string();
  std::string error;
  // The bytes are complete in a staged file before a name is claimed, so a claimed name stands for
  // a whole copy.
  auto staged = StagedFile::create(folder / file.filename(), error);
  if (!staged || !staged->write(*bytes, error) || !staged->finish(error)) {
    sayError(file.string() + ": the music cannot be copied into " + folder.string() + " (" + error + ")");
    return false;
  }
  std::string name = file.filename().string();
  for (int n = 2;; ++n) {
    // An equal file already there is used again and madeCopy stays untouched, so undoing does not
    // remove a copy that this call did not make. A different song.mp3 leads on to song_2.mp3, then
    // song_3.mp3.
    if (sameContent(folder / name, *bytes)) break;
    Claim claim = staged->commitNew(folder / name, error);
    if (claim == Claim::Taken) {
      if (madeCopy != nullptr) *madeCopy = folder / name;
      break;
    }
    if (claim == Claim::Failed || n > 10000) {
      sayError(file.string() + ": the music cannot be copied into " + folder.string() + " (" + error + ")");
      return false;
    }
    name = stem + "_" + std::to_string(n) + ext;
  }
  // The setting changes only after the copy is in place, so a failure leaves it as it was.
  music.musictype = 6;
  music.musicurl = name;
  return true;
}

int MusicOptions::build(std::optional<MusicSetting>& out) const {
  out.reset();
  if (!music) {
    if (start || end || speed || volume || fadeIn || fadeOut || cut) {
      sayError("the music options need --music");
      return kUsage;
    }
    return kOk;
  }
  struct Number {
    const std::optional<std::string>& text;
    const char* option;
    double min, max;
    const char* range;
    float* target;
  };
  MusicSetting m;
  std::error_code ec;
  // A file on the disk wins over a built-in track of the same name.
  if (fs::is_regular_file(*music, ec)) {
    MusicSource item;
    item.type = 1;
    item.url = fs::absolute(*music, ec).string();
    // Chosen by hand on the command line: readable wherever it lies.
    allowMusicFile(item.url);
    m = MusicSetting::defaultsFor(item);
  } else if (auto track = builtInTrack(*music)) {
    m = *track;
  } else {
    std::string names;
    for (const MusicSource& track : musicListFor(0).items) {
      std::string name = track.url;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0) name.resize(name.size() - 4);
      names += "\n  " + name;
    }
    sayError(*music + ": no such file or built-in track" +
             (names.empty() ? std::string(" (no built-in tracks are installed)") : "; the built-in tracks are:" + names));
    return kInput;
  }
  // Full volume is set before the table is applied, so that --music-volume can still lower it.
  m.vol = 1.0f;
  // The targets point into m, so the defaults must be in m before the loop runs; an option that
  // was not given keeps its default.
  const Number numbers[] = {
      {start, "--music-start", 0, 1e6, "0 or more seconds", &m.st},
      {end, "--music-end", 0, 1e6, "0 or more seconds", &m.et},
      {speed, "--music-speed", 0.5, 2.0, "a number from 0.5 to 2", &m.rate},
      {volume, "--music-volume", 0, 1, "a number from 0 to 1", &m.vol},
      {fadeIn, "--fade-in", 0, 1e6, "0 or more seconds", &m.fadein},
      {fadeOut, "--fade-out", 0, 1e6, "0 or more seconds", &m.fadeout},
  };
  for (const Number& n : numbers) {
    if (!n.text) continue;
    auto v = parseNumber(*n.text);
    if (!v || *v < n.min || *v > n.max) {
      sayError(std::string(n.option) + " must be " + n.range + ", not '" + *n.text + "'");
      return kUsage;
    }
    *n.target = static_cast<float>(*v);
  }
  // An end of 0 counts as no end; 30 to 20 is refused, and so is 30 to 30.
  if (m.et > 0 && m.et <= m.st) {
    sayError("--music-end must be after --music-start");
    return kUsage;
  }
  m.mode = cut ? MusicRangeMode::Cut : MusicRangeMode::Keep;
  auto asset = m.fullvideoass();
  if (!asset || !asset->firstTrack(media::MediaKind::Audio)) {
    sayError(*music + ": cannot be played (not audio, damaged, or without sound)");
    return kInput;
  }
  // Both range checks below need the length, so the asset's duration fills it in when the defaults
  // gave none.
  if (m.musiclen <= 0) m.musiclen = static_cast<float>(asset->duration());
  // A part that lies beyond the music, or a cut that leaves none of it, would
  // make a silent movie without a word.
  if (m.musiclen > 0 && m.st >= m.musiclen) {
    char text[160];
    std::snprintf(text, sizeof text, "--music-start %.1f is beyond the end of the music (%.1f s)", m.st, m.musiclen);
    sayError(text);
    return kUsage;
  }
  // Cut drops the chosen range: of 180 s, an end of 200 without a start would drop everything,
  // while a start of 10 leaves the first 10 s.
  if (m.mode == MusicRangeMode::Cut && m.st <= 0 && (m.et <= 0 || m.et >= m.musiclen)) {
    sayError("--music-cut would leave out the whole of the music; give --music-start or --music-end inside it");
    return kUsage;
  }
  out = m;
  return kOk;
}

}  // namespace fyrnel::cli
