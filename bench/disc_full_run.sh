#!/usr/bin/env bash
# Times the two steps of a -disc run alone on the stand-in's dump (one BIN a track, MODE1), from
# a warm page cache, in interleaved pairs (bench_lib.sh says how the figures are made and
# checked).
#
#   bench/disc_full_run.sh [build-dir] [bench-build-dir] [pairs]
#       (default: build/default, build/bench, 11 pairs; the bench build holds disc_step)
#
# Figures (A / B):
#   dump/read+copy   step 0 (the dump held, every sector of its data track checked, the
#                    original written)  /  a read of the data track's BIN and a write of the
#                    original's bytes, whole, into a new file
#   disc/cp          step 6 (the English disc written and proved)  /  cp of the dump's files
# TALV_BENCH_CPUS=0,1 gives a 2-core figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_begin disc "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
bench_build=$(cd "${2:-$here/build/bench}" && pwd)
pairs=${3:-11}
standin=$build/tools/talv-standin
edition=$build/edition/talv-edition
step=$bench_build/bench/disc_step
need_tools "$standin" "$edition" "$step"

echo "Building the stand-in and its dump in $root ..."
"$standin" --disc "$root" >/dev/null
cue="$root/dump/Talvoren (Stand-in).cue"
data_bin="$root/dump/Talvoren (Stand-in) (Track 2).bin"
original=$root/english-cd/talvoren02.iso.original
kept=$root/original.kept
copy=$root/copy.bin
cp --sparse=always "$original" "$kept"
(cd "$work" && "$edition" >/dev/null)  # the edition the disc step reads
cat "$root"/dump/* "$kept" "$root/english-cd/talvoren02.iso" >/dev/null  # warm the cache

settle() { sync "$root/english-cd" "$root" 2>/dev/null || sync; }
no_original() { rm -f "$original" "$original.draft" "$copy"; settle; }
no_disc() { rm -rf "$root/english-cd/english-disc" "$root/copy-dump"; settle; }
# The original written whole, as step 0 writes it (cp would keep the stand-in's holes).
read_and_copy() { cat "$data_bin" >/dev/null && dd if="$kept" of="$copy" bs=1M status=none; }
copy_dump() { cp -r "$root/dump" "$root/copy-dump"; }

one_pair() {
  local i=$1
  pair dump/read+copy "$i" no_original no_original "$step" dump "$cue" -- read_and_copy
  pair disc/cp "$i" no_disc no_disc "$step" disc "$cue" -- copy_dump
}

machine_load before
batches "$pairs" one_pair
machine_load after
report
