#!/usr/bin/env bash
# Resident memory of the whole show, sampled once a second.
#
# Runs build/vornak from the repository root on a virtual display (Xvfb,
# software GL, SDL's dummy audio driver), reads /proc/PID/status every second
# into out/show_memory.csv (seconds, VmRSS, RssAnon, RssFile, RssShmem in kB),
# presses a key after SECONDS (default 325: the 320 s show plus loading) and
# reports:
#   peak            the largest VmRSS sampled (and the kernel's VmHWM)
#   loaded          VmRSS at the first sample after the last loading item
#   after loading   the largest VmRSS sampled after that, and the last one
#   growth          largest after loading minus loaded (target: at most 5 MB)
# With SMAPS=1 it also keeps /proc/PID/smaps of the sample with the peak
# (out/show_memory.smaps) for a breakdown by mapping. OUT names another
# folder for these files.
#
# With LOOPS=N the show runs in its installation mode (--loop) and the key
# comes once it has played N times through (SECONDS is then ignored); the
# report gives each round's peak VmRSS, and the growth of the last round's
# peak over the first's (target: at most 2 MB). SHOW_ARGS adds options for the
# show (e.g. SHOW_ARGS="--no-audio").
#
# Run: bench/show_memory.sh [SECONDS]
#      LOOPS=3 bench/show_memory.sh
# A wrapper for the show (a heap profiler) goes in WRAP, for example
#   WRAP="heaptrack -o /tmp/show" bench/show_memory.sh
# and another build of the show (a file named vornak) in SHOW.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-325}

if [ -z "${SHOW_MEMORY_INNER:-}" ]; then
  export SHOW_MEMORY_INNER=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
  exec xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" "$0" "$@"
fi

out=${OUT:-out}
mkdir -p "$out"
log=$out/show_memory.log
csv=$out/show_memory.csv
# shellcheck disable=SC2086  # WRAP is a command line of its own
loops=${LOOPS:-0}
loop_args=
[ "$loops" -gt 0 ] && loop_args=--loop
# shellcheck disable=SC2086  # SHOW_ARGS is a list of options
${WRAP:-} "${SHOW:-./build/vornak}" $loop_args ${SHOW_ARGS:-} >"$log" 2>&1 &
top=$!
trap 'kill $top 2>/dev/null' EXIT

# The show's own process: the started one, or its descendant under a wrapper.
show_pid() {
  local queue=$top pid
  while [ -n "$queue" ]; do
    set -- $queue
    pid=$1
    shift
    queue="$* $(pgrep -P "$pid" | tr '\n' ' ')"
    queue=${queue# }
    if [ "$(cat /proc/$pid/comm 2>/dev/null)" = vornak ]; then echo "$pid"; return 0; fi
  done
  return 1
}
pid=
for _ in $(seq 600); do pid=$(show_pid) && break; sleep 0.1; done
[ -n "$pid" ] || { echo "show_memory: the show did not start"; cat "$log"; exit 1; }

field() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status" 2>/dev/null; }

echo "seconds,vmrss_kb,rssanon_kb,rssfile_kb,rssshmem_kb,round" >"$csv"
start=$(date +%s%N)
loaded_at=
peak=0
next_ns=$start
while kill -0 "$pid" 2>/dev/null; do
  now=$(date +%s%N)
  t=$(( (now - start) / 1000000 ))
  rss=$(field VmRSS)
  [ -n "$rss" ] || break
  round=$(( $(grep -c 'the show starts again' "$log") + 1 ))
  echo "$((t / 1000)).$(printf '%03d' $((t % 1000))),$rss,$(field RssAnon),$(field RssFile),$(field RssShmem),$round" >>"$csv"
  if [ "$rss" -gt "$peak" ]; then
    peak=$rss
    [ "${SMAPS:-0}" = 1 ] && cp "/proc/$pid/smaps" "$out/show_memory.smaps" 2>/dev/null
  fi
  hwm=$(field VmHWM)
  if [ -z "$loaded_at" ] && grep -qF 'zandomer.3ds") success' "$log"; then loaded_at=$t; fi
  if { [ "$loops" -eq 0 ] && [ $t -ge $((seconds * 1000)) ]; } || { [ "$loops" -gt 0 ] && [ "$round" -gt "$loops" ]; }; then
    xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1
    xdotool key q
    break
  fi
  next_ns=$((next_ns + 1000000000))
  left=$(( (next_ns - $(date +%s%N)) / 1000000 ))
  [ $left -le 0 ] || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
done
wait $top
status=$?
trap - EXIT

awk -F, -v loaded="${loaded_at:-}" -v hwm="${hwm:-0}" -v status=$status '
  NR == 1 { next }
  { ms = $1 * 1000; rss = $2 }
  rss > peak { peak = rss; peak_t = $1 }
  loaded != "" && ms > loaded {
    if (base == "") { base = rss; base_t = $1 }
    if (rss > after) { after = rss; after_t = $1 }
    last = rss; last_t = $1
  }
  END {
    printf "samples: %d, show status %d\n", NR - 1, status
    printf "peak VmRSS: %.1f MB at %.0f s (VmHWM %.1f MB)\n", peak / 1024, peak_t, hwm / 1024
    if (base == "") { print "loading never finished"; exit 1 }
    printf "loaded: %.1f MB at %.0f s (loading ended at %.1f s)\n", base / 1024, base_t, loaded / 1000
    printf "after loading: largest %.1f MB at %.0f s, last %.1f MB at %.0f s\n", after / 1024, after_t, last / 1024, last_t
    printf "growth after loading: %.1f MB (target <= 5)\n", (after - base) / 1024
  }' "$csv"
if [ "$loops" -gt 0 ]; then
  awk -F, -v loaded="${loaded_at:-0}" -v loops="$loops" '
    NR == 1 || $1 * 1000 <= loaded || $6 > loops { next }
    $2 > peak[$6] { peak[$6] = $2 }
    END {
      for (r = 1; r <= loops; r++) printf "round %d: peak VmRSS %.1f MB\n", r, peak[r] / 1024
      printf "last round over the first: %+.1f MB (target <= 2)\n", (peak[loops] - peak[1]) / 1024
    }' "$csv"
fi
echo "samples in $csv, the show's log in $log"
