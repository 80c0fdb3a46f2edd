#!/usr/bin/env bash
# Starts durchsatz.exe under Wine on a real X server with a window manager, as a user would:
# finds its window by its title, checks its place and size as Windows sees them, types a path
# on a Linux folder and a size with the keyboard, starts a test and watches the test file come
# and go, makes a run fail and reads the error box, dismisses it, closes the window with
# Alt+F4 and checks the exit code; then starts it maximised and minimised as a shortcut
# would, and checks the window's state. Leaves a screenshot in the artefact folder.
#   real_window_test.sh DURCHSATZ_EXE WINDOW_PROBE_EXE ARTEFACT_FOLDER
set -euo pipefail

if [[ -z "${DURCHSATZ_TEST_DISPLAY:-}" ]]; then
  exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
program=$1
probe=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"
failure_screenshot=$artefacts/real_window_win32_failed.png

export DISPLAY=$DURCHSATZ_TEST_DISPLAY

wine "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 300 xdotool search --onlyvisible --name '^durchsatz$' || fail "kein Fenster"
window=$(xdotool search --onlyvisible --name '^durchsatz$' | head -n 1)
place=$(wine "$probe" place TForm1 | tr -d '\r')
[[ "$place" == "204,106 336x188" ]] || fail "Platz und Größe $place statt 204,106 336x188"

testfile="$work/messung.dat"
inotifywait -m -e create -e delete --format '%e %f' "$work" >"$work/events.log" 2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q 'Watches established' "$work/watch.log" || fail "inotifywait beobachtet nicht"

# The focus starts on "Test starten"; Tab leads to the path field, the choose button and the
# size field, each field with its text selected.
xdotool windowactivate --sync "$window"
xdotool key --delay 50 Tab type --delay 20 "$(windows_path "$testfile")"
# Enough blocks that neither phase ends within the clock's millisecond.
xdotool key --delay 50 Tab Tab type --delay 20 "100"
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab space
wait_for 300 grep -q 'DELETE messung.dat' "$work/events.log" ||
  fail "die Testdatei wurde nicht angelegt und gelöscht: $(cat "$work/events.log")"
[[ "$(tr '\n' ' ' <"$work/events.log")" == "CREATE messung.dat DELETE messung.dat " ]] ||
  fail "unerwartete Dateiereignisse: $(cat "$work/events.log")"
import -frame -window "$window" "$artefacts/real_window_win32.png" 2>/dev/null || true

# A folder that does not exist: the run fails at the create, and the box says so.
xdotool key --delay 50 Tab ctrl+a type --delay 20 "$(windows_path "$work/fehlt/messung.dat")"
xdotool key --delay 50 shift+Tab space
box=$(wine "$probe" box durchsatz | tr -d '\r') || fail "kein Fehlerfenster"
[[ "$box" == "Ungültiger Dateiname." ]] || fail "Fehlertext „$box“"
xdotool key --delay 50 Return
wine "$probe" gone durchsatz || fail "das Fehlerfenster bleibt"

xdotool windowactivate --sync "$window" key alt+F4 || true
wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"

# The start show state a shortcut hands over: 3 opens maximised, 7 minimised without taking
# the focus, any other (here 2, which "start /min" gives) at the stored place.
for way in 3:maximiert 7:minimiert 2:normal; do
  wine "$probe" start "${way%%:*}" "$(winepath -w "$program")" >"$work/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  state=$(wine "$probe" state TForm1 | tr -d '\r')
  [[ "$state" == "${way#*:}" ]] || fail "mit Anzeigezustand ${way%%:*} ist das Fenster $state"
  wine "$probe" close TForm1 || fail "kein Fenster zu schließen (${way%%:*})"
  wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht (${way%%:*})"
  set +e
  wait "$app"
  code=$?
  set -e
  [[ $code -eq 0 ]] || fail "Exitcode $code statt 0 (${way%%:*})"
done
