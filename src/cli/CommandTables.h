#pragma once
// The options of every command as data: the one description that the parser
// accepts, --help prints and the manual page (fyrnel-cli --man) is made from.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace fyrnel::cli {

struct OptionRow {
  std::vector<std::string> names;  // e.g. {"-o", "--output"}
  std::string value;               // e.g. "FILE"; empty for a switch
  std::string help;                // one paragraph, wrapped when printed
};

struct CommandTable {
  std::string name;                   // "make", "project", ...
  std::vector<std::string> synopsis;  // the lines after "fyrnel-cli "
  std::string summary;                // one line, for the command list
  std::string description;            // paragraphs separated by "\n\n"
  std::vector<OptionRow> options;
};

// A section of the manual made of tagged paragraphs (EXIT STATUS, FILES, ...).
struct ManSection {
  std::string title;
  std::vector<std::pair<std::string, std::string>> entries;  // tag, text
};

// The commands, in the order the help and the manual list them.
const std::vector<CommandTable>& commandTables();
// The command of that name; nullptr when there is none.
const CommandTable* findCommand(const std::string& name);
// The options fyrnel-cli takes before a command (and every command after it).
const std::vector<OptionRow>& globalOptions();

// EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES.
const std::vector<ManSection>& manSections();

// The help of one command (standard output for --help).
void printCommandHelp(const CommandTable& command, std::FILE* out);
// The top-level help.
void printMainHelp(std::FILE* out);
// The manual page fyrnel-cli(1), in roff.
void printManPage(std::FILE* out);

}  // namespace fyrnel::cli
