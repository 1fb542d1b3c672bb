#!/usr/bin/env bash
# Times a full default talv-mix run on a stand-in disc with videos of realistic size (about
# 224 MB, frame sizes near the video table's size / frames) against a plain copy of the same
# bytes, both from a warm page cache.
#
#   bench/remix_full_run.sh [build-dir] [runs]     (default: build/default, 3 runs; best of each)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
runs=${2:-3}
standin=$build/tools/talv-standin
mix=$build/mix/talv-mix
for tool in "$standin" "$mix"; do
  [[ -x $tool ]] || { echo "missing $tool (build first: cmake --build --preset default)"; exit 2; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/talv-remix-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT

echo "Building a full-size stand-in disc in $root ..."
TALV_STANDIN_FULL_VIDEOS=1 "$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
cp --sparse=always "$hackable" "$root/hackable.fresh"

# The old video area: every byte a remix reads from the original and writes back.
skip=$((0x129000))
count=$((0xD6A1800 - 0x129000))
cat "$original" >/dev/null  # warm the cache for both contenders

seconds() { # command... -> elapsed seconds; a failing command ends the benchmark
  local start end
  start=$(date +%s.%N)
  if ! "$@" >"$root/last.log"; then
    echo "failed: $* (exit $?); output in $root/last.log:" >&2
    tail -5 "$root/last.log" >&2
    return 1
  fi
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
best() { sort -g | head -1; }

copy_times=() mix_times=() test_times=()
for ((i = 0; i < runs; ++i)); do
  rm -f "$root/copy.bin"
  t=$(seconds dd if="$original" of="$root/copy.bin" bs=1M status=none \
        iflag=skip_bytes,count_bytes skip=$skip count=$count)
  copy_times+=("$t")
  cp --sparse=always "$root/hackable.fresh" "$hackable"
  t=$(cd "$root/work" && seconds "$mix" -test)  # the same run without the writes
  test_times+=("$t")
  cp --sparse=always "$root/hackable.fresh" "$hackable"
  t=$(cd "$root/work" && seconds "$mix")
  mix_times+=("$t")
done
grep -q "Subtitled video data takes up" "$root/last.log" || { echo "no summary from talv-mix" >&2; exit 1; }
copy=$(printf '%s\n' "${copy_times[@]}" | best)
remix=$(printf '%s\n' "${mix_times[@]}" | best)
dry=$(printf '%s\n' "${test_times[@]}" | best)
printf 'video bytes copied:     %d\n' "$count"
printf 'plain copy (dd):        %.3f s   (all: %s)\n' "$copy" "${copy_times[*]}"
printf 'talv-mix default run:   %.3f s   (all: %s)\n' "$remix" "${mix_times[*]}"
printf 'talv-mix -test run:     %.3f s   (all: %s)\n' "$dry" "${test_times[*]}"
printf 'ratio run / copy:       %.2f   (target: at most 1.5)\n' "$(echo "$remix / $copy" | bc -l)"
