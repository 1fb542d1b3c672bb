#!/usr/bin/env bash
# How the cost of talv-mix (a first run on a fresh copy) and of talv-edition (a whole run, no
# -xdelta) grows with the video bytes: both are timed on stand-in discs whose video frames are
# scaled (TALV_STANDIN_VIDEO_SCALE, frame counts kept), from a warm page cache, and each
# program's medians are fitted as a + b·MB (least squares, MB = 10^6 bytes of rebuilt video).
# Each point's residual shows where the line bends.
#
#   bench/cost_growth.sh [build-dir] [runs]     (default: build/default, 5 runs per point)
#
# TALV_BENCH_SCALES="0.1 0.25 0.5 0.75 1" sets the scales (1 is the full size; the stand-in
# refuses scales past about 1.036, where a video would overrun the next one's place).
# TALV_BENCH_CPUS=0,1 gives a 2-core figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench_lib.sh"
bench_begin growth "$@"
build=$(cd "${1:-$here/build/default}" && pwd)
runs=${2:-5}
scales=${TALV_BENCH_SCALES:-0.1 0.25 0.5 0.75 1}
standin=$build/tools/talv-standin
mix=$build/mix/talv-mix
edition=$build/edition/talv-edition
need_tools "$standin" "$mix" "$edition"
(($(wc -w <<<"$scales") >= 2)) || { echo "TALV_BENCH_SCALES needs two scales at least" >&2; exit 2; }

original=$root/english-cd/talvoren02.iso.original
hackable=$root/english-cd/talvoren02.iso
settle() { if [[ -e $hackable ]]; then sync "$hackable"; fi; }
fresh_track() { cp --sparse=always "$root/hackable.fresh" "$hackable"; settle; }
no_track() { settle; rm -f "$hackable"; }

# Median and range of a list of microsecond times, in seconds: "median low high".
figures() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f %.4f %.4f\n", m / 1e6, v[1] / 1e6, v[NR] / 1e6 }'
}

machine_load before
points_mix='' points_edition=''
printf '%-6s %10s   %-28s %s\n' scale "video MB" "talv-mix s (range)" "talv-edition s (range)"
for scale in $scales; do
  rm -rf "$root/english-cd" "$work"
  TALV_STANDIN_VIDEO_SCALE=$scale "$standin" --force "$root" >"$root/standin.log" ||
    { echo "talv-standin refused scale $scale (exit $?):" >&2; cat "$root/standin.log" >&2; exit 1; }
  cp --sparse=always "$hackable" "$root/hackable.fresh"
  cat "$original" "$root/hackable.fresh" >/dev/null
  fresh_track
  run_quiet "$mix"
  mb=$(awk -v b="$(video_bytes_written "$root/last.log")" 'BEGIN { printf "%.3f", b / 1e6 }')
  mix_times='' edition_times=''
  for ((i = 0; i < runs; ++i)); do
    # Interleaved, the order alternating, as the paired figures are.
    if ((i % 2 == 0)); then
      fresh_track; timed t "$mix"; mix_times+="$t "
      no_track; timed t "$edition"; edition_times+="$t "
    else
      no_track; timed t "$edition"; edition_times+="$t "
      fresh_track; timed t "$mix"; mix_times+="$t "
    fi
  done
  read -r m_med m_lo m_hi <<<"$(figures "$mix_times")"
  read -r e_med e_lo e_hi <<<"$(figures "$edition_times")"
  printf '%-6s %10s   %-28s %s\n' "$scale" "$mb" "$m_med ($m_lo–$m_hi)" "$e_med ($e_lo–$e_hi)"
  points_mix+="$mb $m_med\n" points_edition+="$mb $e_med\n"
done
machine_load after

# fit NAME POINTS: least squares of seconds on MB, then each point's residual.
fit() {
  printf '%b' "$2" | awk -v name="$1" '
    { x[NR] = $1; y[NR] = $2; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
    END {
      n = NR; b = (n * sxy - sx * sy) / (n * sxx - sx * sx); a = (sy - b * sx) / n
      for (i = 1; i <= n; ++i) { f = a + b * x[i]; ss += (y[i] - f) ^ 2; st += (y[i] - sy / n) ^ 2 }
      printf "%s cost: %.4f s + %.3f ms/MB (least squares over %d scales, r² %.4f)\n", name, a, b * 1000, n, (st > 0 ? 1 - ss / st : 1)
      for (i = 1; i <= n; ++i) {
        f = a + b * x[i]
        printf "    %8.3f MB: %.4f s, line %.4f s, residual %+.1f %%\n", x[i], y[i], f, 100 * (y[i] - f) / f
      }
    }'
}
fit talv-mix "$points_mix"
fit talv-edition "$points_edition"
