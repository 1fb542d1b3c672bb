# Shared by the bench/*_run.sh scripts (sourced, not run): a scratch folder, paired timings,
# the noise check, the machine's load, the report lines and the peak anonymous memory.
#
# A figure is the median of paired ratios A / B: each pair runs whole processes in the order
# A B A B ..., so every run of either side follows one of the other and a load that comes and
# goes shifts both sides of a pair alike. Beside the wall time, each pair keeps the CPU time
# (user + sys, of every process the command ran) of both sides, and the CPU figure is the
# median of those paired ratios. After a batch, every baseline (B) is checked: when its middle
# wall times (all but the fastest and the slowest) spread by more than TALV_BENCH_MAX_SPREAD
# percent (30) of their median, the batch is thrown away and run again, at most
# TALV_BENCH_BATCHES batches (3) in all; the report says so of a batch kept all the same.
#
# Settings from the environment:
#   TALV_BENCH_CPUS=0,1        run the whole benchmark under `taskset -c 0,1` (a 2-core figure)
#   TALV_BENCH_MAX_SPREAD=30   the baseline spread, in percent, above which a batch is repeated
#   TALV_BENCH_BATCHES=3       batches at most, the first included
#   TALV_BENCH_REPEAT=3        runs of each side summed into a pair (each after its own
#                              preparation, A B A B ...): a run of a few tens of milliseconds
#                              jitters by more than a sum of three does
#   TALV_BENCH_BASELINES=FILE  keeps each baseline's median in FILE; a later benchmark given
#                              the same FILE says how far every baseline moved since, so two
#                              batches run apart show whether their baselines held

# bench_begin NAME "$@": pins the script to TALV_BENCH_CPUS (by running it again under
# taskset) and makes the scratch folder $root, removed on every way out.
bench_begin() {
  local name=$1
  shift
  if [[ -n ${TALV_BENCH_CPUS:-} && -z ${TALV_BENCH_PINNED:-} ]]; then
    command -v taskset >/dev/null || { echo "TALV_BENCH_CPUS needs taskset (util-linux)" >&2; exit 2; }
    TALV_BENCH_PINNED=1 exec taskset -c "$TALV_BENCH_CPUS" bash "$0" "$@"
  fi
  root=$(mktemp -d "${TMPDIR:-/tmp}/talv-$name-bench.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  work=$root/work
  max_spread=${TALV_BENCH_MAX_SPREAD:-30}
  max_batches=${TALV_BENCH_BATCHES:-3}
  repeat=${TALV_BENCH_REPEAT:-3}
  [[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "TALV_BENCH_REPEAT is not a count: $repeat" >&2; exit 2; }
  baselines_file=${TALV_BENCH_BASELINES:-}
}

# pin_cores CORES: this shell and every command it starts from now on run on CORES (a taskset
# list), or on the cores the script began with for "all".
pin_cores() {
  command -v taskset >/dev/null || { echo "pinning needs taskset (util-linux)" >&2; exit 2; }
  [[ -n ${bench_all_cores:-} ]] || bench_all_cores=$(taskset -cp $$ | sed 's/.*: //')
  local cores=$1
  [[ $cores == all ]] && cores=$bench_all_cores
  taskset -cp "$cores" $$ >/dev/null || { echo "cannot pin to cores $cores" >&2; exit 2; }
  bench_cores=$1
}

# need_tools TOOL...: every one executable, or the script stops with exit 2.
need_tools() {
  local tool
  for tool in "$@"; do
    [[ -x $tool ]] || { echo "missing $tool (build first: cmake --build --preset default)" >&2; exit 2; }
  done
}

# machine_load LABEL: the load averages, the cores online and those this process may use.
machine_load() {
  local load
  read -r -a load </proc/loadavg
  printf 'load %s: %s %s %s (1, 5, 15 min); %s cores online, nproc %s%s\n' "$1" \
    "${load[0]}" "${load[1]}" "${load[2]}" "$(getconf _NPROCESSORS_ONLN)" "$(nproc)" \
    "${TALV_BENCH_CPUS:+, pinned to cores $TALV_BENCH_CPUS}"
}

# children_cpu VAR: the user + sys microseconds of every child this shell has waited for, so
# far (bash's `times`, to the millisecond; a redirection keeps it in this shell, where a
# command substitution would count a new one's children).
children_cpu() {
  times >"$root/times"
  local -a line
  mapfile -t line <"$root/times"
  local user=${line[1]% *} sys=${line[1]#* }
  printf -v "$1" '%d' $((($(cpu_us "$user") + $(cpu_us "$sys"))))
}

# cpu_us 1m2.345s: the microseconds it says.
cpu_us() {
  local minutes=${1%%m*} seconds=${1#*m}
  seconds=${seconds%s}
  seconds=${seconds/,/.}  # a locale's decimal comma
  echo $((10#$minutes * 60000000 + 10#${seconds%.*} * 1000000 + 10#${seconds#*.} * 1000))
}

# timed VAR COMMAND...: runs COMMAND in $work (output to $root/last.log) and puts its elapsed
# microseconds in VAR, and the CPU microseconds of its processes in ${VAR}_cpu. A command that
# fails ends the benchmark with the command's own exit code.
timed() {
  local var=$1
  shift
  local status=0 start end cpu_before cpu_after
  children_cpu cpu_before
  start=$EPOCHREALTIME
  (cd "$work" && "$@") >"$root/last.log" 2>&1 || status=$?
  end=$EPOCHREALTIME
  children_cpu cpu_after
  if ((status != 0)); then
    echo "failed: $* (exit $status); its last lines:" >&2
    tail -5 "$root/last.log" >&2
    exit "$status"
  fi
  printf -v "$var" '%d' $((10#${end/./} - 10#${start/./}))
  printf -v "${var}_cpu" '%d' $((cpu_after - cpu_before))
}

# run_quiet COMMAND...: runs COMMAND in $work outside any timing, failing as timed does.
run_quiet() {
  local ignored
  timed ignored "$@"
}

declare -A bench_a=() bench_b=() bench_cpu_a=() bench_cpu_b=()
bench_names=()

# pair NAME INDEX PREP_A PREP_B A... -- B...: times A (each run after PREP_A) and B (each after
# PREP_B), $repeat runs of each in the order A B A B ..., and keeps both sides' sums of wall and
# CPU time. The preparations stay outside the timings. (INDEX is the pair's number.)
pair() {
  local name=$1 prep_a=$3 prep_b=$4
  shift 4
  local a=() ta=0 tb=0 ca=0 cb=0 t t_cpu k
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  [[ -n ${bench_a[$name]+set} ]] || bench_names+=("$name")
  for ((k = 0; k < repeat; ++k)); do
    $prep_a
    timed t "${a[@]}"
    ta=$((ta + t)) ca=$((ca + t_cpu))
    $prep_b
    timed t "$@"
    tb=$((tb + t)) cb=$((cb + t_cpu))
  done
  bench_a[$name]+="$ta " bench_b[$name]+="$tb "
  bench_cpu_a[$name]+="$ca " bench_cpu_b[$name]+="$cb "
}

# Median, lowest and highest of paired ratios, and the baseline's spread, from two lists of
# times (microseconds, space-separated, pair by pair; each a sum of $repeat runs):
# "median low high spread% b-median-s b-fastest-s b-slowest-s", the seconds per run.
pair_figures() {
  awk -v a="$1" -v b="$2" -v runs="${repeat:-1}" '
    function sort(v, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    }
    function median(v, n) { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    BEGIN {
      n = split(a, ta, " "); split(b, tb, " ")
      for (i = 1; i <= n; ++i) { r[i] = tb[i] > 0 ? ta[i] / tb[i] : 0; s[i] = tb[i] }
      sort(r, n); sort(s, n)
      lo = n >= 5 ? 2 : 1; hi = n >= 5 ? n - 1 : n  # the middle: all but the two ends
      mb = median(s, n)
      printf "%.3f %.3f %.3f %.0f %.4f %.4f %.4f\n", median(r, n), r[1], r[n], (mb > 0 ? 100 * (s[hi] - s[lo]) / mb : 0),
        mb / 1e6 / runs, s[1] / 1e6 / runs, s[n] / 1e6 / runs
    }'
}

# noisy_baselines: the names whose baseline spread passes the limit, with their spread, or
# nothing when the batch holds.
noisy_baselines() {
  local name figures
  for name in "${bench_names[@]}"; do
    read -r -a figures <<<"$(pair_figures "${bench_a[$name]}" "${bench_b[$name]}")"
    ((figures[3] <= max_spread)) || printf '%s (%s %%) ' "$name" "${figures[3]}"
  done
}

# batches PAIRS ONE_PAIR: runs ONE_PAIR 0 .. PAIRS-1 as a batch, again while a baseline is too
# noisy (at most $max_batches batches), and says what it did.
batches() {
  local pairs=$1 one_pair=$2 batch i noisy
  for ((batch = 1; batch <= max_batches; ++batch)); do
    bench_a=() bench_b=() bench_cpu_a=() bench_cpu_b=() bench_names=()
    for ((i = 0; i < pairs; ++i)); do $one_pair "$i"; done
    noisy=$(noisy_baselines)
    if [[ -z $noisy ]]; then
      echo "batch $batch of $pairs pairs: every baseline within $max_spread % spread"
      return 0
    fi
    if ((batch < max_batches)); then
      echo "batch $batch of $pairs pairs thrown away, baseline spread over $max_spread %: $noisy"
    else
      echo "batch $batch of $pairs pairs kept though the baseline still spreads over $max_spread %" \
        "after $max_batches batches: $noisy- read these figures as noisy"
    fi
  done
}

# report: one line per figure, "NAME ratio R (range A–B, N pairs)", then the baseline's median
# and spread beside it on a line of its own, then the same of the CPU times ("NAME cpu ratio").
report() {
  local name figures cpu count
  printf 'each timing of a pair sums %d runs of each side, A B A B ..., each after its own ' \
    "$repeat"
  printf 'preparation%s\n' "${bench_cores:+; cores $bench_cores}"
  for name in "${bench_names[@]}"; do
    read -r -a figures <<<"$(pair_figures "${bench_a[$name]}" "${bench_b[$name]}")"
    read -r -a cpu <<<"$(pair_figures "${bench_cpu_a[$name]}" "${bench_cpu_b[$name]}")"
    count=$(wc -w <<<"${bench_a[$name]}")
    printf '%s ratio %s (range %s–%s, %d pairs)\n' "$name" "${figures[0]}" "${figures[1]}" \
      "${figures[2]}" "$count"
    printf '    baseline median %s s a run (%s–%s s), middle spread %s %%%s\n' "${figures[4]}" \
      "${figures[5]}" "${figures[6]}" "${figures[3]}" "$(baseline_moved "$name" "${figures[4]}")"
    printf '%s cpu ratio %s (range %s–%s, %d pairs)\n' "$name" "${cpu[0]}" "${cpu[1]}" \
      "${cpu[2]}" "$count"
    printf '    baseline CPU median %s s a run (%s–%s s), middle spread %s %%\n' "${cpu[4]}" \
      "${cpu[5]}" "${cpu[6]}" "${cpu[3]}"
  done
  keep_baselines
}

# baseline_moved NAME MEDIAN: ", moved +N % since <when>" against the median that
# $baselines_file holds for NAME, or nothing.
baseline_moved() {
  [[ -n $baselines_file && -r $baselines_file ]] || return 0
  awk -v name="$1${bench_cores:+@$bench_cores}" -v now="$2" '$1 == name && $2 > 0 {
      printf ", moved %+.0f %% since %s", 100 * (now - $2) / $2, $3; exit }' "$baselines_file"
}

# keep_baselines: this report's baseline medians replace those in $baselines_file.
keep_baselines() {
  [[ -n $baselines_file ]] || return 0
  local name figures when kept=$root/baselines
  when=$(date -u +%H:%M:%SZ)
  if [[ -r $baselines_file ]]; then cp "$baselines_file" "$kept"; else : >"$kept"; fi
  for name in "${bench_names[@]}"; do
    read -r -a figures <<<"$(pair_figures "${bench_a[$name]}" "${bench_b[$name]}")"
    awk -v name="$name${bench_cores:+@$bench_cores}" '$1 != name' "$kept" >"$kept.new"
    printf '%s %s %s\n' "$name${bench_cores:+@$bench_cores}" "${figures[4]}" "$when" >>"$kept.new"
    mv "$kept.new" "$kept"
  done
  cp "$kept" "$baselines_file"
}

# peak_anon_rss LABEL COMMAND...: runs COMMAND once in $work and prints the largest RssAnon
# seen while it lasts (sampled as fast as the shell reads /proc).
peak_anon_rss() {
  local label=$1 peak=0 kb line pid status=0
  shift
  (cd "$work" && exec "$@" >"$root/rss.log" 2>&1) &
  pid=$!
  local -a lines
  while [[ -r /proc/$pid/status ]]; do
    mapfile -t lines 2>/dev/null </proc/$pid/status || break
    [[ ${lines[2]:-} == State:*Z* ]] && break  # exited, not yet reaped
    for line in "${lines[@]}"; do
      if [[ $line == RssAnon:* ]]; then
        kb=${line//[!0-9]/}
        ((kb > peak)) && peak=$kb
      fi
    done
  done
  wait "$pid" || status=$?
  if ((status != 0)); then
    echo "failed: $* (exit $status); its last lines:" >&2
    tail -5 "$root/rss.log" >&2
    exit "$status"
  fi
  printf 'peak anonymous RSS of %s: %d KiB (limit 65536 KiB)\n' "$label" "$peak"
}

# video_bytes_written: the rebuilt video bytes of the last talv-mix run whose output is in FILE.
video_bytes_written() {
  sed -n 's/.*Subtitled video data takes up *\([0-9]*\) bytes.*/\1/p' "$1" | head -1
}
