// The older JSON form of a project (N.js), read when N.dat is missing.
#include "FuzzSupport.h"
#include "project/FaceProject.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  fuzz::resetSettings(1, 0);
  fuzz::putFile(box.documents / "j.js", data, size);
  FaceProject item;
  item.loadItem("j", box.documents);
  if (!item.prj) return 0;
  FUZZ_CHECK(!item.prj->ar.empty());
  for (const FaceRef& face : item.prj->ar) FUZZ_CHECK(face && face->orgImage);
  fuzz::useProject(*item.prj);
  return 0;
}
