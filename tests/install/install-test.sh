#!/usr/bin/env bash
# The installed programs, away from the build tree.
# Usage: install-test.sh BUILD_DIR CHECK
#   runs       install into a temporary DESTDIR, move the tree elsewhere, run
#              fyrnel-cli sample 1, fyrnel-cli make with a built-in track and
#              fyrnel --version there; then take the resources and the model
#              away and read the messages
#   desktop    desktop-file-validate and appstreamcli validate on the installed
#              desktop entry and AppStream metadata; the icons
#   man        the manual pages render with man -l and name the options
set -euo pipefail
build=$(cd "$1" && pwd)
check=$2
data=${FYRNEL_DATA_DIR:?FYRNEL_DATA_DIR names the test photographs}

work=$(mktemp -d "${TMPDIR:-/tmp}/fyrnel-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)  # as the programs see their own place
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect TEXT FILE: the file contains the text
  grep -qF -- "$1" "$2" || { echo "--- $2:" >&2; cat "$2" >&2; fail "'$1' not in $2"; }
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
stage="$work/stage/usr"

case "$check" in
runs)
  # The tree moved to a folder of its own: nothing above it leads back to the
  # build folder, and no variable names the resources.
  tree="$work/moved/opt/fyrnel"
  mkdir -p "$(dirname "$tree")"
  cp -a "$stage" "$tree"
  unset FYRNEL_RESOURCES
  export FYRNEL_HOME="$work/home"
  # The model file made from the .dat goes into the user's cache folder.
  export XDG_CACHE_HOME="$work/cache"
  # The landmark model is Debian's file, named by a line of text (no link
  # into another package, no copy).
  pointer="$tree/share/fyrnel/model.bundle/model/main_clnf_general.txt"
  [ -f "$pointer" ] && [ ! -L "$pointer" ] || fail "$pointer is not a plain file"
  [ "$(cat "$pointer")" = /usr/share/dlib/shape_predictor_68_face_landmarks.dat ] || fail "$pointer names $(cat "$pointer")"
  [ -z "$(find "$stage" -type l -lname '/*')" ] || fail "absolute links installed: $(find "$stage" -type l -lname '/*')"
  for f in share/fyrnel/config.json share/fyrnel/default.pt share/fyrnel/default.json \
           "share/fyrnel/track.bundle/A02_Landra's Dream.mp4" \
           share/fyrnel/ui/about.svg share/doc/fyrnel/LICENSE share/doc/fyrnel/NOTICE; do
    [ -s "$tree/$f" ] || fail "$f is not installed"
  done
  # Nothing reads a Haar cascade at run time: none is installed.
  [ -z "$(find "$stage" -name 'haarcascade*')" ] || fail "a Haar cascade is installed: $(find "$stage" -name 'haarcascade*')"
  for junk in CMakeFiles cmake_install.cmake audio-work fyrnel_trackgen; do
    [ ! -e "$tree/share/fyrnel/$junk" ] || fail "the build's $junk is installed as a resource"
  done
  ls "$tree/share/fyrnel/Gallery.bundle/"*.jpg >/dev/null 2>&1 || fail "the sample gallery is not installed"
  ls "$tree/share/fyrnel/soundfx.bundle/"* >/dev/null 2>&1 || fail "the sound effects are not installed"
  ls "$tree/share/fyrnel/newui.bundle/"*.dat >/dev/null 2>&1 || fail "the sample project is not installed"

  cd "$work"
  "$tree/bin/fyrnel-cli" sample 1 --quiet -o "$work/sample.mp4" >"$work/sample.log" 2>&1 ||
    { cat "$work/sample.log" >&2; fail "fyrnel-cli sample 1"; }
  [ -s "$work/sample.mp4" ] || fail "sample 1 wrote no movie"
  "$tree/bin/fyrnel-cli" make --verbose --keep 0.3 --transform 0.3 --music "A04_Paper Boats" \
    -o "$work/made.mp4" "$data/faces/london/020_03.jpg" "$data/faces/london/021_03.jpg" >"$work/make.log" 2>&1 ||
    { cat "$work/make.log" >&2; fail "fyrnel-cli make"; }
  # The resources used were the moved tree's.
  expect "model_location = $tree/share/fyrnel/model.bundle/model/main_clnf_general.txt" "$work/make.log"
  audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$work/made.mp4")
  [ "$audio" = aac ] || fail "the made movie has no music ($audio)"
  QT_QPA_PLATFORM=offscreen "$tree/bin/fyrnel" --version >"$work/version.log" 2>&1 || fail "fyrnel --version"
  expect "fyrnel 0." "$work/version.log"
  expect "GPL-3.0-or-later" "$work/version.log"
  "$tree/bin/fyrnel-cli" --version >"$work/cli-version.log" 2>&1 || fail "fyrnel-cli --version"
  expect "fyrnel-cli 0." "$work/cli-version.log"

  # Without the model's package file: the file and the package are named.
  echo "$work/no-dlib/shape_predictor_68_face_landmarks.dat" >"$pointer"
  if "$tree/bin/fyrnel-cli" detect "$data/faces/london/020_03.jpg" >"$work/nomodel.log" 2>&1; then
    fail "detect succeeded without the model"
  fi
  expect "$work/no-dlib/shape_predictor_68_face_landmarks.dat is missing" "$work/nomodel.log"
  expect "libdlib-data" "$work/nomodel.log"
  # Without the resources: the folder is named, not the package.
  mv "$tree/share/fyrnel" "$tree/share/fyrnel.away"
  if "$tree/bin/fyrnel-cli" detect "$data/faces/london/020_03.jpg" >"$work/nores.log" 2>&1; then
    fail "detect succeeded without the resources"
  fi
  expect "resource folder $tree/share/fyrnel is missing" "$work/nores.log"
  if grep -q "libdlib-data" "$work/nores.log"; then fail "missing resources blamed on libdlib-data"; fi
  ;;
desktop)
  desktop-file-validate "$stage/share/applications/io.github.fyrnel.Fyrnel.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$stage/share/metainfo/io.github.fyrnel.Fyrnel.metainfo.xml" || fail "appstreamcli validate"
  expect "Exec=fyrnel %F" "$stage/share/applications/io.github.fyrnel.Fyrnel.desktop"
  expect "GenericName=Face Morph Video Maker" "$stage/share/applications/io.github.fyrnel.Fyrnel.desktop"
  for t in image/jpeg image/png image/heic image/avif image/webp image/tiff; do
    expect "$t;" "$stage/share/applications/io.github.fyrnel.Fyrnel.desktop"
  done
  [ -s "$stage/share/icons/hicolor/scalable/apps/io.github.fyrnel.Fyrnel.svg" ] || fail "no scalable icon"
  for size in 16 32 48 64 128 256; do
    png="$stage/share/icons/hicolor/${size}x${size}/apps/io.github.fyrnel.Fyrnel.png"
    [ -s "$png" ] || fail "no ${size} pixel icon"
    dims=$(file -b "$png" | grep -o '[0-9]* x [0-9]*')
    [ "$dims" = "$size x $size" ] || fail "$png is $dims"
  done
  ;;
man)
  for page in fyrnel fyrnel-cli; do
    file="$stage/share/man/man1/$page.1"
    [ -s "$file" ] || fail "$file is not installed"
    MANWIDTH=100 man -l "$file" >"$work/$page.txt" 2>"$work/$page.err" || { cat "$work/$page.err" >&2; fail "man -l $page"; }
    if [ -s "$work/$page.err" ]; then cat "$work/$page.err" >&2; fail "man -l $page warned"; fi
    expect "NAME" "$work/$page.txt"
    expect "--version" "$work/$page.txt"
    expect "FYRNEL_HOME" "$work/$page.txt"
  done
  expect "@LIST" "$work/fyrnel-cli.txt"
  expect "PHOTO" "$work/fyrnel.txt"
  for section in "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do expect "$section" "$work/fyrnel-cli.txt"; done
  for section in KEYS ENVIRONMENT FILES; do expect "$section" "$work/fyrnel.txt"; done
  expect "Ctrl+E" "$work/fyrnel.txt"
  # Every option each command's --help lists is in the manual too.
  for command in make sample project detect average; do
    options=$("$stage/bin/fyrnel-cli" "$command" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
    [ -n "$options" ] || fail "$command --help lists no options"
    for option in $options; do expect "$option" "$work/fyrnel-cli.txt"; done
  done
  ;;
*) fail "unknown check $check" ;;
esac
echo "install test $check: ok"
