#!/usr/bin/env bash
# Times talv-patch on a fresh copy of the hackable track against a plain copy (copy_windows,
# one read and one write per range, as cp does) of the windows it maps for writing, from a
# warm page cache. The windows are those one traced run maps (strace); the pairs are
# interleaved, the order inside a pair alternates, and the report gives the median of the
# paired ratios.
#
#   bench/patch_fresh_run.sh [build-dir] [bench-build-dir] [pairs]
#                            (default: build/default, build/bench, 15 pairs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
bench_build=$(cd "${2:-$here/build/bench}" && pwd)
pairs=${3:-15}
standin=$build/tools/talv-standin
patcher=$build/patch/talv-patch
copier=$bench_build/bench/copy_windows
for tool in "$standin" "$patcher" "$copier"; do
  [[ -x $tool ]] || { echo "missing $tool (build the default and bench presets first)"; exit 2; }
done
command -v strace >/dev/null || { echo "needs strace, to find the windows talv-patch writes"; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/talv-patch-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT
echo "Building a stand-in disc in $root ..."
"$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
cp --sparse=always "$hackable" "$root/hackable.fresh"
cat "$original" "$root/hackable.fresh" >/dev/null

# Every read-write view of one run: its length and offset, as "offset length".
(cd "$root/work" && strace -e trace=mmap -o "$root/trace" "$patcher" >/dev/null)
sed -nE 's/^mmap\(NULL, ([0-9]+), PROT_READ\|PROT_WRITE, MAP_SHARED, [0-9]+, (0x[0-9a-f]+|0)\).*/\2 \1/p' \
  "$root/trace" >"$root/windows"
windows=$(wc -l <"$root/windows")
bytes=$(awk '{ sum += $2 } END { print sum }' "$root/windows")
((windows > 0)) || { echo "no read-write views in the trace" >&2; exit 1; }

fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable" && sync "$hackable"; }
copy_windows() { "$copier" "$original" "$hackable" <"$root/windows"; }
seconds() {
  local start end
  start=$(date +%s%N)
  (cd "$root/work" && "$@") >"$root/last.log" || { echo "failed: $*" >&2; tail -5 "$root/last.log" >&2; exit 1; }
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc -l
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
patch_times='' copy_times='' ratios=''
for ((i = 0; i < pairs; ++i)); do
  if ((i % 2 == 0)); then
    fresh_track; tp=$(seconds "$patcher")
    fresh_track; tc=$(seconds copy_windows)
  else
    fresh_track; tc=$(seconds copy_windows)
    fresh_track; tp=$(seconds "$patcher")
  fi
  patch_times+="$tp " copy_times+="$tc " ratios+="$(echo "scale=6; $tp / $tc" | bc -l) "
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
fresh_track
(cd "$root/work" && "$patcher") | grep -q "Talvoren ISO Patching completed." ||
  { echo "talv-patch did not complete" >&2; exit 1; }

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf 'windows written: %d, %d bytes; %d interleaved pairs\n' "$windows" "$bytes" "$pairs"
printf 'talv-patch on a fresh copy: %.4f s (median)\n' "$(median <<<"$patch_times")"
printf 'copy of its windows:        %.4f s (median)\n' "$(median <<<"$copy_times")"
printf 'median of paired ratios:    %.2f\n' "$(median <<<"$ratios")"
