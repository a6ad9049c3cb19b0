#pragma once
// The version and licence lines both programs print for --version.
// FYRNEL_VERSION comes from the build (the project's version), given only to
// the sources that print it (set in their folders' CMakeLists.txt).

namespace fyrnel {

inline constexpr const char* kVersion = FYRNEL_VERSION;

inline constexpr const char* kLicenceNotice =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace fyrnel
