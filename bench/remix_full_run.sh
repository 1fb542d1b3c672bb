#!/usr/bin/env bash
# Times full default talv-mix runs on a stand-in disc with videos of realistic size (about
# 224 MB, frame sizes near the video table's size / frames) against dd of the same video bytes,
# from a warm page cache. Runs are paired and interleaved (the order inside a pair alternates),
# and each scenario reports the median of the paired ratios, which a loaded machine shifts far
# less than a best or a mean of separate runs.
#
#   bench/remix_full_run.sh [build-dir] [pairs]     (default: build/default, 15 pairs)
#
# Scenarios (A / B):
#   first       talv-mix on a fresh copy of the hackable track  /  dd into a new file
#   test        talv-mix -test on a fresh copy                   /  dd into a new file
#   rerun       talv-mix on a track it remixed before           /  dd over the file it wrote
#   rerun+sync  the same, each followed by `sync` of the file it wrote, inside the timing
# With TALV_MIX_BEFORE=/path/to/another/talv-mix each pair also times this build against that
# one (first run, and rerun + sync), so a change is measured before and after in one batch;
# TALV_BENCH_ONLY=before runs only those pairs. Preparations (fresh copies, removing dd's file,
# syncing what they left dirty) stay outside the timings.
# The report ends with the peak anonymous memory (RssAnon, sampled) of one first run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
pairs=${2:-15}
standin=$build/tools/talv-standin
mix=$build/mix/talv-mix
before=${TALV_MIX_BEFORE:-}
only=${TALV_BENCH_ONLY:-}  # "before": only the pairs against TALV_MIX_BEFORE
for tool in "$standin" "$mix" ${before:+"$before"}; do
  [[ -x $tool ]] || { echo "missing $tool (build first: cmake --build --preset default)"; exit 2; }
done

root=$(mktemp -d "${TMPDIR:-/tmp}/talv-remix-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT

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

fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable"; }
fresh_start() { fresh_track; rm -f "$copy"; }  # dd then writes a new file, as the track once was
dd_over() {
  dd if="$original" of="$copy" bs=1M status=none conv=notrunc \
    iflag=skip_bytes,count_bytes skip=$skip count=$count
}
dd_over_sync() { dd_over && sync "$copy"; }
mix_sync() { "$@" && sync "$hackable"; }

# Writeback left by a preparation or an earlier run must not land inside the next timing.
settle() {
  sync "$hackable"
  if [[ -e $copy ]]; then sync "$copy"; fi
}

# Elapsed seconds of one command in the work folder; a failing command ends the benchmark.
seconds() {
  local start end
  start=$(date +%s%N)
  local status=0
  (cd "$root/work" && "$@") >"$root/last.log" || status=$?
  if ((status != 0)); then
    echo "failed: $* (exit $status); output in $root/last.log:" >&2
    tail -5 "$root/last.log" >&2
    exit 1
  fi
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc -l
}

declare -A times=() ratios=()
names=()
# pair NAME INDEX PREP A... -- B...: runs PREP then settles before each side, times A and B
# (A first on even pairs, B first on odd ones) and keeps A / B.
pair() {
  local name=$1 index=$2 prep=$3
  shift 3
  local a=() ta tb
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  [[ -n ${ratios[$name]+set} ]] || names+=("$name")
  if ((index % 2 == 0)); then
    $prep; settle; ta=$(seconds "${a[@]}")
    $prep; settle; tb=$(seconds "$@")
  else
    $prep; settle; tb=$(seconds "$@")
    $prep; settle; ta=$(seconds "${a[@]}")
  fi
  times[$name.a]+="$ta " times[$name.b]+="$tb "
  ratios[$name]+="$(echo "scale=6; $ta / $tb" | bc -l) "
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END {
  printf "%.2f-%.2f", lo, hi }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < pairs; ++i)); do
  if [[ $only != before ]]; then
    pair first "$i" fresh_start "$mix" -- dd_over
    pair test "$i" fresh_start "$mix" -test -- dd_over
    fresh_track
    (cd "$root/work" && "$mix" >/dev/null)  # the track the reruns find: remixed once already
    pair rerun "$i" : "$mix" -- dd_over
    pair rerun+sync "$i" : mix_sync "$mix" -- dd_over_sync
  fi
  if [[ -n $before ]]; then
    pair first-vs-before "$i" fresh_track "$mix" -- "$before"
    pair rerun+sync-vs-before "$i" : mix_sync "$mix" -- mix_sync "$before"
  fi
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

(cd "$root/work" && "$mix") | grep -q "Subtitled video data takes up" ||
  { echo "no summary from talv-mix" >&2; exit 1; }

printf 'video bytes copied by dd: %d; %d interleaved pairs per scenario\n' "$count" "$pairs"
printf '%-22s %-10s %-10s %-8s %s\n' scenario "A median" "B median" "A/B" "(A/B range)"
for name in "${names[@]}"; do
  printf '%-22s %-10.3f %-10.3f %-8.3f (%s)\n' "$name" \
    "$(median <<<"${times[$name.a]}")" "$(median <<<"${times[$name.b]}")" \
    "$(median <<<"${ratios[$name]}")" "$(spread <<<"${ratios[$name]}")"
done

# Peak private memory: the largest RssAnon seen while one first run lasts.
fresh_track
settle
peak=0
(cd "$root/work" && exec "$mix" >/dev/null) &
pid=$!
while [[ -r /proc/$pid/status ]]; do
  mapfile -t status 2>/dev/null </proc/$pid/status || break
  [[ ${status[2]:-} == State:*Z* ]] && break  # exited, not yet reaped
  for line in "${status[@]}"; do
    if [[ $line == RssAnon:* ]]; then
      kb=${line//[!0-9]/}
      ((kb > peak)) && peak=$kb
    fi
  done
done
wait "$pid"
printf 'peak anonymous RSS of a first run: %d KiB (limit 65536 KiB)\n' "$peak"
