/*
 * Turns a command's arguments into the variables the command has bound, and refuses to run when
 * the bindings and the option table differ. A command builds an ArgParser on its table, binds each
 * option by one of its names, then calls parseCommand, which checks mismatch() before parse(). The
 * maps hold bare pointers to the caller's variables, so those must outlive the parse. Values stay
 * text here; parseNumber and parseInteger convert them strictly.
 */
#include "cli/ArgParser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/CliSession.h"
#include "cli/CommandTables.h"
#include "cli/Progress.h"

namespace fyrnel::cli {

ArgParser::ArgParser(const CommandTable& table) : table_(&table) {}

const OptionRow* ArgParser::find(const std::string& name) const {
  for (const auto* options : {&table_->options, &globalOptions()}) {
    for (const OptionRow& option : *options) {
      if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) return &option;
    }
  }
  return nullptr;
}

void ArgParser::addCommon(CommonOptions& options) {
  addSwitch("--quiet", &options.quiet);
  addSwitch("--verbose", &options.verbose);
  addSwitch("--help", &options.help);
  addSwitch("-n", &options.noOverwrite);
  addSwitch("-y", &options.overwrite);
}

std::optional<ExistingOutput> existingOutputRule(const CommonOptions& options, ExistingOutput byDefault) {
  // Tested first, or -n would win silently when both are given.
  if (options.noOverwrite && options.overwrite) {
    sayError("-n (--no-overwrite) and -y (--overwrite) exclude each other");
    return std::nullopt;
  }
  if (options.noOverwrite) return ExistingOutput::Refuse;
  if (options.overwrite) return ExistingOutput::Replace;
  return byDefault;
}


// Fits only tables that include the outputOptions rows; on another table the missing names land in
// unknown_ and mismatch() reports the first.
void ArgParser::addOutput(OutputOptions& options) {
  addValue("--output", &options.output);
  addValue("--gif", &options.gif);
  addValue("--gif-width", &options.gifWidth);
  addValue("--format", &options.format);
  addValue("--codec", &options.codec);
  addValue("--size", &options.size);
  addValue("--fps", &options.fps);
  addValue("--quality", &options.quality);
  addValue("--preset", &options.preset);
  addValue("--ease", &options.ease);
}

void ArgParser::addSwitch(const std::string& name, bool* out) {
  const OptionRow* option = find(name);
  // A row with a value placeholder is no switch, so a binding of the wrong kind is noted like a
  // missing row.
  if (option == nullptr || !option->value.empty()) {
    unknown_.push_back(name);
    return;
  }
  // Every name of the row gets the same target: binding "--quiet" also binds "-q".
  for (const std::string& n : option->names) switches_[n] = out;
}

void ArgParser::addValue(const std::string& name, std::optional<std::string>* out) {
  const OptionRow* option = find(name);
  if (option == nullptr || option->value.empty()) {
    unknown_.push_back(name);
    return;
  }
  for (const std::string& n : option->names) values_[n] = out;
}

std::string ArgParser::mismatch() const {
  if (!unknown_.empty()) return unknown_.front() + " is bound but not in the table of '" + table_->name + "'";
  for (const auto* options : {&table_->options, &globalOptions()}) {
    for (const OptionRow& option : *options) {
      const std::string& name = option.names.front();
      // The first name is enough to test, because binding a row registers all its names.
      if (!switches_.count(name) && !values_.count(name)) return name + " of '" + table_->name + "' is not bound";
    }
  }
  return {};
}

int parseCommand(const ArgParser& parser, const std::vector<std::string>& args, std::vector<std::string>& positional,
                 const CommonOptions& common) {
  if (std::string wrong = parser.mismatch(); !wrong.empty()) {
    sayError("internal error: " + wrong);
    return kFailure;
  }
  std::string error;
  if (!parser.parse(args, positional, error)) {
    sayError(error);
    return kUsage;
  }
  // Looked at after parsing, so an unknown option beside --help is still a usage error.
  if (common.help) {
    printCommandHelp(parser.table(), stdout);
    return kOk;
  }
  return -1;
}

bool ArgParser::parse(const std::vector<std::string>& args, std::vector<std::string>& positional,
                      std::string& error) const {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short for an option and counts as positional.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> inlineValue;
    // Only long options split at "=", and at the first one: "--gif=a=b" gives "--gif" and "a=b",
    // while "-o=x" stays whole and is unknown.
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      inlineValue = a.substr(eq + 1);
    }
    if (auto s = switches_.find(name); s != switches_.end()) {
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      *s->second = true;
      continue;
    }
    // Without "=", the next argument is taken as it is, even with a leading dash: "-o -n" sets the
    // output to "-n".
    if (auto v = values_.find(name); v != values_.end()) {
      if (inlineValue) {
        *v->second = *inlineValue;
      } else if (i + 1 < args.size()) {
        *v->second = args[++i];
      } else {
        error = "option " + name + " needs a value";
        return false;
      }
      continue;
    }
    error = "unknown option " + a;
    return false;
  }
  return true;
}

std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod takes "inf" and "nan" and stops early in "1.5x"; the finite and end tests reject these,
  // and errno rejects "1e999".
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

}  // namespace fyrnel::cli
