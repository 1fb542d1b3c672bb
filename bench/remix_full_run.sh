#!/usr/bin/env bash
# Times full default talv-mix runs on a stand-in disc with videos of realistic size (about
# 224 MB, TALV_STANDIN_FULL_VIDEOS=1) against plain copies of the same video bytes, from a warm
# page cache, in interleaved pairs (bench_lib.sh says how the figures are made and checked).
#
#   bench/remix_full_run.sh [build-dir] [pairs]     (default: build/default, 21 pairs)
#
# Figures (A / B):
#   mix-first/dd               talv-mix on a fresh copy of the track  /  dd of the old video area
#                                                                        into a new file
#   mix-rerun+sync/first+sync  talv-mix on a track it remixed before, then sync of the track  /
#                              talv-mix on a fresh copy, then sync
#   mix-test/pread             talv-mix -test on a fresh copy  /  a read of the old video area
# Every figure is measured on each core set of TALV_BENCH_CORE_SETS ("all 0,1": taskset lists,
# "all" every core, unpinned), TALV_BENCH_ROUNDS (2) times, each measurement a batch of its own
# on a stand-in of its own, and the script ends with a table of them all. TALV_BENCH_CPUS=LIST
# instead runs one measurement on those cores alone.
# With TALV_MIX_BEFORE=/path/to/another/talv-mix each pair also times this build against that
# one (first run, and rerun + sync), so a change is measured before and after in one batch;
# TALV_BENCH_ONLY=before runs only those pairs.
# Each measurement ends with the peak anonymous memory (RssAnon, sampled) of one first run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# The four measurements, each this script run again on its cores, then their figures side by
# side: "FIGURE  all: R1 (range), R2 (range)  2 cores: R1 (range), R2 (range)".
if [[ -z ${TALV_BENCH_CPUS:-} && -z ${TALV_REMIX_BENCH_ONE:-} ]]; then
  rounds=${TALV_BENCH_ROUNDS:-2}
  [[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "TALV_BENCH_ROUNDS is not a count: $rounds" >&2; exit 2; }
  kept=$(mktemp -d "${TMPDIR:-/tmp}/talv-remix-figures.XXXXXX")
  trap 'rm -rf "$kept"' EXIT
  labels=()
  for set in ${TALV_BENCH_CORE_SETS:-all 0,1}; do
    if [[ $set == all ]]; then label=all cpus=; else label="cores $set" cpus=$set; fi
    labels+=("$label")
    for ((measurement = 1; measurement <= rounds; ++measurement)); do
      echo "=== $label, measurement $measurement"
      TALV_REMIX_BENCH_ONE=1 TALV_BENCH_CPUS=$cpus bash "$0" "$@" | tee "$kept/$label.$measurement"
    done
  done
  echo "=== figures (median of paired ratios, range of the pairs), $rounds measurements each"
  for label in "${labels[@]}"; do
    for ((measurement = 1; measurement <= rounds; ++measurement)); do
      sed -n 's/^\([^ ]*\) ratio \([0-9.]*\) (range \([^,]*\),.*/\1 \2 \3/p' \
        "$kept/$label.$measurement" | sed "s/^/$label|/"
      sed -n 's/^peak anonymous RSS of .*: \([0-9]*\) KiB.*/peak-anon-KiB \1 -/p' \
        "$kept/$label.$measurement" | sed "s/^/$label|/"
    done
  done | awk -F'|' '
    { split($2, f, " "); key = f[1]; if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if (!($1 in known)) { known[$1] = 1; sets[++m] = $1 }
      cell[key, $1] = cell[key, $1] (cell[key, $1] == "" ? "" : ", ") f[2] \
        (f[3] == "-" ? "" : " (" f[3] ")") }
    END { for (i = 1; i <= n; ++i) {
            line = sprintf("%-27s", order[i])
            for (j = 1; j <= m; ++j) line = line sprintf(" %s: %-34s", sets[j], cell[order[i], sets[j]])
            print line } }'
  exit 0
fi

source "$here/bench/bench_lib.sh"
bench_begin remix "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
pairs=${2:-21}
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
