// --help and the manual page, both printed from the command tables.
#include <cctype>
#include <sstream>
#include <vector>

#include "cli/CommandTables.h"
#include "platform/Version.h"

namespace fyrnel::cli {
namespace {

// Help texts start at column 23, which leaves 56 columns for them.
constexpr std::size_t kWidth = 79, kIndent = 23;

// The words of `text` in lines of at most `width` columns, the first after
// `first` columns already used, the others indented by `indent`.
std::string wrapped(const std::string& text, std::size_t first, std::size_t indent, std::size_t width = kWidth) {
  std::istringstream words(text);
  std::string word, out;
  std::size_t column = first;
  bool lineStart = true;
  // Reading by >> splits at any white space, so line breaks and repeated spaces in the text become
  // single spaces or new breaks.
  while (words >> word) {
    // The 1 is the space before the word: at column 74 with width 79, a word of 4 still fits and
    // one of 5 moves down. A word at the start of a line is never moved, so one longer than the
    // width gets a line to itself instead of leaving an empty one.
    if (!lineStart && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
  }
  return out;
}

// The paragraphs of a text, separated by blank lines ("\n\n").
std::vector<std::string> splitParagraphs(const std::string& text) {
  std::vector<std::string> out;
  // Ends only through the return, after the last piece is stored, so even an empty text gives one
  // (empty) paragraph. For "a\n\nb", end is 1 and the next start 3.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\n\n", start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 2;
  }
}

// Wraps each paragraph by itself, with a blank line between them and a line break after the last:
// "a\n\nb" comes out as "a\n\nb\n".
std::string paragraphs(const std::string& text) {
  std::string out;
  for (const std::string& p : splitParagraphs(text)) out += (out.empty() ? "" : "\n") + wrapped(p, 0, 0) + "\n";
  return out;
}

// Names -a and --all with the value N give "-a, --all N"; an option without a value ends after its
// names.
std::string optionLabel(const OptionRow& option) {
  std::string label;
  for (const std::string& name : option.names) label += (label.empty() ? "" : ", ") + name;
  if (!option.value.empty()) label += " " + option.value;
  return label;
}

void printOptions(const std::vector<OptionRow>& options, std::FILE* out) {
  for (const OptionRow& option : options) {
    std::string label = "  " + optionLabel(option);
    // A label of up to 22 characters shares its line with the help and keeps at least one space
    // before it. From 23 on it stands alone and the help starts on the next line, at the same
    // column.
    if (label.size() + 1 > kIndent) {
      std::fprintf(out, "%s\n%s", label.c_str(), std::string(kIndent, ' ').c_str());
    } else {
      std::fprintf(out, "%-*s", static_cast<int>(kIndent), label.c_str());
    }
    // Both the label and the padding have used kIndent columns by now, hence `first` equal to the
    // indent.
    std::fprintf(out, "%s\n", wrapped(option.help, kIndent, kIndent).c_str());
  }
}

// roff: backslashes and minus signs escaped, a leading dot or quote kept from
// being a request.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // Added after the loop, since the loop would escape this backslash too. \& prints nothing but
  // keeps the dot or quote from being first on the line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Puts .PP between paragraphs only; the caller writes the one before the first. Lines are not
// wrapped, as the man formatter fills them itself.
std::string roffParagraphs(const std::string& text) {
  std::string out;
  for (const std::string& p : splitParagraphs(text)) out += (out.empty() ? "" : ".PP\n") + roff(p) + "\n";
  return out;
}

// .TP takes the next line as the tag and the one after as its indented text. The font changes are
// added around names already passed through roff(), which would otherwise escape their
// backslashes.
void printManOptions(const std::vector<OptionRow>& options, std::FILE* out) {
  for (const OptionRow& option : options) {
    std::string label;
    for (const std::string& name : option.names) label += (label.empty() ? "" : ", ") + ("\\fB" + roff(name) + "\\fR");
    if (!option.value.empty()) label += " \\fI" + roff(option.value) + "\\fR";
    std::fprintf(out, ".TP\n%s\n%s\n", label.c_str(), roff(option.help).c_str());
  }
}

}  // namespace

// Further synopsis lines begin with six spaces, the length of "usage:", so the commands line up.
void printCommandHelp(const CommandTable& command, std::FILE* out) {
  for (std::size_t i = 0; i < command.synopsis.size(); ++i) {
    std::fprintf(out, "%s fyrnel-cli %s\n", i == 0 ? "usage:" : "      ", command.synopsis[i].c_str());
  }
  std::fprintf(out, "\n%s\nOptions:\n", paragraphs(command.description).c_str());
  printOptions(command.options, out);
  printOptions(globalOptions(), out);
}

void printMainHelp(std::FILE* out) {
  std::fputs("Usage: fyrnel-cli [-q|-v] COMMAND [options]\n"
             "Make face-morph videos from photos without a display.\n\nCommands:\n",
             out);
  for (const CommandTable& command : commandTables()) {
    // Two columns less, because the two leading spaces are printed already; summaries then start
    // at column 23 like the option texts.
    std::fprintf(out, "  %-*s%s\n", static_cast<int>(kIndent - 2), command.name.c_str(), command.summary.c_str());
  }
  std::fprintf(out, "\n%s", paragraphs("A PHOTO may be a file, a folder (its photos in natural name order), @LIST (a "
                                        "file with one photo path per line) or @- (that list on standard input).")
                             .c_str());
  std::fputs("\nOptions:\n", out);
  printOptions(globalOptions(), out);
  // Not part of the globalOptions() output, so it is written out here and again in printManPage;
  // keep the two in step.
  std::fputs("  --version            output version information and exit\n"
             "\n",
             out);
  std::fprintf(out, "%s\n",
               wrapped("'fyrnel-cli COMMAND --help' describes a command's options, 'man fyrnel-cli' all of them.", 0, 0)
                   .c_str());
  for (const ManSection& section : manSections()) {
    // Found by its exact title: if that section is renamed in the tables, the line disappears from
    // the help without an error.
    if (section.title != "EXIT STATUS") continue;
    std::string line = "Exit status:";
    for (const auto& [code, meaning] : section.entries) {
      // The colon at the end of "Exit status:" marks the first entry, later ones get a comma. A
      // meaning is cut at its own colon, so "failure: disk full" would give just "failure";
      // without a colon it is kept whole.
      line += (line.back() == ':' ? " " : ", ") + code + " " + meaning.substr(0, meaning.find(':'));
    }
    std::fprintf(out, "%s.\n", wrapped(line, 0, 2).c_str());
  }
}

// Writes roff source for man, not readable text. The literal strings carry their escapes already,
// while synopses, option names and texts from the tables go through roff().
void printManPage(std::FILE* out) {
  std::fprintf(out,
               ".TH FYRNEL-CLI 1 \"\" \"fyrnel-cli %s\" \"User Commands\"\n"
               ".SH NAME\nfyrnel\\-cli \\- make face\\-morph videos from photos without a display\n"
               ".SH SYNOPSIS\n",
               roff(versionText()).c_str());
  for (const CommandTable& command : commandTables()) {
    // .B makes only its own line bold, so the arguments below it stay plain. Without .br the
    // formatter would run the synopsis lines together.
    for (const std::string& line : command.synopsis) std::fprintf(out, ".B fyrnel\\-cli\n%s\n.br\n", roff(line).c_str());
  }
  std::fputs(".B fyrnel\\-cli\n\\-\\-help | \\-\\-version\n"
             ".SH DESCRIPTION\n"
             "Finds the face on each photo, lays a triangle mesh over it and writes a video in which each face "
             "is held and then morphs into the next, with music, as the desktop application \\fBfyrnel\\fR(1) "
             "does. It reads the application's settings for its defaults but never changes them.\n"
             ".SH OPTIONS\nThese are taken before the command or after it:\n",
             out);
  printManOptions(globalOptions(), out);
  std::fputs(".TP\n\\fB\\-\\-version\\fR\noutput version information and exit\n", out);
  for (const CommandTable& command : commandTables()) {
    std::fprintf(out, ".SH \"%s\"\n", roff("fyrnel-cli " + command.name).c_str());
    for (const std::string& line : command.synopsis) std::fprintf(out, ".B fyrnel\\-cli\n%s\n.br\n", roff(line).c_str());
    std::fprintf(out, ".PP\n%s", roffParagraphs(command.description).c_str());
    // Unlike printCommandHelp, this leaves out the global options, which the OPTIONS section has
    // listed once for all commands.
    printManOptions(command.options, out);
  }
  for (const ManSection& section : manSections()) {
    std::fprintf(out, ".SH \"%s\"\n", section.title.c_str());
    // In EXAMPLES the tag is the command line and the text its introduction, so the text is
    // printed first. .nf and .fi keep the command's own line breaks.
    const bool examples = section.title == "EXAMPLES";
    for (const auto& [tag, text] : section.entries) {
      if (examples) {
        std::string said = roff(text);
        // The cast matters because toupper is undefined for negative char values. A leading escape
        // stays as it is, since a backslash has no upper case.
        if (!said.empty()) said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
        std::fprintf(out, ".PP\n%s:\n.RS\n.nf\n%s\n.fi\n.RE\n", said.c_str(), roff(tag).c_str());
      } else {
        std::fprintf(out, ".TP\n.B %s\n%s\n", roff(tag).c_str(), roff(text).c_str());
      }
    }
  }
  std::fputs(".SH \"SEE ALSO\"\n.BR fyrnel (1),\n.BR ffmpeg (1)\n", out);
}

}  // namespace fyrnel::cli
