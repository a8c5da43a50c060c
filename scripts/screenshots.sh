#!/bin/sh
# Makes the README's pictures: docs/menu.png (the main menu) and
# docs/chart.png (the first chart page of Graph Foods for tuna and
# lentils), each the built program in kitty on a private X server.
#
#   scripts/screenshots.sh [PROGRAM]     # default: build/dietrak
#
# Installs what it lacks (deps-test.txt, scripts/screenshot-deps.txt) as
# `make` does. Writes nothing but the two pictures.
set -eu
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/dietrak}")
[ -x "$program" ] || { echo "screenshots: no $program; build it first (make)" >&2; exit 1; }
./scripts/deps.sh deps-test.txt
./scripts/deps.sh scripts/screenshot-deps.txt

work=$(mktemp -d)
xvfb=""
term=""
cleanup() {
    [ -n "$term" ] && kill "$term" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A display number of Xvfb's own choosing, so that no other server is met.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY

mkdir "$work/notes"
cp data/* "$work/notes/"
LIBGL_ALWAYS_SOFTWARE=1 LC_ALL=C.UTF-8 kitty --config NONE \
    -o font_family="DejaVu Sans Mono" -o font_size=12 \
    -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no \
    -o placement_strategy=top-left -o window_padding_width=0 \
    -o cursor_blink_interval=0 -o update_check_interval=0 \
    -e sh -c "cd '$work/notes' && exec '$program'" >"$work/kitty.log" 2>&1 &
term=$!
window=$(xdotool search --sync --onlyvisible --class kitty | head -n 1)
xdotool windowmove "$window" 0 0 windowfocus "$window"

# A picture of the window once two in a row, a second apart, are the same.
shoot() {
    xwd -silent -nobdrs -id "$window" -out "$work/a.xwd"
    for _ in $(seq 30); do
        sleep 1
        xwd -silent -nobdrs -id "$window" -out "$work/b.xwd"
        cmp -s "$work/a.xwd" "$work/b.xwd" && break
        mv "$work/b.xwd" "$work/a.xwd"
    done
    convert "xwd:$work/a.xwd" "$1"
    echo "screenshots: $1"
}

sleep 2
shoot docs/menu.png
xdotool type --delay 50 5
sleep 1
xdotool type --delay 50 tun
xdotool key Return
xdotool type --delay 50 len
xdotool key Return
for _ in 1 2 3 4 5 6; do xdotool key Return; sleep 0.2; done
sleep 2
shoot docs/chart.png
xdotool type e
sleep 1
xdotool type 6
