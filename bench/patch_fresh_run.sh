#!/usr/bin/env bash
# Times talv-patch on a fresh copy of the hackable track against a plain copy (copy_windows,
# one read and one write per range, as cp does) of the windows it maps for writing, from a
# warm page cache, in interleaved pairs (bench_lib.sh says how the figures are made and
# checked). The windows are those one traced run maps (strace).
#
#   bench/patch_fresh_run.sh [build-dir] [bench-build-dir] [pairs]
#                            (default: build/default, build/bench, 11 pairs)
#
# Figure (A / B):
#   patch/copy-windows   talv-patch on a fresh copy  /  copy_windows of the windows it maps
# TALV_BENCH_CPUS=0,1 gives a 2-core figure. The report ends with the peak anonymous memory
# (RssAnon, sampled) of one run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_begin patch "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
bench_build=$(cd "${2:-$here/build/bench}" && pwd)
pairs=${3:-11}
standin=$build/tools/talv-standin
patcher=$build/patch/talv-patch
copier=$bench_build/bench/copy_windows
need_tools "$standin" "$patcher" "$copier"
command -v strace >/dev/null || { echo "needs strace, to find the windows talv-patch writes" >&2; exit 2; }

echo "Building a stand-in disc in $root ..."
"$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
cp --sparse=always "$hackable" "$root/hackable.fresh"
cat "$original" "$root/hackable.fresh" >/dev/null

# Every read-write view of one run: its length and offset, as "offset length".
run_quiet strace -e trace=mmap -o "$root/trace" "$patcher"
sed -nE 's/^mmap\(NULL, ([0-9]+), PROT_READ\|PROT_WRITE, MAP_SHARED, [0-9]+, (0x[0-9a-f]+|0)\).*/\2 \1/p' \
  "$root/trace" >"$root/windows"
windows=$(wc -l <"$root/windows")
bytes=$(awk '{ sum += $2 } END { print sum }' "$root/windows")
((windows > 0)) || { echo "no read-write views in the trace" >&2; exit 1; }

fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable" && sync "$hackable"; }
copy_windows() { "$copier" "$original" "$hackable" <"$root/windows"; }

one_pair() { pair patch/copy-windows "$1" fresh_track fresh_track "$patcher" -- copy_windows; }

machine_load before
batches "$pairs" one_pair
machine_load after
fresh_track
run_quiet "$patcher"
grep -q "Talvoren ISO Patching completed." "$root/last.log" || { echo "talv-patch did not complete" >&2; exit 1; }
printf 'windows written: %d, %d bytes\n' "$windows" "$bytes"
report

fresh_track
peak_anon_rss "talv-patch (a fresh copy)" "$patcher"
