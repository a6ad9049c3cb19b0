#pragma once
// A small command-line option parser: "--name value", "--name=value",
// "-o value", switches, and positional arguments ("--" ends the options).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fyrnel::cli {

class ArgParser {
 public:
  void addSwitch(const std::string& name, bool* out);
  void addValue(const std::string& name, std::optional<std::string>* out);
  // Parses the arguments; false with a message for an unknown option or a
  // missing value.
  bool parse(const std::vector<std::string>& args, std::vector<std::string>& positional, std::string& error) const;

 private:
  std::map<std::string, bool*> switches_;
  std::map<std::string, std::optional<std::string>*> values_;
};

// Strict number parsing: the whole text must be a finite number.
std::optional<double> parseNumber(const std::string& text);
std::optional<long> parseInteger(const std::string& text);

}  // namespace fyrnel::cli
