#!/usr/bin/env bash
# The main job on ten London photos into a 1080 x 1920 movie with music:
# the time of detection, of rendering + encoding and of audio + muxing, and
# rendering + encoding against the ffmpeg tool encoding the same frames alone
# (same encoder settings), measured in the same run.
#
# Usage: bench/cli/make-bench.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cli="$build/src/cli/fyrnel-cli"
. bench/cli/photo-set.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FYRNEL_HOME="$work/home" FYRNEL_RESOURCES="$build/resources"

photos=$(ls "$data"/*.jpg | head -10)
# shellcheck disable=SC2086
"$cli" make --quiet --timings --mode portrait --keep 0.5 --transform 1.5 \
  --music "A06_Morning Snowflake" -o "$work/bench.mp4" $photos 2> "$work/timings.txt"
grep '^timing' "$work/timings.txt"

read -r frames size < <(awk '/^timing frames/ {print $3, $4}' "$work/timings.txt")
ours=$(awk '/^timing render\+encode/ {print $3}' "$work/timings.txt")

# The same frames as raw video, then the ffmpeg tool encoding them alone.
ffmpeg -v error -y -i "$work/bench.mp4" -an -f rawvideo -pix_fmt yuv420p "$work/frames.yuv"
start=$(date +%s.%N)
ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s "$size" -r 30 -i "$work/frames.yuv" \
  -c:v libx264 -preset veryfast -crf 18 -profile:v high -g 60 -pix_fmt yuv420p "$work/ref.mp4"
end=$(date +%s.%N)

awk -v f="$frames" -v size="$size" -v ours="$ours" -v s="$start" -v e="$end" 'BEGIN {
  ref = e - s
  printf "frames %d at %s\n", f, size
  printf "render+encode %.2f s (%.1f fps); ffmpeg encode alone %.2f s (%.1f fps); ratio %.2f\n",
         ours, f / ours, ref, f / ref, ours / ref
}'
