#pragma once
// Spellings written to files: never rename.
//
// Everything here is read back from files that users already have (faces,
// projects, project summaries, the face list, the sample set, preferences,
// transfer files) or from the installed resources. The names of the classes
// and members that use them may change; these strings and sizes may not, or
// existing documents stop loading. Code that reads or writes files takes its
// spellings from here and from nowhere else.
//
// The English texts shown to the user (the arguments of localized() and
// ui::L()) are the keys of translations and keep their spelling too; they
// stay where they are used.
#include <cstddef>

namespace fyrnel::stored {

// The keyed archive's envelope.
inline constexpr const char* kArchiveKey = "$archive";
inline constexpr const char* kArchiveName = "fyrnel";
inline constexpr const char* kVersionKey = "$version";
inline constexpr const char* kTopKey = "$top";
inline constexpr const char* kClassKey = "$class";

// Archive class names.
inline constexpr const char* kProjectClass = "FaceProj";
inline constexpr const char* kFaceClass = "FaceItem";
inline constexpr const char* kMusicClass = "MusicObj";
inline constexpr const char* kSummaryClass = "InfoObj";

// Keys of an archived face ("FaceItem").
inline constexpr const char* kFaceNameKey = "gurl";
inline constexpr const char* kFaceTypeKey = "issystem";
inline constexpr const char* kFaceCropRatioKey = "cropratio";
inline constexpr const char* kFaceCropTypeKey = "croptype";
inline constexpr const char* kFaceStillTimeKey = "stilltime";
inline constexpr const char* kFaceTransitionTimeKey = "translatetime";
inline constexpr const char* kFaceMirroredKey = "flip";
// Optional: absent when unknown (faces saved without them load with none).
inline constexpr const char* kFaceDateTakenKey = "taken";         // seconds since 1970
inline constexpr const char* kFacePhotoWidthKey = "photowidth";   // pixels of the upright photo
inline constexpr const char* kFacePhotoHeightKey = "photoheight";

// Keys of an archived project ("FaceProj").
inline constexpr const char* kProjectFacesKey = "photo";
inline constexpr const char* kProjectMusicKey = "music";
inline constexpr const char* kProjectScreenModeKey = "screenmode";
inline constexpr const char* kProjectFaceModeKey = "facemode";
inline constexpr const char* kProjectAlignEyesKey = "aligneyes";  // absent when off
// What crops show beyond their photos: "blur" or "#rrggbb"; absent in
// projects saved before the choice existed.
inline constexpr const char* kProjectEdgeKey = "edge";
inline constexpr const char* kProjectMatchExposureKey = "matchexposure";  // absent when off

// Keys of archived music ("MusicObj").
inline constexpr const char* kMusicUrlKey = "music";
inline constexpr const char* kMusicTypeKey = "musictype";
inline constexpr const char* kMusicLengthKey = "musiclen";
inline constexpr const char* kMusicRateKey = "rate";
inline constexpr const char* kMusicStartKey = "st";
inline constexpr const char* kMusicEndKey = "et";
inline constexpr const char* kMusicRangeModeKey = "mode";
inline constexpr const char* kMusicVolumeKey = "vol";
inline constexpr const char* kMusicFadeInKey = "fadein";
inline constexpr const char* kMusicFadeOutKey = "fadeout";
inline constexpr const char* kMusicPitchKey = "pitch";

// Keys of an archived project summary ("InfoObj").
inline constexpr const char* kSummaryFacesKey = "photo";
inline constexpr const char* kSummaryDurationKey = "duration";

// Keys of the older JSON project form (N.js) and of the sample set
// (default.json).
inline constexpr const char* kJsonUrlKey = "url";
inline constexpr const char* kJsonSystemKey = "system";
inline constexpr const char* kJsonParamKey = "param";
inline constexpr const char* kJsonAudioUrlKey = "audiourl";
inline constexpr const char* kJsonAudioStartKey = "audiostart";

// Preference keys.
inline constexpr const char* kKeepTimePref = "keeptime";
inline constexpr const char* kTransitionTimePref = "transtime";
inline constexpr const char* kScreenModePref = "screenmode";
inline constexpr const char* kFaceModePref = "facemode";
inline constexpr const char* kRepeatModePref = "repeatmode";
inline constexpr const char* kLastPhotoFolderPref = "lastPhotoFolder";
inline constexpr const char* kLastSaveFolderPref = "lastSaveFolder";
inline constexpr const char* kLastPointsFolderPref = "lastPointsFolder";
inline constexpr const char* kWindowGeometryPref = "windowGeometry";
inline constexpr const char* kExportContainerPref = "exportContainer";
inline constexpr const char* kExportCodecPref = "exportCodec";
inline constexpr const char* kExportShortSidePref = "exportShortSide";
inline constexpr const char* kExportFrameRatePref = "exportFrameRate";
inline constexpr const char* kExportQualityPref = "exportQuality";
inline constexpr const char* kExportEasePref = "exportEase";

// File names and extensions. A face N is N.pt, N.jpg and N_thumb.jpg; a
// project N is N.dat (or the older N.js), N.jpg and N.inf.
inline constexpr const char* kPointExt = ".pt";
inline constexpr const char* kPictureExt = ".jpg";
inline constexpr const char* kThumbnailSuffix = "_thumb.jpg";
inline constexpr const char* kProjectRecordExt = "dat";
inline constexpr const char* kProjectJsonExt = "js";
inline constexpr const char* kProjectCoverExt = "jpg";
inline constexpr const char* kProjectSummaryExt = "inf";
inline constexpr const char* kFaceListFile = "list.json";
inline constexpr const char* kSampleSetFile = "default.json";
inline constexpr const char* kReferenceFaceFile = "default.pt";
inline constexpr const char* kAppConfigFile = "config.json";
inline constexpr const char* kPreferencesFile = "preferences.json";

// Resource folders.
inline constexpr const char* kGalleryBundle = "Gallery.bundle";
inline constexpr const char* kSampleProjectBundle = "newui.bundle";

// The built-in sample project ("Sample 2") in the sample project bundle.
inline constexpr const char* kSampleProjectName = "2023-11-21_14_23_46";

// The point file: 256 little-endian floats x, then 256 floats y.
inline constexpr std::size_t kPointFileBytes = 2048;
// The 68-point transfer file: a 32-bit count and 2 x 256 little-endian floats.
inline constexpr std::size_t kTransferFileBytes = 2052;

}  // namespace fyrnel::stored
