#!/usr/bin/env bash
# CPU time per frame of bench_scene_frames, per scene: what a frame costs
# when the machine is shared and wall-clock medians are noise.
#
# Runs build/bench/bench_scene_frames with the given options on a virtual
# display with the preload library of show_frame_rate.sh and prints its own
# table after the benchmark's (median_ms: wall time between swaps; cpu_ms:
# the median CPU time of all the process's threads per frame). The fps and
# music_s columns mean nothing here: the benchmark sets the clock itself.
#
# Run: bench/scene_frame_cpu.sh --scenes 1,4,5 --size 1280x720 --frames 100
#   BENCH=/path/to/bench_scene_frames   another build of the benchmark
set -uo pipefail
cd "$(dirname "$0")/.."
bench=${BENCH:-./build/bench/bench_scene_frames}
shim=$(realpath "${SHIM:-./build/bench/libshow_frame_rate_shim.so}")
size=640x360
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" = --size ] && size=${args[i + 1]}; done

symbol() { nm "$bench" | awk -v n="$1" '$3 == n { print $1; exit }'; }
table=$(mktemp)
trap 'rm -f "$table"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  LD_PRELOAD="$shim" SFR_SCENE="$(symbol current_scene)" SFR_MILLIS="$(symbol millis)" \
  SFR_WIDTH="$(symbol g_Width)" SFR_HEIGHT="$(symbol g_Height)" SFR_OUT="$table" SFR_END_MS=1e9 \
  SFR_W="${size%x*}" SFR_H="${size#*x}" "$bench" "$@"
awk 'NR == 1 || $2 > 0' "$table"
