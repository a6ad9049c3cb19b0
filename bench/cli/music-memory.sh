#!/usr/bin/env bash
# Peak memory of the main job against the length of its music: the same
# 2-second movie (two London photos) made with a one-hour song and with a
# 10-second song, measured in the same run as peak RSS (GNU time's %M). The
# music is decoded only over the part the movie uses, so the two peaks should
# lie within a few megabytes of each other (the limit checked is 100 MB).
#
# Usage: bench/cli/music-memory.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cli="$build/src/cli/fyrnel-cli"
. bench/cli/photo-set.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FYRNEL_HOME="$work/home" FYRNEL_RESOURCES="$build/resources"

# The songs: a tone with a slow tremolo, AAC in M4A, as a phone would store it.
song() {
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" \
    -af "tremolo=f=0.5:d=0.5" -ac 2 -c:a aac -b:a 96k "$2"
}
song 10 "$work/short.m4a"
song 3600 "$work/long.m4a"

photos=$(ls "$data"/*.jpg | head -2)
peak() {
  # shellcheck disable=SC2086
  /usr/bin/time -f %M -o "$work/rss" "$cli" make --quiet --keep 0.5 --transform 0.5 --no-loop \
    --music "$1" -o "$work/out.mp4" $photos 2> /dev/null
  cat "$work/rss"
}
short_kb=$(peak "$work/short.m4a")
long_kb=$(peak "$work/long.m4a")
awk -v s="$short_kb" -v l="$long_kb" 'BEGIN {
  printf "peak RSS: 10-second song %.1f MB, one-hour song %.1f MB, difference %.1f MB (limit 100 MB)\n",
         s / 1024, l / 1024, (l - s) / 1024
  exit (l - s > 100 * 1024) ? 1 : 0
}'
