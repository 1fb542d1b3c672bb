#!/usr/bin/env bash
# Times a full default talv-mix run on a stand-in disc with videos of realistic size (about
# 224 MB, frame sizes near the video table's size / frames) against a plain copy of the same
# bytes, both from a warm page cache.
#
#   bench/remix_full_run.sh [build-dir] [runs]     (default: build/default, 3 runs; best of each)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/default}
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

seconds() { # command... -> elapsed seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
best() { sort -g | head -1; }

copy_times=() mix_times=()
for ((i = 0; i < runs; ++i)); do
  rm -f "$root/copy.bin"
  copy_times+=("$(seconds dd if="$original" of="$root/copy.bin" bs=1M status=none \
                  iflag=skip_bytes,count_bytes skip=$skip count=$count)")
  cp --sparse=always "$root/hackable.fresh" "$hackable"
  mix_times+=("$(cd "$root/work" && seconds "$mix")")
done
copy=$(printf '%s\n' "${copy_times[@]}" | best)
remix=$(printf '%s\n' "${mix_times[@]}" | best)
printf 'video bytes copied:     %d\n' "$count"
printf 'plain copy (dd):        %.3f s   (all: %s)\n' "$copy" "${copy_times[*]}"
printf 'talv-mix default run:   %.3f s   (all: %s)\n' "$remix" "${mix_times[*]}"
printf 'ratio run / copy:       %.2f   (target: at most 1.5)\n' "$(echo "$remix / $copy" | bc -l)"
