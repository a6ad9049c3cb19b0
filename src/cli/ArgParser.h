#pragma once
// A small command-line option parser: "--name value", "--name=value",
// "-o value", switches, and positional arguments ("--" ends the options).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/OutputTarget.h"

namespace fyrnel::cli {

// Options every command takes.
struct CommonOptions {
  bool quiet = false;    // no progress
  bool verbose = false;  // the core's diagnostic lines
  bool help = false;
  bool noOverwrite = false;  // -n: an existing output is refused
  bool overwrite = false;    // -y: an existing output is replaced without a word
};

// The rule for files at an output's name: -n refuses them, -y replaces
// them, neither gives `byDefault`. None after a message when both are given.
std::optional<ExistingOutput> existingOutputRule(const CommonOptions& options, ExistingOutput byDefault);

// The help lines of -n and -y.
extern const char* const kOverwriteHelp;

// Output options of the commands that render: -o/--output, --gif,
// --gif-width, and the movie's --format, --codec, --size, --fps, --quality,
// --preset and --ease.
struct OutputOptions {
  std::optional<std::string> output, gif, gifWidth;
  std::optional<std::string> format, codec, size, fps, quality, preset, ease;
};

// The help lines of the movie's format options.
extern const char* const kOutputFormatHelp;

class ArgParser {
 public:
  void addCommon(CommonOptions& options);
  void addOutput(OutputOptions& options);
  void addSwitch(const std::string& name, bool* out);
  void addValue(const std::string& name, std::optional<std::string>* out);
  // Parses the arguments; false with a message for an unknown option or a
  // missing value.
  bool parse(const std::vector<std::string>& args, std::vector<std::string>& positional, std::string& error) const;

 private:
  std::map<std::string, bool*> switches_;
  std::map<std::string, std::optional<std::string>*> values_;
};

// Parses the arguments of a command. Returns -1 when the command goes on;
// otherwise the exit status, after printing the help (--help) or the error
// followed by the help.
int parseCommand(const ArgParser& parser, const std::vector<std::string>& args, std::vector<std::string>& positional,
                 const CommonOptions& common, const char* help);

// Strict number parsing: the whole text must be a finite number.
std::optional<double> parseNumber(const std::string& text);
std::optional<long> parseInteger(const std::string& text);

}  // namespace fyrnel::cli
