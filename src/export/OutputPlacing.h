#pragma once
// Putting a job's outputs in place together: every output is first staged
// beside its destination (a whole copy under a hidden name), then all are
// put in place; a file an output replaces is kept under a hidden name until
// the placing is final, so that taking the outputs back restores it. An
// OutputPlacing destroyed before keep() takes back whatever it put in place.
//
// One thread at a time.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/StagedFile.h"

namespace fyrnel {

class OutputPlacing {
 public:
  OutputPlacing() = default;
  OutputPlacing(const OutputPlacing&) = delete;
  OutputPlacing& operator=(const OutputPlacing&) = delete;
  ~OutputPlacing();

  // A copy of `from` staged for `to` (which it will replace); false with
  // `error` naming the file and the reason ("... is full" when it is).
  bool stageCopy(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
  // The numbered pictures 1..count of `fromDir` (named by the pattern's file
  // name) staged for the pattern's folder, which must be empty or new: they
  // take new names only, so another run's pictures never mix with these.
  bool stagePictures(const std::filesystem::path& fromDir, const std::filesystem::path& toPattern, int count,
                     std::string& error);

  // Puts every staged output in place; on failure takes back those already
  // placed and says which could not be.
  bool commit(std::string& error);
  // Takes back every placed output, restoring the files they replaced.
  void takeBack();
  // Makes the placing final (the replaced files' kept copies go).
  void keep();

  // The destinations, in the order staged.
  std::vector<std::filesystem::path> destinations() const;

 private:
  struct Output {
    StagedFile staged;
    bool newName = false;         // a picture: only a name nobody has
    bool placed = false;
    std::filesystem::path before;  // the replaced file's kept copy (empty: there was none)
  };
  std::vector<Output> outputs_;
  std::filesystem::path madeFolder_;  // the pictures' folder, when made here
  bool kept_ = false;
};

// The number-formatted name of picture `index` of a pattern with one "%d" or
// "%0Nd" field.
std::string pictureName(const std::string& pattern, int index);

}  // namespace fyrnel
