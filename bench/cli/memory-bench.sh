#!/usr/bin/env bash
# Peak memory (RSS) of the main job for 10, 100 and 1000 photos (the London
# photos used again and again under new names), each beside the 10-photo run
# as the reference measured in the same run: memory should stay flat in the
# number of photos. Square headshot movies with short times (one frame held,
# two in transition per face) keep the rendering short.
#
# Usage: bench/cli/memory-bench.sh [BUILD_DIR] [COUNTS...]   (default build 10 100 1000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
shift || true
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(10 100 1000)
cli="$build/src/cli/fyrnel-cli"
data=../shared/data/faces/london
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FYRNEL_HOME="$work/home" FYRNEL_RESOURCES="$build/resources"

mapfile -t london < <(ls "$data"/*.jpg)
reference=""
for n in "${counts[@]}"; do
  dir="$work/photos-$n"
  mkdir -p "$dir"
  for ((i = 0; i < n; i++)); do
    ln -s "$(realpath "${london[i % ${#london[@]}]}")" "$dir/$(printf '%04d' "$i").jpg"
  done
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss-$n" "$cli" make --quiet --mode headshot --keep 0.034 --transform 0.067 \
    -o "$work/movie-$n.mp4" "$dir"/*.jpg
  end=$(date +%s.%N)
  kb=$(cat "$work/rss-$n")
  [[ -n "$reference" ]] || reference=$kb
  awk -v n="$n" -v kb="$kb" -v ref="$reference" -v s="$start" -v e="$end" 'BEGIN {
    printf "%5d photos: peak RSS %6.0f MB, %.2f x the first run, %.0f s\n", n, kb / 1024, kb / ref, e - s
  }'
  rm -rf "$dir" "$work/movie-$n.mp4"
done
