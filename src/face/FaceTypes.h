#pragma once
// Plain fixed-capacity geometry records shared by every part of the system.
// They hold no heap storage and are copied whole.
#include <cstdint>
#include <type_traits>

namespace fyrnel {

// Up to 256 points: 256 x values, then 256 y values.
struct mm {
  float x[256];
  float y[256];
};

// One triangle; vertex 1 is (x1, y1), and so on.
struct tri {
  float x1, y1, x2, y2, x3, y3;
};

// A triangle list: the first stnum entries of st are the mesh.
struct trimesh {
  static constexpr int kCapacity = 1024;
  std::int32_t stnum;
  tri st[kCapacity];
};

static_assert(sizeof(mm) == 2048, "the point file is the mm record as it is in memory");
static_assert(std::is_trivially_copyable_v<mm> && std::is_trivially_copyable_v<trimesh>);

// Landmark indices (see the face record).
namespace landmark {
inline constexpr int kLeftEyeCentre = 66;   // image-left eye
inline constexpr int kRightEyeCentre = 67;  // image-right eye
inline constexpr int kForeheadFirst = 120;  // 120..126
inline constexpr int kForeheadLast = 126;
inline constexpr int kRelativeCropRatio = 250;  // x[250] in the point file
}  // namespace landmark

}  // namespace fyrnel
