#!/usr/bin/env bash
# The loading phase N times (default 9) in fresh processes on one virtual
# display (640 x 360 window, software GL), with every run's total and the
# median, smallest and largest.
#
# Run: bench/res_loading_runs.sh [N]    (after building build/bench/bench_res_loading;
# BENCH names another build of it)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
bench=${BENCH:-build/bench/bench_res_loading}

if [ -z "${RES_LOADING_INNER:-}" ]; then
  export RES_LOADING_INNER=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
  exec xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" "$0" "$@"
fi

totals=()
for i in $(seq "$runs"); do
  out=$("$bench" 2>&1) || { echo "run $i failed:"; echo "$out"; exit 1; }
  total=$(sed -n 's/^total loading phase: \([0-9.]*\) ms.*/\1/p' <<<"$out")
  longest=$(sed -n 's/^display calls: [0-9]*, longest \([0-9.]*\) ms.*/\1/p' <<<"$out")
  echo "run $i: total $total ms, longest display call $longest ms"
  totals+=("$total")
done
printf '%s\n' "${totals[@]}" | sort -n | awk '
  { v[NR] = $1 }
  END {
    median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "loading phase over %d runs: median %.0f ms, min %.0f ms, max %.0f ms\n", NR, median, v[1], v[NR]
  }'
