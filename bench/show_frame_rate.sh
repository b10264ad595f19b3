#!/usr/bin/env bash
# The show's own frame rate: frames drawn per second of music in each scene,
# with the real program playing the whole show in a 1280 x 720 window.
#
# Runs build/vornak (no options, so exactly the show) from the repository
# root on a virtual display (Xvfb, software GL, SDL's dummy audio driver)
# with the preload library build/bench/libshow_frame_rate_shim.so, which
# counts the buffer swaps per scene against the music clock. As soon as the
# window is up (the show is still loading) it is resized to the measured size
# with xdotool; frames drawn at another size are not counted. When the music
# passes the show's end the table is written and a key ends the show.
#
# Run: bench/show_frame_rate.sh            (build the targets vornak and
#                                          show_frame_rate_shim first)
#   SHOW=/path/to/vornak    another build of the show (its symbols are read
#                           with nm, so it must not be stripped)
#   SIZE=WxH                another window size (default 1280x720)
#   SHOW_ARGS="..."              options for the show, e.g. "--render-scale 0.5";
#                           with --size or --fullscreen among them the show
#                           sizes its window itself (SIZE names the size it
#                           takes: the screen's with --fullscreen)
#   SCREEN=WxH              the virtual screen (default 1920x1080)
#   OUT=folder              where show_frame_rate.txt and .log go (out/)
# Takes the show's length: about 5.5 minutes.
set -uo pipefail
cd "$(dirname "$0")/.."
size=${SIZE:-1280x720}

if [ -z "${SHOW_FRAME_RATE_INNER:-}" ]; then
  export SHOW_FRAME_RATE_INNER=1 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN:-1920x1080}x24 -nolisten tcp" "$0" "$@"
fi

show=${SHOW:-./build/vornak}
shim=${SHIM:-./build/bench/libshow_frame_rate_shim.so}
out=${OUT:-out}
mkdir -p "$out"
table=$out/show_frame_rate.txt
log=$out/show_frame_rate.log
rm -f "$table"
for f in "$show" "$shim"; do
  [ -e "$f" ] || { echo "show_frame_rate: $f is missing (build it first)"; exit 1; }
done

symbol() { nm "$show" | awk -v n="$1" '$3 == n { print $1; exit }'; }
SFR_SCENE=$(symbol current_scene) SFR_MILLIS=$(symbol millis)
# The window's size: g_WindowWidth where the show has it (the drawing size
# g_Width is smaller at a render scale below 1), else g_Width.
SFR_WIDTH=$(symbol g_WindowWidth) SFR_HEIGHT=$(symbol g_WindowHeight)
[ -n "$SFR_WIDTH" ] || { SFR_WIDTH=$(symbol g_Width); SFR_HEIGHT=$(symbol g_Height); }
for v in "$SFR_SCENE" "$SFR_MILLIS" "$SFR_WIDTH" "$SFR_HEIGHT"; do
  [ -n "$v" ] || { echo "show_frame_rate: symbols of $show not found"; exit 1; }
done
export SFR_SCENE SFR_MILLIS SFR_WIDTH SFR_HEIGHT SFR_OUT=$table SFR_W=${size%x*} SFR_H=${size#*x}

# shellcheck disable=SC2086  # SHOW_ARGS is a list of options
LD_PRELOAD=$(realpath "$shim") "$show" ${SHOW_ARGS:-} >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

# The running show's state: R, S, ..., or Z once it has ended (not yet waited).
alive() { local state; state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null); [ -n "$state" ] && [ "$state" != Z ]; }
# Waits up to $2 seconds for a line of the show's log.
wait_for_line() {
  for _ in $(seq $(($2 * 10))); do
    grep -q "$1" "$log" && return 0
    alive || return 1
    sleep 0.1
  done
  return 1
}

# The show sizes its window itself after it appears; resize after that,
# unless its options size it.
case " ${SHOW_ARGS:-} " in
  *" --size "*|*" --fullscreen "*) own_size=1 ;;
  *) own_size=0 ;;
esac
if [ $own_size = 0 ]; then
  wait_for_line 'reshape event: 640x360' 120 || { echo "show_frame_rate: no start-up reshape"; tail "$log"; exit 1; }
fi
for _ in $(seq 100); do
  window=$(xdotool search --name '^VORNAK window$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "show_frame_rate: no window"; tail "$log"; exit 1; }
[ $own_size = 1 ] || xdotool windowsize "$window" "${size%x*}" "${size#*x}"
wait_for_line "reshape event: $size" 60 || { echo "show_frame_rate: no reshape to $size"; tail "$log"; exit 1; }

started=$(date +%s)
while [ ! -s "$table" ]; do
  alive || { echo "show_frame_rate: the show ended early"; tail "$log"; exit 1; }
  [ $(($(date +%s) - started)) -lt 600 ] || { echo "show_frame_rate: no table after 600 s"; exit 1; }
  sleep 1
done
xdotool windowfocus --sync "$window" key q >/dev/null 2>&1
wait $pid
trap - EXIT
if grep -q "reshape event" <(grep -A1000000 "reshape event: $size" "$log" | tail -n +2); then
  echo "show_frame_rate: the window changed size during the run; frames at other sizes are not counted"
fi
echo "show frame rate at $size ($show ${SHOW_ARGS:-})"
cat "$table"
