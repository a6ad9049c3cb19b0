#!/usr/bin/env bash
# Copies the photographs the product and the tests use from the full photo set
# (default ../shared/data beside the checkout) into the repository, at the
# size they are used: the London portraits reduced from 1350 to 1080 pixels
# (the short side of a 1080p movie) with their point templates scaled to
# match, the casual photos re-encoded at their own size, the pictures without
# faces as they are. JPEG quality 90, metadata kept only where the pictures
# carry EXIF of their own.
#   resources/photos/gallery/         the sample gallery (and Sample 1) is made from these
#   resources/photos/sample-project/  the sample project ("Sample 2") is made from these
#   tests/data/photos/london/         the other London portraits and every template
#   tests/data/photos/wild/           casual photos of one person
#   tests/data/photos/nofaces/        pictures without a face
# Usage: tools/photos/import-photos.sh [SOURCE]
set -euo pipefail
cd "$(dirname "$0")/../.."
src="${1:-../shared/data}"
scale_num=1080 scale_den=1350

gallery="001 003 005 007 010 012 014 017 020 022 025 027"
project="002 008 013 019 026"

mkdir -p resources/photos/gallery resources/photos/sample-project tests/data/photos/{london,wild,nofaces}
for jpg in "$src"/faces/london/*.jpg; do
  id=$(basename "$jpg" _03.jpg)
  dest=tests/data/photos/london
  [[ " $gallery " == *" $id "* ]] && dest=resources/photos/gallery
  [[ " $project " == *" $id "* ]] && dest=resources/photos/sample-project
  convert "$jpg" -resize "${scale_num}x${scale_num}" -strip -quality 90 "$dest/$(basename "$jpg")"
  # The template: the point count, then "x<TAB>y" per point; the rest as it is.
  awk -v n="$scale_num" -v d="$scale_den" -F'\t' '
    NR == 1 { count = $1; print; next }
    NR <= count + 1 { printf "%.2f\t%.2f\n", $1 * n / d, $2 * n / d; next }
    { print }' "${jpg%.jpg}.tem" > "tests/data/photos/london/$(basename "${jpg%.jpg}").tem"
done
for jpg in "$src"/faces/wild/*.jpg; do
  convert "$jpg" -strip -quality 90 "tests/data/photos/wild/$(basename "$jpg")"
done
cp "$src"/nofaces/*.jpg tests/data/photos/nofaces/
# The credits of the pictures copied, and only of those.
{ head -1 "$src/nofaces/pixabay_info.csv"
  for jpg in "$src"/nofaces/*.jpg; do grep "^$(basename "$jpg" .jpg)," "$src/nofaces/pixabay_info.csv"; done
} > tests/data/photos/nofaces/pixabay_info.csv
