#pragma once
// The commands of fyrnel-cli; each takes the arguments after its name and
// returns the exit status.
#include <string>
#include <vector>

namespace fyrnel::cli {

int runMake(const std::vector<std::string>& args);
int runSample(const std::vector<std::string>& args);
int runProject(const std::vector<std::string>& args);
int runDetect(const std::vector<std::string>& args);
int runAverage(const std::vector<std::string>& args);

}  // namespace fyrnel::cli
