#!/usr/bin/env bash
# Cost of loading a project against the number of faces its record names: a
# hand-made project of 20,001 face entries (one real face record repeated)
# against the same project with 10 entries and with 1000 (the most a project
# loads), all rendered with `fyrnel-cli project render` in the same run.
# Reports peak RSS (GNU time's %M) and the elapsed time of each, the ratios to
# the 10-entry project, and what the tool said about the big one. The entries
# beyond the first 1000 must cost nothing: the check is that the 20,001-entry
# project stays within 10% (and 20 MB) of the 1000-entry one's memory.
#
# Usage: bench/cli/many-faces.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cli="$(pwd)/$build/src/cli/fyrnel-cli"
. bench/cli/photo-set.sh
data="$(realpath "$data")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FYRNEL_HOME="$work/home" FYRNEL_RESOURCES="$(pwd)/$build/resources"
docs="$work/home/Documents"

# One real face record: a project of two faces saved by the tool itself.
"$cli" make --quiet --mode face --keep 0.02 --transform 0.02 --save-project -o "$work/seed.mp4" \
  "$data/004_03.jpg" "$data/006_03.jpg" > /dev/null
seed=$(ls "$docs"/*.dat | head -1)

# The record with its face entries replaced by `count` copies of the first.
many() {
  local count=$1 out=$2
  awk -v count="$count" '
    BEGIN { RS = "\0" }
    {
      start = index($0, "\"photo\": [")
      rest = substr($0, start)
      first = index(rest, "{"); last = index(rest, "}")
      entry = substr(rest, first, last - first + 1)
      tail = substr(rest, index(rest, "]"))
      printf "%s\"photo\": [", substr($0, 1, start - 1)
      for (i = 1; i <= count; ++i) printf "%s%s", (i > 1 ? "," : ""), entry
      printf "%s", tail
    }' "$seed" > "$out"
}
many 10 "$docs/ten.dat"
many 1000 "$docs/thousand.dat"
many 20001 "$docs/many.dat"
printf 'records: ten.dat %s bytes, thousand.dat %s bytes, many.dat %s bytes\n' "$(stat -c %s "$docs/ten.dat")" \
  "$(stat -c %s "$docs/thousand.dat")" "$(stat -c %s "$docs/many.dat")"

run() {
  local name=$1
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/$name.rss" timeout 600 "$cli" project render "$name" --quiet \
    -o "$work/$name.mp4" 2> "$work/$name.err" || echo "($name: exit $?)"
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 )) > "$work/$name.ms"
}
run ten
run thousand
run many
echo "what the tool said about many.dat:"
sed 's/^/  /' "$work/many.err"
awk -v sr="$(cat "$work/ten.rss")" -v tr="$(cat "$work/thousand.rss")" -v lr="$(cat "$work/many.rss")" \
    -v st="$(cat "$work/ten.ms")" -v tt="$(cat "$work/thousand.ms")" -v lt="$(cat "$work/many.ms")" 'BEGIN {
  printf "10 entries:     peak RSS %7.1f MB, %7.2f s\n", sr / 1024, st / 1000
  printf "1000 entries:   peak RSS %7.1f MB, %7.2f s (ratio to 10: memory %.2f, time %.2f)\n", tr / 1024, tt / 1000, tr / sr, tt / st
  printf "20,001 entries: peak RSS %7.1f MB, %7.2f s (ratio to 10: memory %.2f, time %.2f)\n", lr / 1024, lt / 1000, lr / sr, lt / st
  exit (lr - tr < 20 * 1024 || lr < 1.1 * tr) ? 0 : 1
}'
