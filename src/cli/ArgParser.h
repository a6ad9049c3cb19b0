#pragma once
// A small command-line option parser: "--name value", "--name=value",
// "-o value", switches, and positional arguments ("--" ends the options).
// It takes exactly the options of the command's table (CommandTables.h): each
// is bound to where its value goes under any of its names.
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

// Output options of the commands that render: -o/--output, --gif,
// --gif-width, and the movie's --format, --codec, --size, --fps, --quality,
// --preset and --ease.
struct OutputOptions {
  std::optional<std::string> output, gif, gifWidth;
  std::optional<std::string> format, codec, size, fps, quality, preset, ease;
};

struct CommandTable;
struct OptionRow;

class ArgParser {
 public:
  explicit ArgParser(const CommandTable& table);
  const CommandTable& table() const { return *table_; }
  void addCommon(CommonOptions& options);
  void addOutput(OutputOptions& options);
  void addSwitch(const std::string& name, bool* out);
  void addValue(const std::string& name, std::optional<std::string>* out);
  // Parses the arguments; false with a message for an unknown option or a
  // missing value.
  bool parse(const std::vector<std::string>& args, std::vector<std::string>& positional, std::string& error) const;
  // What the table and the bindings disagree on (an option bound that the
  // table lacks, or one of the table left unbound); empty when they agree.
  std::string mismatch() const;

 private:
  const OptionRow* find(const std::string& name) const;
  const CommandTable* table_;
  std::vector<std::string> unknown_;
  std::map<std::string, bool*> switches_;
  std::map<std::string, std::optional<std::string>*> values_;
};

// Parses the arguments of a command. Returns -1 when the command goes on;
// otherwise the exit status, after printing the help (--help, on standard
// output) or the error (one line; fyrnel-cli then points to --help).
int parseCommand(const ArgParser& parser, const std::vector<std::string>& args, std::vector<std::string>& positional,
                 const CommonOptions& common);

// Strict number parsing: the whole text must be a finite number.
std::optional<double> parseNumber(const std::string& text);
std::optional<long> parseInteger(const std::string& text);

}  // namespace fyrnel::cli
