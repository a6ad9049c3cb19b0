# Sourced by the benchmark scripts (after cd to the checkout, with $build set):
# sets data to the London portraits of the full photo set beside the checkout
# when it is there, else to the repository's copies gathered in the build.
data=../shared/data/faces/london
if [ ! -d "$data" ]; then
  data="$build/test-photos/faces/london"
  echo "note: no ../shared/data beside the checkout: the benchmark uses the repository's photos in $data" >&2
fi
