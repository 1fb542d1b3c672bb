#!/usr/bin/env bash
# Times full default talv-mix runs on a stand-in disc with videos of realistic size (about
# 224 MB, TALV_STANDIN_FULL_VIDEOS=1) against plain copies of the same video bytes, from a warm
# page cache, in interleaved pairs (bench_lib.sh says how the figures are made and checked).
#
#   bench/remix_full_run.sh [build-dir] [pairs]     (default: build/default, 11 pairs)
#
# Figures (A / B):
#   mix-first/dd               talv-mix on a fresh copy of the track  /  dd of the old video area
#                                                                        into a new file
#   mix-rerun+sync/first+sync  talv-mix on a track it remixed before, then sync of the track  /
#                              talv-mix on a fresh copy, then sync
#   mix-test/pread             talv-mix -test on a fresh copy  /  a read of the old video area
# With TALV_MIX_BEFORE=/path/to/another/talv-mix each pair also times this build against that
# one (first run, and rerun + sync), so a change is measured before and after in one batch;
# TALV_BENCH_ONLY=before runs only those pairs. TALV_BENCH_CPUS=0,1 gives a 2-core figure.
# The report ends with the peak anonymous memory (RssAnon, sampled) of one first run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_begin remix "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
pairs=${2:-11}
standin=$build/tools/talv-standin
mix=$build/mix/talv-mix
before=${TALV_MIX_BEFORE:-}
only=${TALV_BENCH_ONLY:-}  # "before": only the pairs against TALV_MIX_BEFORE
need_tools "$standin" "$mix" ${before:+"$before"}

echo "Building a full-size stand-in disc in $root ..."
TALV_STANDIN_FULL_VIDEOS=1 "$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
copy=$root/copy.bin
cp --sparse=always "$hackable" "$root/hackable.fresh"

# The old video area: every byte a remix reads from the original and writes back.
skip=$((0x129000))
count=$((0xD6A1800 - 0x129000))
cat "$original" "$root/hackable.fresh" >/dev/null  # warm the cache for every contender

# Writeback left by a preparation or an earlier run must not land inside the next timing.
settle() {
  sync "$hackable"
  if [[ -e $copy ]]; then sync "$copy"; fi
}
fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable"; settle; }
fresh_start() { cp --sparse=always "$root/hackable.fresh" "$hackable"; rm -f "$copy"; settle; }
# The track a re-run finds: remixed once already, by a run outside the timing.
remixed_track() { fresh_track; run_quiet "$mix"; settle; }

dd_new() {
  dd if="$original" of="$copy" bs=1M status=none conv=notrunc \
    iflag=skip_bytes,count_bytes skip=$skip count=$count
}
dd_read() {
  dd if="$original" of=/dev/null bs=1M status=none iflag=skip_bytes,count_bytes skip=$skip count=$count
}
mix_sync() { "$@" && sync "$hackable"; }

one_pair() {
  local i=$1
  if [[ $only != before ]]; then
    pair mix-first/dd "$i" fresh_start fresh_start "$mix" -- dd_new
    pair mix-rerun+sync/first+sync "$i" remixed_track fresh_track mix_sync "$mix" -- mix_sync "$mix"
    pair mix-test/pread "$i" fresh_track : "$mix" -test -- dd_read
  fi
  if [[ -n $before ]]; then
    pair mix-first/before "$i" fresh_track fresh_track "$mix" -- "$before"
    pair mix-rerun+sync/before "$i" remixed_track remixed_track mix_sync "$mix" -- mix_sync "$before"
  fi
}

machine_load before
batches "$pairs" one_pair
machine_load after

fresh_track
run_quiet "$mix"
grep -q "Subtitled video data takes up" "$root/last.log" || { echo "no summary from talv-mix" >&2; exit 1; }
printf 'old video area read by dd: %d bytes; video bytes talv-mix wrote: %s\n' "$count" \
  "$(video_bytes_written "$root/last.log")"
report

fresh_track
peak_anon_rss "talv-mix (a first run)" "$mix"
