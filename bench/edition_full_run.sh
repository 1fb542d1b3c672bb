#!/usr/bin/env bash
# Times whole talv-edition runs (no -xdelta) on a stand-in disc with videos of realistic size
# (TALV_STANDIN_FULL_VIDEOS=1) against the least their I/O can cost and against the same work
# done by hand, from a warm page cache, in interleaved pairs (bench_lib.sh says how the figures
# are made and checked), on all the cores and on two, each twice.
#
#   bench/edition_full_run.sh [build-dir] [pairs]     (default: build/default, 21 pairs)
#
# Figures (A / B), each of wall time and of CPU time (user + sys):
#   edition/minimum         talv-edition  /  cp of the original into a new file, one read of the
#                           original, a write of as many bytes as the rebuilt videos over the
#                           old video area of the copy (dd from /dev/zero, conv=notrunc), and
#                           one read of the result (as step 5 reads the edition back)
#   edition-check/mix-test  talv-edition -check  /  talv-mix -test
#   edition/by-hand         talv-edition  /  cp of the original, then talv-patch and talv-mix
# TALV_BENCH_CORE_SETS="all 0,1" names the core sets measured (taskset lists; "all" is every
# core the script may use), each in TALV_BENCH_ROUNDS (2) batches, the sets taken in turn.
# TALV_BENCH_CPUS=LIST still pins the whole script ("all" is then LIST). The report ends with
# the peak anonymous memory (RssAnon, sampled) of one talv-edition run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_begin edition "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
pairs=${2:-21}
core_sets=${TALV_BENCH_CORE_SETS:-all 0,1}
rounds=${TALV_BENCH_ROUNDS:-2}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "TALV_BENCH_ROUNDS is not a count: $rounds" >&2; exit 2; }
standin=$build/tools/talv-standin
patch=$build/patch/talv-patch
mix=$build/mix/talv-mix
edition=$build/edition/talv-edition
need_tools "$standin" "$patch" "$mix" "$edition"

echo "Building a full-size stand-in disc in $root ..."
TALV_STANDIN_FULL_VIDEOS=1 "$standin" "$root" >/dev/null
original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
copy=$root/copy.bin
cp --sparse=always "$hackable" "$root/hackable.fresh"
cat "$original" "$root/hackable.fresh" >/dev/null  # warm the cache for every contender

# Writeback left by a preparation or an earlier run must not land inside the next timing.
settle() {
  if [[ -e $hackable ]]; then sync "$hackable"; fi
  if [[ -e $copy ]]; then sync "$copy"; fi
}
no_track() { settle; rm -f "$hackable" "$copy"; }  # both contenders make their file anew
fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable"; settle; }

# How many bytes the rebuilt videos take: the minimum writes as many.
no_track
run_quiet "$edition"
grep -q "^English edition built: " "$root/last.log" || { echo "no final line from talv-edition" >&2; exit 1; }
written=$(video_bytes_written "$root/last.log")
[[ -n $written ]] || { echo "no video summary from talv-edition" >&2; exit 1; }

minimum() {
  cp "$original" "$copy"
  cat "$original" >/dev/null
  dd if=/dev/zero of="$copy" bs=1M status=none conv=notrunc iflag=count_bytes oflag=seek_bytes \
    seek=$((0x129000)) count="$written"
  cat "$copy" >/dev/null
}
by_hand() { cp "$original" "$hackable" && "$patch" && "$mix"; }

one_pair() {
  local i=$1
  pair edition/minimum "$i" no_track no_track "$edition" -- minimum
  pair edition-check/mix-test "$i" fresh_track fresh_track "$edition" -check -- "$mix" -test
  pair edition/by-hand "$i" no_track no_track "$edition" -- by_hand
}

printf 'rebuilt video bytes the minimum writes: %d\n' "$written"
for ((round = 1; round <= rounds; ++round)); do
  for cores in $core_sets; do
    pin_cores "$cores"
    printf '\n== round %d of %d, cores %s ==\n' "$round" "$rounds" "$cores"
    machine_load before
    batches "$pairs" one_pair
    machine_load after
    report
  done
done

pin_cores all
no_track
peak_anon_rss "talv-edition" "$edition"
