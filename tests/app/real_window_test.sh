#!/usr/bin/env bash
# Starts durchsatz in a real X server with a window manager, as a user would: finds its
# window, checks where and how large the window manager framed it, moves it, starts two
# tests with the mouse and keyboard (the second click while the first test runs), watches
# the test file come and go twice without overlap, waits for the read result on screen,
# closes the window and checks the exit code. Leaves a screenshot in the artefact folder.
set -euo pipefail

# Without an X server of its own from the caller, the test brings one.
if [[ -z "${DURCHSATZ_TEST_DISPLAY:-}" ]]; then
  exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
program=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"

export DISPLAY=$DURCHSATZ_TEST_DISPLAY
unset QT_QPA_PLATFORM
# Settings and runtime files of the program's own, gone with the test.
export XDG_CONFIG_HOME=$work/xdg/config XDG_RUNTIME_DIR=$work/xdg/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

"$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 100 xdotool search --onlyvisible --name '^durchsatz$' || fail "kein sichtbares Fenster"
window=$(xdotool search --onlyvisible --name '^durchsatz$' | head -n 1)

# The client's place and size plus the frame's extents give the outer geometry. The program
# fits it once the window manager has framed the window, so it settles a little later.
wait_for 100 sh -c "xprop -id $window _NET_FRAME_EXTENTS | grep -q =" ||
  fail "kein Rahmen: $(for w in $(xdotool search --name durchsatz); do xwininfo -id "$w" | grep -E 'id:|Map State'; done; xprop -root | grep -E '_NET_SUPPORTING|_NET_CLIENT_LIST')"
outer_geometry() {
  local left right top bottom info x y width height
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  info=$(xwininfo -id "$window")
  field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
  x=$(field "Absolute upper-left X") y=$(field "Absolute upper-left Y")
  width=$(field Width) height=$(field Height)
  echo "$((x - left)),$((y - top)) $((width + left + right))x$((height + top + bottom))"
}
at_its_place() { [[ "$(outer_geometry)" == "204,106 336x188" ]]; }
wait_for 100 at_its_place || fail "äußere Geometrie $(outer_geometry) statt 204,106 336x188"

# Moved by the user, the window stays where it was put (checked again after the runs, which
# the program handles only after this move).
xdotool windowmove "$window" 400 300
moved() { [[ "$(outer_geometry)" == "399,280 336x188" ]]; }
wait_for 100 moved || fail "verschoben steht das Fenster bei $(outer_geometry) statt 399,280 336x188"

testfile="$work/messung.dat"
# Without -q, inotifywait says on stderr when its watch is set up; only then can it miss nothing.
inotifywait -m -e create -e delete --format '%e %f' "$work" >"$work/events.log" 2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q "Watches established" "$work/watch.log" || fail "inotifywait: $(cat "$work/watch.log")"
# Path field at 64,48 (249 x 21), size field at 64,72 (121 x 21), start button at 8,16.
xdotool mousemove --window "$window" 150 58 click 1 key ctrl+a type "$testfile"
xdotool mousemove --window "$window" 100 82 click 1 key ctrl+a type "300"
# The second click comes while the first run is going; it must wait for it, not overlap it.
xdotool mousemove --window "$window" 80 28 click --repeat 2 --delay 60 1
wait_for 600 sh -c "[ \$(grep -c 'DELETE messung.dat' '$work/events.log') -ge 2 ]" ||
  fail "die Testdatei wurde nicht zweimal angelegt und gelöscht: $(cat "$work/events.log")"
events=$(tr '\n' ' ' <"$work/events.log")
[[ "$events" == "CREATE messung.dat DELETE messung.dat CREATE messung.dat DELETE messung.dat " ]] ||
  fail "die Läufe überlappen oder fehlen: $events"
[[ ! -e "$testfile" ]] || fail "die Testdatei ist noch da"

# The read result is set without a repaint and shows once the run has returned. It reaches
# far further right in its line than any "Lese …MByte" progress text: dark pixels there.
read_result_shown() {
  local darkest
  darkest=$(import -window "$window" -crop 150x13+158+120 +repage -colorspace Gray \
    -format '%[fx:minima]' info:) || return 1
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.5) }'
}
wait_for 100 read_result_shown || {
  import -window root "$artefacts/real_window.png" 2>/dev/null || true
  fail "das Leseergebnis erscheint nicht im Fenster (Bild: $artefacts/real_window.png)"
}
import -window root "$artefacts/real_window.png" 2>/dev/null || true
moved || fail "das Fenster springt nach $(outer_geometry) zurück"

xdotool windowactivate --sync "$window" key alt+F4 || true
ended() { ! kill -0 "$app"; }
wait_for 100 ended || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"
