#!/usr/bin/env bash
# Opens the extended window on a screen of the size and at the Qt scale factor given, under
# a window manager, and checks that the framed window lies within the screen; where the
# screen has room, the window has the size it asks for. Leaves a screenshot in the artefact
# folder.
set -euo pipefail
program=$1 artefacts=$2 screen=$3 scale=$4
# Always a screen of its own: one that a surrounding session made has another size.
if [[ "${DURCHSATZ_SCREEN_OF_TEST:-}" != "$screen" ]]; then
  DURCHSATZ_SCREEN_OF_TEST=$screen DURCHSATZ_TEST_SCREEN=$screen \
    exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
mkdir -p "$artefacts"
work=$(mktemp -d)
pids=()
# The window keeps its settings under $work as it closes: it has to be gone first.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FEHLER: $BASH_COMMAND (Zeile $LINENO)" >&2' ERR
source "$(dirname "$0")/../support/shell_helpers.sh"
failure_screenshot=$artefacts/toolbox-screen-$screen-$scale-failure.png

export DISPLAY=$DURCHSATZ_TEST_DISPLAY QT_SCALE_FACTOR=$scale
unset QT_QPA_PLATFORM
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

"$program" --erweitert >"$work/program.log" 2>&1 &
pids+=($!)
title='^Durchsatz \(erweitert\)$'
wait_for 100 xdotool search --onlyvisible --name "$title" || fail "kein sichtbares Fenster"
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)
wait_for 100 sh -c "xprop -id $window _NET_FRAME_EXTENTS | grep -q =" || fail "kein Rahmen"

# x y width height of the framed window.
outer_geometry() {
  local left right top bottom info
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  info=$(xwininfo -id "$window")
  field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
  echo "$(($(field "Absolute upper-left X") - left)) $(($(field "Absolute upper-left Y") - top))" \
    "$(($(field Width) + left + right)) $(($(field Height) + top + bottom))"
}
within_screen() {
  local x y width height
  read -r x y width height < <(outer_geometry)
  ((x >= 0 && y >= 0 && x + width <= ${screen%x*} && y + height <= ${screen#*x}))
}
# The window is fitted again once the window manager has framed it: it settles a little later.
wait_for 100 within_screen || fail "das Fenster liegt bei $(outer_geometry), über den Bildschirm $screen hinaus"
client_width=$(xwininfo -id "$window" | sed -n 's/^ *Width: *//p')
wanted=$((860 * scale))
if ((wanted + 40 < ${screen%x*})) && ((client_width != wanted)); then
  fail "das Fenster ist $client_width Pixel breit statt $wanted, obwohl der Bildschirm Platz hat"
fi
# For a human to look at; the test does not depend on it.
import -window root "$artefacts/toolbox-screen-$screen-$scale.png" ||
  echo "kein Bildschirmfoto von $screen bei $scale" >&2
