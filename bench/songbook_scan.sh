#!/usr/bin/env bash
# Songbook scan benchmark: a generated tree of song files (tools/song_tree) is scanned into an
# empty songbook (first run) and scanned again (nothing new), each against the floor of simply
# reading every file of the tree with cat. The page cache is warm for all of them.
#
#   bench/songbook_scan.sh [BUILD_DIR] [SONGS] [RUNS]
#
# Needs the targets frettle-cli and gen-song-tree built in BUILD_DIR; strace for the open count.
set -euo pipefail
build=$(realpath "${1:-build}")
songs=${2:-10000}
runs=${3:-5}
cli="$build/cli/frettle-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/gen-song-tree" "$work/tree" --songs "$songs"
tree="$work/tree"
files=$(find "$tree" -type f | wc -l)
echo "$files files in the tree"

timed() {  # prints wall seconds of one run of "$@"
  /usr/bin/time -f "%e" -o "$work/t" "$@" >/dev/null 2>&1
  cat "$work/t"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cat_tree() { find "$tree" -type f -exec cat {} + >/dev/null; }
first_run() { rm -rf "$work/LIST"; "$cli" songbook --dir "$work/LIST" --vih "$tree/VIH" add "$tree/songs"; }
second_run() { "$cli" songbook --dir "$work/LIST" --vih "$tree/VIH" add "$tree/songs"; }

cat_tree; first_run >/dev/null  # warm-up
declare -a floor first second
for ((i = 0; i < runs; i++)); do
  floor+=("$(timed bash -c "$(declare -f cat_tree); tree='$tree'; cat_tree")")
  first+=("$(timed bash -c "$(declare -f first_run); work='$work' cli='$cli' tree='$tree'; first_run")")
  second+=("$(timed bash -c "$(declare -f second_run); work='$work' cli='$cli' tree='$tree'; second_run")")
done
f=$(printf '%s\n' "${floor[@]}" | median)
a=$(printf '%s\n' "${first[@]}" | median)
b=$(printf '%s\n' "${second[@]}" | median)
awk -v n="$songs" -v f="$f" -v a="$a" -v b="$b" 'BEGIN {
  printf "cat of the tree    %6.3f s  %8.0f songs/s\n", f, n / f
  printf "first run          %6.3f s  %8.0f songs/s  (%.2f x the floor)\n", a, n / a, a / f
  printf "second run         %6.3f s  %8.0f songs/s  (%.2f x the floor)\n", b, n / b, b / f
}'

if command -v strace >/dev/null; then
  strace -f -e trace=openat -o "$work/opens" "$cli" songbook --dir "$work/LIST" --vih "$tree/VIH" \
    add "$tree/songs" >/dev/null
  echo "second run: $(grep -ci '\.mid"' "$work/opens") .mid opens," \
       "$(grep -ci '\.vih"' "$work/opens") .vih opens" \
       "(the tree's one file that is not MIDI is never registered, so every run looks at it)"
fi
