/*
 * Profiles are opened from memory and compared with lcms2's own sRGB; only an RGB profile that
 * differs gets a transform, which is run over the picture row by row. The other function goes the
 * opposite way and writes a profile into bytes that convertToSrgb can read. Profile handles close
 * themselves, while the transform and the tone curve are freed by hand, so a new early return must
 * not skip those calls.
 */
#include "platform/decode/ColourProfile.h"

#include <cmath>
#include <memory>
#include <vector>

#include <lcms2.h>

namespace fyrnel {
namespace {

struct ProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// A missing tag counts as different, so an incomplete profile is never taken for sRGB.
bool near(const cmsCIEXYZ* a, const cmsCIEXYZ* b) {
  return a && b && std::abs(a->X - b->X) < 0.003 && std::abs(a->Y - b->Y) < 0.003 && std::abs(a->Z - b->Z) < 0.003;
}

// A matrix-and-curves profile whose colorants and tone curves are sRGB's:
// converting would only cost time and add rounding.
bool isSrgb(cmsHPROFILE p, cmsHPROFILE srgb) {
  if (!cmsIsMatrixShaper(p)) return false;
  for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    if (!near(static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tag)), static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tag)))) {
      return false;
    }
  }
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, tag));
    const auto* reference = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, tag));
    if (!curve || !reference) return false;
    // Compares at 15 inner points, 1/16 to 15/16, so curves stored in different forms (a table or
    // a formula) still match.
    for (int i = 1; i < 16; ++i) {
      const float v = static_cast<float>(i) / 16.0f;
      if (std::abs(cmsEvalToneCurveFloat(curve, v) - cmsEvalToneCurveFloat(reference, v)) > 0.001f) return false;
    }
  }
  return true;
}

}  // namespace

bool convertToSrgb(cv::Mat& bgr, std::span<const std::uint8_t> icc) {
  if (icc.size() < 132 || bgr.empty() || bgr.type() != CV_8UC3) return false;
  Profile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return false;
  Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb || isSrgb(source.get(), srgb.get())) return false;
  cmsHTRANSFORM transform = cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION);
  if (transform == nullptr) return false;
  // A view with gaps between its rows is replaced by a copy of its own, so the larger picture it
  // was cut from keeps its pixels.
  if (!bgr.isContinuous()) bgr = bgr.clone();
  for (int y = 0; y < bgr.rows; ++y) {
    std::uint8_t* row = bgr.ptr<std::uint8_t>(y);
    cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(bgr.cols));
  }
  cmsDeleteTransform(transform);
  return true;
}

std::vector<std::uint8_t> rgbProfile(const double primaries[6], const double white[2]) {
  for (int i = 0; i < 6; ++i) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(primaries[i] > 0.0 && primaries[i] < 1.0)) return {};
  }
  if (!(white[0] > 0.0 && white[0] < 1.0 && white[1] > 0.0 && white[1] < 1.0)) return {};
  const cmsCIExyY whitePoint{white[0], white[1], 1.0};
  const cmsCIExyYTRIPLE colorants{{primaries[0], primaries[1], 1.0},
                                  {primaries[2], primaries[3], 1.0},
                                  {primaries[4], primaries[5], 1.0}};
  // The sRGB curve: a linear part below 0.04045, then ((v + 0.055) / 1.055)^2.4.
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  // Type 4 takes the power, scale, offset, linear slope and threshold in that order; 0.5 maps to
  // (0.555 / 1.055)^2.4, about 0.214.
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  if (curve == nullptr) return {};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Profile profile(cmsCreateRGBProfile(&whitePoint, &colorants, curves));
  // The profile holds its own copy of the curve. All three channels share this one, so it is freed
  // just once.
  cmsFreeToneCurve(curve);
  if (!profile) return {};
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only measures; the second fills the vector.
  if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
  std::vector<std::uint8_t> out(size);
  if (!cmsSaveProfileToMem(profile.get(), out.data(), &size)) return {};
  out.resize(size);
  return out;
}

}  // namespace fyrnel
