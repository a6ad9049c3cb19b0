// A project's record file (N.dat, a keyed archive): loaded as the store
// loads it and used as rendering it would use it.
#include "FuzzSupport.h"
#include "project/FaceProject.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  fuzz::resetSettings(1, 0);
  fuzz::putFile(box.documents / "p.dat", data, size);
  FaceProject item;
  item.loadItem("p", box.documents);
  if (item.prj) fuzz::useProject(*item.prj);
  return 0;
}
