#!/usr/bin/env bash
# Makes tests/data/saved-before-rework/: a project saved with `make
# --save-project` by the command-line tool as it was at commit 9abbcb9, before
# the editor's project document and the project store came in. The project
# store test loads it with today's code and saves it again byte for byte.
#
# Run from the root of a checkout, with a build of today's tree in build/ (for
# the built-in track the old tool is pointed at):
#   tests/data/make-saved-before-rework.sh
# It builds the old tool in a worktree of its own (/tmp/fyrnel-old-tree),
# replaces the fixture and removes the worktree. The names of the files carry
# the time of the run; the test finds the project by its .dat file.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
old=/tmp/fyrnel-old-tree
home=$(mktemp -d)
trap 'rm -rf "$home"; git -C "$root" worktree remove --force "$old" 2>/dev/null || true' EXIT

git worktree add --detach "$old" 9abbcb9
cmake -S "$old" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$old/build" -j2 --target fyrnel-cli

photos="$root/../shared/data/faces"
(cd "$home" && FYRNEL_RESOURCES="$root/build/resources" FYRNEL_HOME="$home" \
  "$old/build/src/cli/fyrnel-cli" make --mode face --keep 1 --transform 2 \
    --music "A04_Paper Boats" --music-start 3 --music-end 20 --music-volume 0.8 \
    --fade-in 1 --fade-out 2 --save-project --quiet -o "$home/out.mp4" \
    "$photos/wild/lisa1.jpg" "$photos/wild/lisa2.jpg" "$photos/london/004_03.jpg")

fixture="$root/tests/data/saved-before-rework"
rm -rf "$fixture"
mkdir -p "$fixture"
cp "$home"/Documents/* "$fixture"/
ls -l "$fixture"
