#!/usr/bin/env bash
# Times a whole talv-edition run (no -xdelta) on a stand-in disc with videos of realistic size
# against the same work done by hand: `cp` of the original to the hackable track, then
# talv-patch, then talv-mix. The two contenders run interleaved, each pair in alternating
# order, from a warm page cache; the figure is the median of the pairs' ratios.
#
#   bench/edition_full_run.sh [build-dir] [pairs]     (default: build/default, 5 pairs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
pairs=${2:-5}
standin=$build/tools/talv-standin
patch=$build/patch/talv-patch
mix=$build/mix/talv-mix
edition=$build/edition/talv-edition
for tool in "$standin" "$patch" "$mix" "$edition"; do
  [[ -x $tool ]] || { echo "missing $tool (build first: cmake --build --preset default)"; exit 2; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/talv-edition-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT

echo "Building a full-size stand-in disc in $root ..."
TALV_STANDIN_FULL_VIDEOS=1 "$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
cat "$original" >/dev/null  # warm the cache for both contenders

seconds() { # command... -> elapsed seconds; a failing command ends the benchmark
  local start end
  sync  # the last run's dirty pages are written back outside the timing
  start=$(date +%s.%N)
  local status=0
  "$@" >"$root/last.log" || status=$?
  if ((status != 0)); then
    echo "failed: $* (exit $status); output in $root/last.log:" >&2
    tail -5 "$root/last.log" >&2
    return 1
  fi
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
by_hand() {
  rm -f "$hackable"
  cp "$original" "$hackable" && "$patch" && "$mix"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

hand_times=() edition_times=() ratios=()
cd "$root/work"
for ((i = 0; i < pairs; ++i)); do
  if ((i % 2 == 0)); then
    h=$(seconds by_hand)
    e=$(seconds "$edition")
  else
    e=$(seconds "$edition")
    h=$(seconds by_hand)
  fi
  grep -q "^English edition built: " "$root/work/edition.log" || { echo "no final line from talv-edition" >&2; exit 1; }
  hand_times+=("$h") edition_times+=("$e") ratios+=("$(echo "$e / $h" | bc -l)")
done
printf 'cp + talv-patch + talv-mix: median %.3f s   (all: %s)\n' \
  "$(printf '%s\n' "${hand_times[@]}" | median)" "${hand_times[*]}"
printf 'talv-edition:               median %.3f s   (all: %s)\n' \
  "$(printf '%s\n' "${edition_times[@]}" | median)" "${edition_times[*]}"
printf 'ratio edition / by hand:    median %.3f   (pairs: %s)\n' \
  "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%.3f ' "${ratios[@]}")"
