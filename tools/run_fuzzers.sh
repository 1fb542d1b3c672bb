#!/usr/bin/env bash
# Runs every libFuzzer target for a time each: by hand for long runs, by CI for a short budget.
#   tools/run_fuzzers.sh [seconds-per-target]        (default 60)
# Builds the `fuzz` preset first. Findings are left as crash-* files in build/fuzz/findings/,
# an input that takes longer than TALV_FUZZ_TIMEOUT seconds (default 10: a linear input takes
# well under one, a cost per error that grows with the file far more) as a timeout-* file.
set -euo pipefail
seconds=${1:-60}
timeout=${TALV_FUZZ_TIMEOUT:-10}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
findings=build/fuzz/findings
mkdir -p "$findings"
# The targets run side by side, as many as there are cores; their reports follow in name order.
names=()
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=tests/fuzz/corpus/$name
  [ -d "$corpus" ] || corpus=tests/fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  # New inputs go to a scratch corpus; the seeds in the repo stay as they are.
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  rm -f "build/fuzz/$name.failed"
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done  # one core each
  ( "$target" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" \
      "$work" "${seeds[@]}" 2>"build/fuzz/$name.log" || touch "build/fuzz/$name.failed" ) &
  names+=("$name")
done
wait
status=0
for name in "${names[@]}"; do
  echo "== $name: ${seconds}s"
  if [ -e "build/fuzz/$name.failed" ]; then
    echo "!! $name found a failure; see build/fuzz/$name.log and $findings/"
    tail -n 30 "build/fuzz/$name.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "build/fuzz/$name.log" || true
done
exit $status
