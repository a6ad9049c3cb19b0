#!/usr/bin/env bash
# Peak memory (RSS) of the main job for 10, 100 and 1000 photos (the London
# photos used again and again under new names), each beside the 10-photo run
# as the reference measured in the same run: memory should stay flat in the
# number of photos. Square headshot movies with short times (one frame held,
# two in transition per face) keep the rendering short.
#
# Then the same for the application: a project of the first and one of the
# second count of faces, made with `make --save-project`, each opened in the
# editor (offscreen platform) and played for a second by
# fyrnel_bench_project_memory, which reports the process's peak RSS (VmHWM);
# the smaller project is the reference. FYRNEL_APP_BENCH=0 leaves this out.
#
# Usage: bench/cli/memory-bench.sh [BUILD_DIR] [COUNTS...]   (default build 10 100 1000)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
shift || true
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(10 100 1000)
cli="$build/src/cli/fyrnel-cli"
. bench/cli/photo-set.sh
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

[[ "${FYRNEL_APP_BENCH:-1}" != 0 ]] || exit 0
app="$build/bench/ui/fyrnel_bench_project_memory"
if [[ ! -x "$app" ]]; then
  echo "application: $app is not built (cmake --build $build --target fyrnel_bench_project_memory)"
  exit 0
fi
small=${counts[0]}
large=${counts[1]:-${counts[0]}}
export FYRNEL_HOME="$work/app-home"
appReference=""
for n in "$small" "$large"; do
  dir="$work/app-photos-$n"
  mkdir -p "$dir"
  for ((i = 0; i < n; i++)); do
    ln -s "$(realpath "${london[i % ${#london[@]}]}")" "$dir/$(printf '%04d' "$i").jpg"
  done
  project=$("$cli" make --quiet --json --save-project --mode headshot --keep 0.034 --transform 0.067 --size 480 \
    -o "$work/app-$n.mp4" "$dir"/*.jpg | sed -n 's/^  "project": "\(.*\)",\{0,1\}$/\1/p')
  rm -rf "$dir" "$work/app-$n.mp4"
  if [[ -z "$project" ]]; then
    echo "application: the $n-face project could not be made"
    exit 1
  fi
  line=$("$app" "$project" 1)
  kb=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "peak" && $(i + 1) == "RSS") print $(i + 2) * 1024 }' <<< "$line")
  [[ -n "$appReference" ]] || appReference=$kb
  awk -v n="$n" -v kb="$kb" -v ref="$appReference" 'BEGIN {
    printf "application, %4d-face project open and played: peak RSS %6.0f MB, %.2f x the first\n", n, kb / 1024, kb / ref
  }'
done
