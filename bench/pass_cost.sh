#!/usr/bin/env bash
# What each clear, draw, copy and the swap of a frame cost the software
# renderer, per scene (see pass_cost_shim.c): bench_scene_frames with the
# given options, its GL calls measured one by one.
#
# Run: bench/pass_cost.sh --scenes 1,4,5 --size 1280x720 --frames 60
#   BENCH=/path/to/bench_scene_frames   another build of the benchmark
set -uo pipefail
cd "$(dirname "$0")/.."
bench=${BENCH:-./build/bench/bench_scene_frames}
shim=$(realpath "${SHIM:-./build/bench/libpass_cost_shim.so}")
table=$(mktemp)
trap 'rm -f "$table"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  LD_PRELOAD="$shim" SFR_SCENE="$(nm "$bench" | awk '$3 == "current_scene" { print $1; exit }')" \
  SFR_OUT="$table" "$bench" "$@" >/dev/null 2>&1
cat "$table"
