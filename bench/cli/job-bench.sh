#!/usr/bin/env bash
# The whole main job against the limits of its parts, side by side in one run:
#
#   make with music and --gif    against   detection alone (fyrnel-cli detect of the
#   make with music, no GIF                same photos, whole process) + x264 encoding
#                                          the same frames alone (the ffmpeg tool on
#                                          the raw frames, same preset, crf, profile,
#                                          key-frame interval, and the same number of
#                                          threads as make's encoder: min(cores, 6))
#
# The ffmpeg tool's own choice of threads (x264's: 1.5 per core) is timed too
# and printed beside it: on a busy machine more threads take a larger share.
#
# on ten London photos (keep 1 s, transform 2 s, headshot 1280 x 1280), each
# timed ROUNDS times (default 3), rounds interleaved; min / median of each and
# the ratio of the medians. Then: detection of 300 photos inside make
# (its --timings line: reading, detecting, cropping, keeping the pictures in
# files) on its workers, beside the same make on one core (taskset -c 0, so
# one worker: the photos one after another) and fyrnel-cli detect of the same
# photos one after another (detection alone); fyrnel-cli detect of one photo, whole process; peak RSS of make at
# 10, 100 and 300 photos (short times: the photos cost, not the movie) on all
# the cores and on two (taskset -c 0,1). Core counts are printed.
#
# Usage: bench/cli/job-bench.sh [BUILD_DIR]   (default build; ROUNDS=N)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
rounds="${ROUNDS:-3}"
cli="$(realpath "$build/src/cli/fyrnel-cli")"
data=../shared/data/faces/london
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FYRNEL_HOME="$work/home" FYRNEL_RESOURCES="$build/resources"

mapfile -t london < <(ls "$data"/*.jpg)
photoDir() {  # photoDir N: N photos, the London ones again and again under new names
  local dir="$work/photos-$1"
  if [[ ! -d "$dir" ]]; then
    mkdir -p "$dir"
    for ((i = 0; i < $1; i++)); do
      ln -s "$(realpath "${london[i % ${#london[@]}]}")" "$dir/$(printf '%04d' "$i").jpg"
    done
  fi
  echo "$dir"
}
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
timed() {  # timed VAR COMMAND...: wall seconds into VAR
  local var=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" > /dev/null 2>> "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  printf -v "$var" '%s' "$(seconds "$start" "$end")"
}
stats() {  # stats VALUES...: "min median"
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f\n", v[1], v[int((NR + 1) / 2)] }'
}

echo "cores: $(nproc) usable ($(nproc --all) on the machine); load average $(cut -d' ' -f1-3 /proc/loadavg)"
ten=$(photoDir 10)
job=(make --quiet --mode headshot --size 1280x1280 --keep 1 --transform 2 --music "A06_Morning Snowflake")

# The frames of the job's movie as raw video, once: what x264 alone encodes.
"$cli" "${job[@]}" --timings -o "$work/frames.mp4" "$ten"/*.jpg 2> "$work/first.txt"
read -r frames size < <(awk '/^timing frames/ {print $3, $4}' "$work/first.txt")
ffmpeg -v error -y -i "$work/frames.mp4" -an -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"

threads=$(( $(nproc) < 6 ? $(nproc) : 6 ))
declare -a gif=() nogif=() detect=() x264=() x264auto=()
for ((r = 1; r <= rounds; r++)); do
  timed t "$cli" "${job[@]}" --gif "$work/job.gif" -o "$work/job.mp4" "$ten"/*.jpg; gif+=("$t")
  timed t "$cli" "${job[@]}" -o "$work/job-nogif.mp4" "$ten"/*.jpg; nogif+=("$t")
  timed t "$cli" detect --quiet "$ten"/*.jpg; detect+=("$t")
  timed t ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s "$size" -r 30 -i "$work/frames.yuv" \
    -c:v libx264 -threads "$threads" -preset veryfast -crf 18 -profile:v high -g 60 -pix_fmt yuv420p \
    "$work/ref.mp4"; x264+=("$t")
  timed t ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s "$size" -r 30 -i "$work/frames.yuv" \
    -c:v libx264 -preset veryfast -crf 18 -profile:v high -g 60 -pix_fmt yuv420p "$work/ref.mp4"; x264auto+=("$t")
done
parts=()
for ((r = 0; r < rounds; r++)); do parts+=("$(awk -v a="${detect[r]}" -v b="${x264[r]}" 'BEGIN { print a + b }')"); done
read -r gmin gmed < <(stats "${gif[@]}")
read -r nmin nmed < <(stats "${nogif[@]}")
read -r dmin dmed < <(stats "${detect[@]}")
read -r xmin xmed < <(stats "${x264[@]}")
read -r pmin pmed < <(stats "${parts[@]}")
read -r fmin fmed < <(stats "${x264auto[@]}")
echo "10 photos, $frames frames at $size, $rounds rounds (min / median s)"
printf '  make with music and --gif      %7.2f / %7.2f   ratio %.2f\n' "$gmin" "$gmed" "$(awk -v a="$gmed" -v b="$pmed" 'BEGIN { print a / b }')"
printf '  make with music, no GIF        %7.2f / %7.2f   ratio %.2f\n' "$nmin" "$nmed" "$(awk -v a="$nmed" -v b="$pmed" 'BEGIN { print a / b }')"
printf '  parts: detection + x264 alone  %7.2f / %7.2f   (detect %.2f / %.2f, x264 on %d threads %.2f / %.2f)\n' \
  "$pmin" "$pmed" "$dmin" "$dmed" "$threads" "$xmin" "$xmed"
printf '  x264 alone, its own threads    %7.2f / %7.2f\n' "$fmin" "$fmed"

# Detection of 300 photos: inside make (on its workers) beside detect, one photo after another.
many=$(photoDir 300)
declare -a inMake=() oneCore=() alone=()
manyJob=(make --quiet --timings --mode headshot --size 480 --keep 0.034 --transform 0.067 -o "$work/many.mp4")
for ((r = 1; r <= rounds; r++)); do
  "$cli" "${manyJob[@]}" "$many"/*.jpg 2> "$work/many.txt"
  inMake+=("$(awk '/^timing detection/ {print $3}' "$work/many.txt")")
  taskset -c 0 "$cli" "${manyJob[@]}" "$many"/*.jpg 2> "$work/many.txt"
  oneCore+=("$(awk '/^timing detection/ {print $3}' "$work/many.txt")")
  timed t "$cli" detect --quiet "$many"/*.jpg; alone+=("$t")
done
read -r mmin mmed < <(stats "${inMake[@]}")
read -r omin omed < <(stats "${oneCore[@]}")
read -r amin amed < <(stats "${alone[@]}")
echo "300 photos, detection (min / median s)"
printf '  inside make, on its workers    %7.2f / %7.2f   ratio %.2f\n' "$mmin" "$mmed" "$(awk -v a="$mmed" -v b="$omed" 'BEGIN { print a / b }')"
printf '  inside make, one core          %7.2f / %7.2f\n' "$omin" "$omed"
printf '  detect, one after another      %7.2f / %7.2f\n' "$amin" "$amed"

declare -a one=()
for ((r = 1; r <= rounds + 2; r++)); do timed t "$cli" detect --quiet "${london[0]}"; one+=("$t"); done
read -r omin omed < <(stats "${one[@]}")
printf 'detect of one photo, whole process: %.3f / %.3f s\n' "$omin" "$omed"
if [[ -x "$build/bench/detect/fyrnel_bench_model_load" ]]; then "$build/bench/detect/fyrnel_bench_model_load"; fi

echo "make peak RSS (MB), music, --gif, short times"
for cpus in "" "0,1"; do
  for n in 10 100 300; do
    dir=$(photoDir "$n")
    run=("$cli" make --quiet --mode headshot --size 1280x1280 --keep 0.1 --transform 0.2 --music "A06_Morning Snowflake"
         --gif "$work/rss.gif" -o "$work/rss.mp4" "$dir"/*.jpg)
    [[ -z "$cpus" ]] || run=(taskset -c "$cpus" "${run[@]}")
    /usr/bin/time -f '%M' -o "$work/rss" "${run[@]}" > /dev/null 2>> "$work/stderr"
    printf '  %3d photos on %-12s %6.0f\n' "$n" "${cpus:-all cores}" "$(awk '{print $1 / 1024}' "$work/rss")"
  done
done
