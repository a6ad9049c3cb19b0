/*
 * Decides whether an output name may be written, and later puts the finished file there.
 * outputRules gathers the rules, checkOutputFile and checkOutputFolder apply them, and
 * commitOutput takes the staged file once the work is done. The checks rely on placeProblem and
 * folderProblem, which return an empty string for no problem and a full message otherwise, so the
 * first rule that fails gives the refusal. No state is kept between calls, so the file system can
 * change between a check and the commit.
 */
#include "platform/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"
#include "platform/StagedFile.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// The path with every link and "." or ".." resolved as far as it exists.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

// Compares component by component, not as text, so /data/docs2 is not inside /data/docs, while
// /data/docs/a.png is. The place itself also counts as inside, which lets a single file be listed
// as a place.
bool inside(const fs::path& file, const fs::path& place) {
  const fs::path f = resolved(file), p = resolved(place);
  auto fi = f.begin();
  for (auto pi = p.begin(); pi != p.end(); ++pi, ++fi) {
    if (pi->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *pi) return false;
  }
  return true;
}

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file name";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file; it is never replaced";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file; it is never replaced";
  if (S_ISSOCK(mode)) return "is a socket, not a file; it is never replaced";
  return "is not a regular file; it is never replaced";
}

std::string placeProblem(const fs::path& output, const OutputRules& rules) {
  for (const fs::path& place : rules.places) {
    if (!place.empty() && inside(output, place)) {
      return output.string() + ": is inside " + place.string() +
             ", which belongs to Fyrnel (its documents, settings or resources); choose another output name";
    }
  }
  return {};
}

// The folder must exist and take new files: one is made there and removed
// (permission bits do not tell everything: root passes them where the file
// system refuses, as in /sys).
std::string folderProblem(const fs::path& output, const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return output.string() + ": the folder " + dir.string() + " does not exist";
  // mkostemp needs the six X's at the end and overwrites them in this buffer, so the unlink below
  // removes the name really created.
  std::string probe = (dir / (std::string(kStagingPrefix) + "XXXXXX")).string();
  const int fd = ::access(dir.c_str(), W_OK) == 0 ? ::mkostemp(probe.data(), O_CLOEXEC) : -1;
  if (fd < 0) {
    return output.string() + ": the folder " + dir.string() + " cannot be written (" + std::strerror(errno) + ")";
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace

// stat follows links, so symbolic and hard links to one file match. Inode numbers are unique only
// within a file system, hence the device is compared too. If either name cannot be examined, the
// resolved paths decide: ./a.png equals a.png.
bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return resolved(a) == resolved(b);
}

OutputRules outputRules(std::vector<fs::path> reads, ExistingOutput existing) {
  OutputRules rules;
  rules.reads = std::move(reads);
  rules.places = paths::applicationPlaces();
  rules.existing = existing;
  return rules;
}

OutputCheck checkOutputFile(const fs::path& output, const OutputRules& rules) {
  auto refuse = [](std::string message) { return OutputCheck{OutputCheck::Refuse, std::move(message)}; };
  if (output.empty() || output.filename().empty() || output.filename() == "." || output.filename() == "..") {
    return refuse(output.string() + ": is a folder, not a file name");
  }
  for (const fs::path& read : rules.reads) {
    if (sameFile(output, read)) {
      return refuse(output.string() + ": is one of the inputs (" + read.string() + "); choose another output name");
    }
  }
  if (std::string problem = placeProblem(output, rules); !problem.empty()) return refuse(problem);
  // What is at the name: a link is judged by what it leads to, as the
  // name is then replaced by the output.
  struct stat st {};
  bool exists = ::lstat(output.c_str(), &st) == 0;
  // lstat described the link itself; this second call refills st from its target, so the type test
  // below judges the target. A link to a device is refused there, one to a regular file passes.
  if (exists && S_ISLNK(st.st_mode) && ::stat(output.c_str(), &st) != 0) exists = false;  // a dangling link
  if (exists && !S_ISREG(st.st_mode)) return refuse(output.string() + ": " + kindOf(st.st_mode));
  if (std::string problem = folderProblem(output, folderOf(output)); !problem.empty()) return refuse(problem);
  if (exists) {
    if (rules.existing == ExistingOutput::Refuse) {
      return refuse(output.string() + ": exists already; not overwritten (-n)");
    }
    if (rules.existing == ExistingOutput::Keep) {
      return {OutputCheck::Keep, output.string() + ": exists already; kept (-y replaces it)"};
    }
  }
  return {};
}

OutputCheck checkOutputFolder(const fs::path& folder, const OutputRules& rules, bool mayBeMade) {
  auto refuse = [](std::string message) { return OutputCheck{OutputCheck::Refuse, std::move(message)}; };
  if (std::string problem = placeProblem(folder, rules); !problem.empty()) return refuse(problem);
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return refuse(folder.string() + ": is not a folder");
    if (std::string problem = folderProblem(folder, folder); !problem.empty()) return refuse(problem);
    return {};
  }
  if (!mayBeMade) return refuse(folder.string() + ": no such folder");
  // A bare name such as frames has an empty parent, which stands for the current folder. Only the
  // last component may be missing, since folderProblem requires the parent to exist.
  const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  if (std::string problem = folderProblem(folder, parent); !problem.empty()) return refuse(problem);
  return {};
}

bool commitOutput(StagedFile& file, ExistingOutput existing, std::string& error) {
  // Only Refuse needs the exclusive route below: its check ran before the work, and a file may
  // have appeared at the name since.
  if (existing != ExistingOutput::Refuse) return file.commit(error);
  const fs::path destination = file.destination();
  switch (file.commitNew(destination, error)) {
    case Claim::Taken: return true;
    case Claim::Exists:
      error = destination.string() + ": was made meanwhile by another program; not overwritten (-n)";
      return false;
    case Claim::Failed: return false;
  }
  return false;
}

}  // namespace fyrnel
