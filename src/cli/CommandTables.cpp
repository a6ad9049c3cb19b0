// The commands of fyrnel-cli and their options: what the parser takes, what
// --help prints and what the manual page says, from this one table.
#include "cli/CommandTables.h"

namespace fyrnel::cli {
namespace {

// Shared by the descriptions of make, detect and average, the commands that take photos. It is a
// plain character pointer, so the text before it has to be a std::string for the + to work.
const char* const kPhotoArguments =
    "A PHOTO may also be a folder (its photos, in natural name order: \"photo (2)\" before \"photo (10)\"), "
    "@LIST (a file with one photo path per line, relative to the list's folder; empty lines and lines "
    "starting with # are skipped) or @- (that list on standard input, relative to the current folder). "
    "Photos may be JPEG, PNG, HEIC/HEIF, AVIF, WebP, TIFF, JPEG XL, BMP, GIF (its first frame), PGM or PPM.";

// The movie options shared by make, sample and project. These rows must stay in step with
// ArgParser::addOutput, which binds the same ten options: a row added only here is reported by
// mismatch() as not bound, and a binding added only there as not in the table. defaultName goes
// into the help text alone, so changing it here changes what is printed and not where a movie is
// written.
std::vector<OptionRow> outputOptions(const char* defaultName) {
  // Each row is names, value placeholder, help. All the placeholders here are filled, which makes
  // every row an option with a value; an empty one would turn it into a switch and addValue would
  // refuse it. Defaults and ranges in the help are only text: the parser stores what was typed and
  // does not check it against them.
  return {
      {{"-o", "--output"}, "FILE",
       std::string("the movie to write (default ") + defaultName +
           "; not '-': a movie needs a file that can be sought). Its name chooses the format: .mp4/.m4v, "
           ".mov, .mkv, .webm, .gif, or a picture sequence such as frames/%05d.png (into a folder that is "
           "empty or new)"},
      {{"--format"}, "F",
       "mp4, mov, mkv, webm, gif or png (pictures); by default the output's name decides (.mp4 .m4v .mov "
       ".mkv .webm .gif, or a sequence such as frames/%05d.png)"},
      {{"--codec"}, "C", "h264 (default), hevc (mp4, mov, mkv) or vp9 (webm, mkv)"},
      {{"--size"}, "S",
       "the short side: 480, 720, 1080, 1440 or 2160, or WxH in the screen mode's shape (default: 1280 "
       "square, 1080)"},
      {{"--fps"}, "N", "24, 25, 30 (default), 50 or 60 frames per second"},
      {{"--quality"}, "Q", "constant quality, lower is better: h264 0-51 (18), hevc 0-51 (22), vp9 0-63 (31)"},
      {{"--preset"}, "P", "x264/x265 speed, ultrafast .. veryslow (veryfast)"},
      {{"--ease"}, "E", "linear (default) or smooth: transitions slow at both ends"},
      {{"--gif"}, "FILE", "also write an animated GIF"},
      {{"--gif-width"}, "N", "its width, 64..640 (default 200)"},
  };
}

// Only make includes these rows, so "--music" after sample or project is an unknown option.
// --music-cut is the one switch among the eight, marked by its empty placeholder, and has to be
// bound with addSwitch; the other seven need addValue.
std::vector<OptionRow> musicOptions() {
  return {
      {{"--music"}, "FILE|TRACK",
       "music: an audio or video file, or a built-in track name (such as \"A06_Morning Snowflake\"); it has "
       "no effect on PNG frames"},
      {{"--music-start"}, "S", "start of the part of the music to use, seconds"},
      {{"--music-end"}, "S", "end of that part (0: the end of the music)"},
      {{"--music-cut"}, "", "leave the part out instead of keeping it"},
      {{"--music-speed"}, "X", "playback speed, 0.5..2 (the pitch is kept)"},
      {{"--music-volume"}, "V", "volume, 0..1 (default 1)"},
      {{"--fade-in"}, "S", "fade-in, seconds"},
      {{"--fade-out"}, "S", "fade-out, seconds"},
  };
}

// Appends the parts in the order given, so the order of the arguments is the order of the rows in
// the table. Nothing removes duplicates: if two parts held the same name, ArgParser::find would
// return the first row and the second could not be reached by that name.
std::vector<OptionRow> joined(std::initializer_list<std::vector<OptionRow>> parts) {
  std::vector<OptionRow> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Builds the whole command list; commandTables() calls it once and keeps the result. The fields of
// each entry follow CommandTable: name, synopsis lines, summary, description, options. The order
// of the push_back calls is the order of the commands. An option added to a row list also needs a
// binding in its command, or parseCommand ends with an internal error before looking at the
// arguments.
std::vector<CommandTable> makeSpecs() {
  std::vector<CommandTable> tables;
  // Four parts are joined: ten movie options, ten for the morph, eight for music and three for
  // reporting and saving, 31 rows in all. --align and --no-align are two rows and not two names of
  // one row, because names in one row share a target and could not mean opposite things. The
  // parser accepts both together, as it knows nothing of options that exclude each other.
  tables.push_back(
      {"make",
       {"make [options] PHOTO|FOLDER|@LIST|@-..."},
       "morph video (and GIF) from face photos",
       std::string("Finds the face on each photo (in the given order) and makes the morph video.\n\n") +
           kPhotoArguments,
       joined({outputOptions("fyrnel.mp4"),
               {
                   {{"--mode"}, "MODE",
                    "portrait (9:16, whole photo; default), landscape (16:9, whole photo), headshot (square, "
                    "face with hair), face (square, face)"},
                   {{"--keep"}, "S", "seconds each face is held (default from the settings)"},
                   {{"--transform"}, "S", "seconds each face takes to morph into the next"},
                   {{"--no-loop"}, "", "end on the last face instead of morphing back to the first"},
                   {{"--align"}, "",
                    "turn and scale each face so that its eyes are level and in the same place in every face "
                    "(default)"},
                   {{"--no-align"}, "", "crop the photos as they are"},
                   {{"--edge"}, "blur|COLOUR|inside",
                    "what a crop shows where it reaches beyond its photo: the photo's edge continued, blurred "
                    "and darkened (default), a colour (#rrggbb, black, white, grey), or nothing: the whole "
                    "series zoomed in until every crop lies inside its photo (at most 2.5 times; the rest "
                    "blurred)"},
                   {{"--match-exposure"}, "",
                    "even the brightness and colour of the faces over the series (for photos of one person in "
                    "different light)"},
                   {{"--order"}, "ORDER",
                    "given (as on the command line; default), name (by file name) or date (when taken: EXIF "
                    "date, else the file's modification time; photos without one go last)"},
                   {{"--points"}, "FILE.json",
                    "use these points instead of detecting them, for the photos the file names (the form "
                    "'detect --json' writes; points in pixels of the upright photo)"},
               },
               musicOptions(),
               {
                   {{"--save-project"}, "", "also keep the work as a project of the application"},
                   {{"--json"}, "",
                    "print what was written as JSON on standard output: {\"movie\": {\"path\", \"size\", "
                    "\"seconds\", \"frames\", \"width\", \"height\"}, \"gif\": {\"path\", \"size\"} or null, "
                    "\"project\": name or null, \"photos\": [{\"photo\", \"used\", \"reason\" when skipped}]}; "
                    "on failure {\"error\": message, \"status\": exit status}"},
                   {{"--timings"}, "", "print the time each stage took"},
               }})});
  // The sample number is a positional argument, so it appears in the synopsis but has no row. The
  // options are the movie options alone.
  tables.push_back({"sample",
                   {"sample [1|2] [options]"},
                   "render a built-in sample",
                   "Renders a built-in sample with its music: 1, the sample faces in portrait 9:16 (default); "
                   "2, the sample project.",
                   outputOptions("fyrnel.mp4")});
  // list and render are positional words that share one table, so the parser accepts --json and
  // the movie options after either of them. The "(list)" in the help text is what tells the user
  // where --json belongs. The extra braces around the --json row make it a list of one row, the
  // first part for joined().
  tables.push_back(
      {"project",
       {"project list [--json]", "project render NAME [options]"},
       "list or render the projects saved by the application",
       "list: the projects saved by the application, newest first: name, photos, length and last change.\n\n"
       "render: renders the saved project NAME with its music (by default into NAME.mp4).",
       joined({{{{"--json"}, "",
                  "(list) print an array of {\"name\", \"photos\", \"seconds\", \"length\", \"lastChange\"} "
                  "(null where the summary cannot be read); on failure {\"error\": message, \"status\": exit "
                  "status}"}},
               outputOptions("NAME.mp4")})});
  // The 75 points are landmarks 0 to 67, which are 68, plus 120 to 126, which are 7. The command
  // has no --output row, so ArgParser::addOutput does not fit it; --draw and --pts name its files
  // instead.
  tables.push_back(
      {"detect",
       {"detect [options] PHOTO|FOLDER|@LIST|@-..."},
       "print the landmarks of the largest face",
       std::string("Finds the largest face on each photo and prints its 75 points (landmarks 0-67 and forehead "
                   "points 120-126) in pixels of the upright photo.\n\n") +
           kPhotoArguments,
       {
           {{"--json"}, "",
            "one JSON array, an object per photo: {\"photo\", \"faces\", \"points\": [[x, y], ...] or null, "
            "\"error\"}"},
           {{"--draw"}, "OUT.jpg",
            "also write the photo with the points and the mesh drawn (OUT-2.jpg, OUT-3.jpg, ... for further "
            "photos)"},
           {{"--pts"}, "DIR",
            "also write the 68 landmarks of each face found as an iBUG .pts file into the folder DIR: NAME.pts "
            "for NAME.jpg (NAME-2.pts, ... when names repeat)"},
       }});
  // Has its own -o row in place of outputOptions, because the result is a picture: "--fps" is
  // refused here as unknown. The headshot default in the --mode text repeats the one runAverage
  // passes to modesOption, so a change to one needs the other. -o stands outside [options] in the
  // synopsis because runAverage returns a usage error without it.
  tables.push_back(
      {"average",
       {"average [options] -o FILE PHOTO|FOLDER|@LIST|@-..."},
       "the average face of the photos",
       std::string("Finds the face on each photo and writes their average face: the faces' landmark shapes "
                   "aligned on the eye centres and averaged, every face warped onto that shape with its "
                   "triangle mesh, and the pixels averaged.\n\n") +
           kPhotoArguments,
       {
           {{"-o", "--output"}, "FILE", "the picture to write, .jpg or .png"},
           {{"--mode"}, "MODE",
            "headshot (square, face with hair; default), face (square, face), portrait (9:16, whole photo), "
            "landscape (16:9)"},
           {{"--weights"}, "W1,W2,...",
            "one weight per photo (numbers of at least 0, not all 0) for a weighted blend; by default all "
            "count the same"},
       }});
  return tables;
}

}  // namespace

// ArgParser adds these rows to every command's table, and addCommon binds all five. A command
// should not reuse one of their names: its own row is found first, so a switch row called "-n"
// would take the binding and leave "--no-overwrite" unknown.
const std::vector<OptionRow>& globalOptions() {
  // Built on the first call and kept until the program ends, so the row pointers that
  // ArgParser::find returns stay valid.
  static const std::vector<OptionRow> options = {
      {{"-q", "--quiet"}, "", "print errors only: no progress, notes or warnings"},
      {{"-v", "--verbose"}, "", "also print the core's diagnostic lines (as FYRNEL_DEBUG=1)"},
      {{"-h", "--help"}, "", "display the command's help and exit"},
      {{"-n", "--no-overwrite"}, "",
       "refuse to run when an output exists already (by default movies, GIFs, pictures and drawings "
       "replace it)"},
      {{"-y", "--overwrite"}, "", "replace existing outputs without asking, detect's .pts files included"},
  };
  return options;
}

// ArgParser keeps a pointer to one of these tables instead of a copy. That works because the
// vector is a constant static: it is never resized, so its elements do not move.
const std::vector<CommandTable>& commandTables() {
  static const std::vector<CommandTable> tables = makeSpecs();
  return tables;
}

// The name must match exactly, including case: "average" is found, "Average" and "aver" give
// nullptr. runAverage uses the result without a test and so relies on the "average" entry in
// makeSpecs.
const CommandTable* findCommand(const std::string& name) {
  // The loop variable has to be a reference, since its address is returned; a copy would be gone
  // when the function ends.
  for (const CommandTable& table : commandTables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Text for the manual only, typed by hand. mismatch() compares bindings with the option tables and
// does not look here, so a renamed option has to be changed in the examples too.
const std::vector<ManSection>& manSections() {
  // The status numbers repeat ExitCode in CliSession.h: 0 to 3 directly, and 128 plus the signal
  // number for the rest, so 128 + 1 = 129, 128 + 2 = 130 and 128 + 15 = 143. Both places must
  // change together. Each entry is a tag and its text, and one tag may name several things, as the
  // one for the XDG folders and TMPDIR does.
  static const std::vector<ManSection> sections = {
      {"EXIT STATUS",
       {{"0", "success"},
        {"1", "usage error: an unknown option, a bad value, a missing argument"},
        {"2", "input error: a photo, list, points file or music that cannot be read, or too few faces"},
        {"3", "output or run failure: a file that cannot be written, a full disk, a failed render"},
        {"129", "SIGHUP: the terminal went away; nothing of the run is kept"},
        {"130", "SIGINT: interrupted (Ctrl+C); nothing of the run is kept"},
        {"143", "SIGTERM: stopped; nothing of the run is kept"}}},
      {"ENVIRONMENT",
       {{"FYRNEL_HOME", "keeps documents, preferences and temporary files below this folder instead of the XDG "
                        "folders"},
        {"FYRNEL_RESOURCES", "the resource folder (built-in music, samples); by default PREFIX/share/fyrnel "
                             "beside the program's PREFIX/bin"},
        {"FYRNEL_DEBUG", "1 prints the core's diagnostic lines, as --verbose does"},
        {"XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TMPDIR",
         "where documents, preferences and temporary work files go"}}},
      {"FILES",
       {{"~/.local/share/fyrnel/Documents/", "faces and projects saved with --save-project and by the "
                                             "application"},
        {"~/.config/fyrnel/preferences.json", "the application's settings, read for the defaults and never "
                                              "changed"},
        {"/usr/share/dlib/shape_predictor_68_face_landmarks.dat", "the face landmark model (Debian package "
                                                                  "libdlib-data)"}}},
      {"EXAMPLES",
       {{"fyrnel-cli make --music \"A06_Morning Snowflake\" --fade-out 2 -o morph.mp4 a.jpg b.jpg c.jpg",
         "a morph of three photos with a built-in track fading out"},
        {"fyrnel-cli make --order date --mode face --keep 0.3 --transform 0.7 -o years.mp4 ~/Pictures/me",
         "a timelapse of a folder, in the order the photos were taken"},
        {"fyrnel-cli make --gif morph.gif --gif-width 320 -o morph.mp4 a.jpg b.jpg",
         "a movie and an animated GIF 320 pixels wide"},
        {"find . -name '*.jpg' | sort | fyrnel-cli make -q -o morph.mp4 @-", "the photos a list on standard "
                                                                             "input names"},
        {"fyrnel-cli project list; fyrnel-cli project render 2026-12-14_15_23_46 -o saved.mp4",
         "render a project saved by the application"},
        {"fyrnel-cli sample 1 -o sample.mp4", "the built-in sample with its music"}}},
  };
  return sections;
}

}  // namespace fyrnel::cli
