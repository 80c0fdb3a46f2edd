#!/usr/bin/env bash
# Starts durchsatz on a Wayland desktop with Xwayland, with no platform chosen by the user:
# on unscaled screens the window opens on the X display, on screens scaled by 2 natively
# on Wayland (Xwayland would show it blurred there).
#   platform_choice_test.sh PROGRAM [scaled]
set -euo pipefail
here=$(dirname "$0")
program=$1
mode=${2:-plain}
if [[ "$mode" == plain && -z "${DURCHSATZ_TEST_WAYLAND_DISPLAY:-}" ]]; then
  exec "$here/../../scripts/with-weston" "$0" "$@"
fi
work=$(mktemp -d)
app=""
cleanup() {
  if [[ -n "$app" ]]; then
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"
plugins() { grep -o 'libq[a-z-]*\.so' "/proc/$app/maps" | sort -u | tr '\n' ' '; }
loaded() { grep -q "$1" "/proc/$app/maps"; }

mkdir -m 700 "$work/runtime"
env -i HOME="$work" XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$DURCHSATZ_TEST_WAYLAND_DISPLAY" \
  DISPLAY="$DURCHSATZ_TEST_XWAYLAND_DISPLAY" "$program" >"$work/program.log" 2>&1 &
app=$!

if [[ "$mode" == plain ]]; then
  wait_for 200 env DISPLAY="$DURCHSATZ_TEST_XWAYLAND_DISPLAY" xdotool search --name '^durchsatz$' ||
    fail "kein Fenster auf der X-Anzeige: $(cat "$work/program.log")"
  # The whole test again on screens scaled by 2, beside a Weston of its own; exec would drop
  # the trap, so this run cleans up first.
  cleanup
  app=""
  trap - EXIT
  exec "$here/../../scripts/with-weston" --scale=2 "$0" "$program" scaled
fi

wait_for 200 loaded 'libq\(wayland\|xcb\)' || fail "keine Plattform geladen: $(cat "$work/program.log")"
loaded libqwayland && ! loaded libqxcb || fail "nicht auf Wayland gestartet: $(plugins)"
kill -0 "$app" 2>/dev/null || fail "das Programm ist beendet: $(cat "$work/program.log")"
