#include "cli/ArgParser.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/CliSession.h"
#include "cli/Progress.h"

namespace fyrnel::cli {

void ArgParser::addCommon(CommonOptions& options) {
  addSwitch("--quiet", &options.quiet);
  addSwitch("--verbose", &options.verbose);
  addSwitch("--help", &options.help);
  addSwitch("-h", &options.help);
  addSwitch("-n", &options.noOverwrite);
  addSwitch("--no-overwrite", &options.noOverwrite);
  addSwitch("-y", &options.overwrite);
  addSwitch("--overwrite", &options.overwrite);
}

std::optional<ExistingOutput> existingOutputRule(const CommonOptions& options, ExistingOutput byDefault) {
  if (options.noOverwrite && options.overwrite) {
    sayError("-n (--no-overwrite) and -y (--overwrite) exclude each other");
    return std::nullopt;
  }
  if (options.noOverwrite) return ExistingOutput::Refuse;
  if (options.overwrite) return ExistingOutput::Replace;
  return byDefault;
}

const char* const kOverwriteHelp =
    "  -n, --no-overwrite   refuse to run when an output exists already\n"
    "  -y, --overwrite      replace existing outputs without asking (the default\n"
    "                       for movies, GIFs and pictures)\n";

void ArgParser::addOutput(OutputOptions& options) {
  addValue("-o", &options.output);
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

const char* const kOutputFormatHelp =
    "  --format F           mp4, mov, mkv, webm, gif or png (pictures); by default\n"
    "                       the output's name decides (.mp4 .m4v .mov .mkv .webm\n"
    "                       .gif, or a sequence such as frames/%05d.png)\n"
    "  --codec C            h264 (default), hevc (mp4, mov, mkv) or vp9 (webm, mkv)\n"
    "  --size S             the short side: 480, 720, 1080, 1440 or 2160, or WxH in\n"
    "                       the screen mode's shape (default: 1280 square, 1080)\n"
    "  --fps N              24, 25, 30 (default), 50 or 60 frames per second\n"
    "  --quality Q          constant quality, lower is better: h264 0-51 (18),\n"
    "                       hevc 0-51 (22), vp9 0-63 (31)\n"
    "  --preset P           x264/x265 speed, ultrafast .. veryslow (veryfast)\n"
    "  --ease E             linear (default) or smooth: transitions slow at both ends\n";

int parseCommand(const ArgParser& parser, const std::vector<std::string>& args, std::vector<std::string>& positional,
                 const CommonOptions& common, const char* help) {
  std::string error;
  if (!parser.parse(args, positional, error)) {
    sayError(error);
    std::fputs(help, stderr);
    return kUsage;
  }
  if (common.help) {
    std::fputs(help, stdout);
    return kOk;
  }
  return -1;
}

void ArgParser::addSwitch(const std::string& name, bool* out) { switches_[name] = out; }
void ArgParser::addValue(const std::string& name, std::optional<std::string>* out) { values_[name] = out; }

bool ArgParser::parse(const std::vector<std::string>& args, std::vector<std::string>& positional,
                      std::string& error) const {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
