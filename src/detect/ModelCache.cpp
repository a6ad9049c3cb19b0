/*
 * Turns dlib's landmark .dat and its packed face detector into one file that can be mapped, and
 * opens that file on later runs without parsing the .dat again. A load first tries the cached
 * file; when that is refused for whatever reason, the file is written anew from the source and
 * opened through the same checks. The header ties the file to the byte order, the dlib version and
 * the source's size and hash, so a stale or damaged copy is replaced rather than used. Once
 * opened, the mapping belongs to the ModelFile, and the predictor reads straight from it.
 */
#include "detect/ModelCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <span>
#include <sstream>

#include <dlib/general_hash/murmur_hash3.h>
#include <dlib/revision.h>
#include <dlib/serialize.h>

#include "platform/Log.h"
#include "platform/StagedFile.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// openModelFile refuses a file that starts with other bytes, and loadModelCache then makes it
// anew, so a change of the layout below needs a change here to retire the files already written.
constexpr char kMagic[8] = {'F', 'Y', 'R', 'N', 'L', 'M', 'K', '1'};
// Written in the machine's own order: read on a machine of the opposite order it comes out as
// 0x04030201 and the file is refused.
constexpr std::uint32_t kByteOrder = 0x01020304;

// The first 128 bytes of the file, copied in and out as they lie in memory. The forest follows at
// offset 128 and the detector directly after it; contentHash covers these two parts, not the
// header.
struct Header {
  char magic[8];
  std::uint32_t byteOrder;
  std::uint32_t headerBytes;
  std::uint32_t dlibVersion[3];
  std::uint32_t zero;
  std::uint64_t sourceSize;
  std::uint64_t sourceHash[2];
  std::uint64_t forestOffset, forestBytes;
  std::uint64_t detectorOffset, detectorBytes;
  std::uint64_t contentHash[2];
  std::uint8_t pad[24];
};
static_assert(sizeof(Header) == 128);

struct Hash {
  std::uint64_t a = 0, b = 0;
  bool operator==(const Hash&) const = default;
};

Hash hashOf(std::span<const std::byte> bytes) {
  // murmur_hash3_128bit takes an int length: longer spans go in pieces, each
  // piece's hash seeding the next.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  Hash h;
  // Each piece's 128 bits are folded into the next 32-bit seed, so the order of the pieces counts.
  // 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB; an empty span still makes one pass and gets the
  // hash of no bytes.
  std::uint32_t seed = 0;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    const auto piece = dlib::murmur_hash3_128bit(bytes.data() + at, static_cast<int>(n), seed);
    h = {piece.first, piece.second};
    seed = static_cast<std::uint32_t>(piece.first ^ (piece.second >> 32));
    at += n;
  } while (at < bytes.size());
  return h;
}

// A read-only mapping of a whole file; empty when it cannot be made.
struct Mapping {
  void* data = nullptr;
  std::size_t size = 0;
  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  // The source is left null, so that just one of the two unmaps the memory.
  Mapping(Mapping&& o) noexcept : data(std::exchange(o.data, nullptr)), size(std::exchange(o.size, 0)) {}
  ~Mapping() {
    if (data != nullptr) ::munmap(data, size);
  }
  std::span<const std::byte> bytes() const { return {static_cast<const std::byte*>(data), size}; }
};

Mapping mapFile(const fs::path& file, std::string* problem) {
  Mapping m;
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the check for a
  // regular file then turns it away.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (problem) *problem = file.string() + ": " + std::strerror(errno);
    return m;
  }
  struct stat st {};
  // An empty file is refused here because mmap fails on a length of zero.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    if (problem) *problem = file.string() + ": not a regular file with content";
    ::close(fd);
    return m;
  }
  // MAP_POPULATE reads the file in at once, as the callers hash nearly all of it anyway. The
  // mapping outlives the descriptor, which can be closed right after.
  void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    if (problem) *problem = file.string() + ": cannot be mapped: " + std::strerror(errno);
    return m;
  }
  m.data = p;
  m.size = static_cast<std::size_t>(st.st_size);
  return m;
}

// The .dat's size and hash, read through a mapping that goes again at once.
struct SourceStamp {
  std::uint64_t size = 0;
  Hash hash;
};

std::optional<SourceStamp> stampOf(const fs::path& source, std::string* problem) {
  Mapping m = mapFile(source, problem);
  if (m.data == nullptr) return std::nullopt;
  return SourceStamp{m.size, hashOf(m.bytes())};
}

// The staged parts of the file (StagedFile's ".NAME.XXXXXX") that a run
// killed while writing left behind. Making the file takes seconds; a part
// untouched for longer than kAbandoned is no one's any more.
constexpr auto kAbandoned = std::chrono::minutes(10);

// The age limit spares a part that another process is still writing. A missing folder gives an
// empty iteration, and a part whose time cannot be read is left alone.
void removeAbandonedParts(const fs::path& file) {
  std::error_code ec;
  const std::string prefix = "." + file.filename().string() + ".";
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 6) continue;
    const auto written = fs::last_write_time(entry.path(), ec);
    if (!ec && now - written > kAbandoned) fs::remove(entry.path(), ec);
  }
}

}  // namespace

ModelFile::~ModelFile() {
  if (map_ != nullptr) ::munmap(map_, size_);
}

void ModelFile::releasePages() const {
  // Nothing is lost: the mapping is read-only, so pages dropped here are read from the file again
  // at the next access, even while a detection is running.
  if (map_ != nullptr) ::madvise(map_, size_, MADV_DONTNEED);
}

// The cheap header checks come before the content hash. Returning early is allowed while the
// source is still being hashed: the future from std::async waits in its destructor, so the
// reference to `source` held by the worker stays valid.
std::shared_ptr<const ModelFile> openModelFile(const fs::path& file, const fs::path& source, std::string* problem) {
  auto refuse = [&](const std::string& why) -> std::shared_ptr<const ModelFile> {
    if (problem) *problem = file.string() + ": " + why;
    return nullptr;
  };
  // The .dat's hash is taken while the file is mapped and checked.
  auto stamp = std::async(std::launch::async, [&source] {
    std::string why;
    std::optional<SourceStamp> s = stampOf(source, &why);
    return std::pair{s, why};
  });
  std::string why;
  Mapping m = mapFile(file, &why);
  if (m.data == nullptr) {
    stamp.wait();
    if (problem) *problem = why;
    return nullptr;
  }
  const std::span<const std::byte> bytes = m.bytes();
  Header h{};
  if (bytes.size() < sizeof h) return refuse("too short to be a model file");
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.byteOrder != kByteOrder || h.headerBytes != sizeof h) {
    return refuse("not a model file of this version");
  }
  if (h.dlibVersion[0] != DLIB_MAJOR_VERSION || h.dlibVersion[1] != DLIB_MINOR_VERSION ||
      h.dlibVersion[2] != DLIB_PATCH_VERSION) {
    return refuse("made by another version of dlib");
  }
  // The parts must fill the file without a gap: with a forest of 1000 bytes the detector starts at
  // 1128, and with 500 bytes of detector the file must be 1628 long.
  if (h.forestOffset != sizeof h || h.forestBytes % 4 != 0 || h.detectorOffset != h.forestOffset + h.forestBytes ||
      h.detectorOffset + h.detectorBytes != bytes.size()) {
    return refuse("its parts do not add up to its size (cut short?)");
  }
  if (hashOf(bytes.subspan(sizeof h)) != Hash{h.contentHash[0], h.contentHash[1]}) return refuse("damaged");
  const auto [source_, sourceProblem] = stamp.get();
  if (!source_) return refuse("its source cannot be read: " + sourceProblem);
  // Content decides, not the path or the time: a .dat copied or touched keeps its cached file, one
  // with other bytes does not.
  if (source_->size != h.sourceSize || !(source_->hash == Hash{h.sourceHash[0], h.sourceHash[1]})) {
    return refuse("made from another " + source.filename().string());
  }

  std::shared_ptr<ModelFile> model(new ModelFile);
  std::string viewProblem;
  // The view points into the mapping, whose address stays the same when ownership passes from `m`
  // to the model below. The detector, by contrast, is unpacked into an object of its own.
  model->predictor_ = ShapeForest::view(bytes.subspan(h.forestOffset, h.forestBytes), &viewProblem);
  if (!model->predictor_) return refuse("its predictor has " + viewProblem);
  try {
    const auto* d = reinterpret_cast<const char*>(bytes.data() + h.detectorOffset);
    std::istringstream in(std::string(d, h.detectorBytes));
    dlib::deserialize(model->detector_, in);
  } catch (const std::exception& e) {
    return refuse(std::string("its face detector cannot be read: ") + e.what());
  }
  // Checked: the pages go back to the page cache until detection reads them.
  model->map_ = std::exchange(m.data, nullptr);
  // `m` no longer holds the address, so its destructor leaves the mapping to ~ModelFile; on the
  // refusals above it is still `m` that unmaps.
  model->size_ = m.size;
  model->releasePages();
  return model;
}

bool writeModelFile(const fs::path& file, const fs::path& source, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };
  // dlib's packed copy of the face detector is unpacked while the .dat is read.
  auto detector = std::async(std::launch::async, [] {
    std::ostringstream out;
    dlib::serialize(dlib::get_frontal_face_detector(), out);
    return out.str();
  });
  std::vector<std::byte> forest;
  std::optional<SourceStamp> stamp;
  try {
    std::string why;
    stamp = stampOf(source, &why);
    if (!stamp) {
      detector.wait();
      return fail(why);
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      detector.wait();
      return fail(source.string() + ": cannot be read");
    }
    forest = flattenShapePredictor(in);
  } catch (const std::exception& e) {
    detector.wait();
    return fail(source.string() + " is not a dlib shape predictor: " + e.what());
  }
  const std::string detectorBytes = detector.get();

  // Zeroed as a whole, so the unused fields are written as zeros.
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.byteOrder = kByteOrder;
  h.headerBytes = sizeof h;
  h.dlibVersion[0] = DLIB_MAJOR_VERSION;
  h.dlibVersion[1] = DLIB_MINOR_VERSION;
  h.dlibVersion[2] = DLIB_PATCH_VERSION;
  h.sourceSize = stamp->size;
  h.sourceHash[0] = stamp->hash.a;
  h.sourceHash[1] = stamp->hash.b;
  h.forestOffset = sizeof h;
  // Taken before the detector's bytes are appended to `forest`, since afterwards its size would
  // count both parts.
  h.forestBytes = forest.size();
  h.detectorOffset = h.forestOffset + h.forestBytes;
  h.detectorBytes = detectorBytes.size();
  const auto* detectorData = reinterpret_cast<const std::byte*>(detectorBytes.data());
  forest.insert(forest.end(), detectorData, detectorData + detectorBytes.size());
  // Hashes both parts in file order, the same bytes openModelFile hashes after the header.
  const Hash content = hashOf(forest);
  h.contentHash[0] = content.a;
  h.contentHash[1] = content.b;

  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string error;
  std::optional<StagedFile> staged = StagedFile::create(file, error);
  const auto* head = reinterpret_cast<const std::uint8_t*>(&h);
  const auto* body = reinterpret_cast<const std::uint8_t*>(forest.data());
  // The chain stops at the first step that fails, with its reason in `error`, so commit is reached
  // only after both writes and finish have succeeded.
  if (!staged || !staged->write({head, sizeof h}, error) || !staged->write({body, forest.size()}, error) ||
      !staged->finish(error) || !staged->commit(error)) {
    return fail(error);
  }
  return true;
}

// Null means that the file could neither be used nor made in this folder; landmarkModel then tries
// again with the run's work folder.
std::shared_ptr<const ModelFile> loadModelCache(const fs::path& source, const fs::path& cacheDir,
                                                std::string* problem) {
  const fs::path file = cacheDir / kModelCacheName;
  std::string why;
  if (auto model = openModelFile(file, source, &why)) return model;
  std::error_code ec;
  // Logged only when a file was there and was refused; on a first run its absence is normal.
  if (fs::exists(file, ec)) logLine("landmark model: %s; made anew", why.c_str());
  removeAbandonedParts(file);
  if (!writeModelFile(file, source, &why)) {
    if (problem) *problem = why;
    return nullptr;
  }
  // The new file is opened like an old one, so it passes the same checks and the result is backed
  // by the mapping, not by the buffers it was built in.
  auto model = openModelFile(file, source, &why);
  if (!model && problem) *problem = why;
  return model;
}

}  // namespace fyrnel
