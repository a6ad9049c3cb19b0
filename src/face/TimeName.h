#pragma once
// Names for new user faces: the local time plus a process-wide counter,
// "%04d_%02d_%02d_%02d_%02d_%02d_%d" (year, month, day, hour, minute, second, counter).
#include <ctime>
#include <string>

namespace fyrnel {

// A name for the given local time; takes the next value of the counter
// (which starts at 1 in every process).
std::string makeTimeName(const std::tm& localTime);
// A name for now.
std::string makeTimeName();

}  // namespace fyrnel
