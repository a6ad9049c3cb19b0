#pragma once
// The version and licence lines both programs print for --version.

namespace fyrnel {

// The project's version as the build names it ("1.2.0"); a static string.
const char* versionText();

inline constexpr const char* kLicenceNotice =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace fyrnel
