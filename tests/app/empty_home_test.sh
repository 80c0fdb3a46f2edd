#!/usr/bin/env bash
# Starts durchsatz as a new user would, with an empty home folder and empty XDG folders, on a
# real X server: chooses the test file in the file dialog, runs a test on it and closes the
# window. Afterwards the home and XDG folders hold nothing but what the display's libraries
# cache (fontconfig's and Mesa's caches): the window keeps no settings between runs. Then the
# extended window, whose file dialog is opened and cancelled, leaves its own settings file
# and nothing else.
#   empty_home_test.sh PROGRAM
set -euo pipefail

if [[ -z "${DURCHSATZ_TEST_DISPLAY:-}" ]]; then
  exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
program=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"

home=$work/home
xdg=$work/xdg
mkdir -p "$home" "$xdg"/{config,cache,data,state} "$work/messung"
mkdir -m 700 "$xdg/runtime"
# Nothing of the test's own environment: a fresh login's, with these folders; only the
# sanitizers' options stay, or their build would report the system libraries' own leaks.
sanitizers=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  if [[ -n "${!name:-}" ]]; then sanitizers+=("$name=${!name}"); fi
done
start() {
  env -i "${sanitizers[@]}" PATH=/usr/bin:/bin DISPLAY="$DURCHSATZ_TEST_DISPLAY" HOME="$home" \
    XDG_CONFIG_HOME="$xdg/config" XDG_CACHE_HOME="$xdg/cache" XDG_DATA_HOME="$xdg/data" \
    XDG_STATE_HOME="$xdg/state" XDG_RUNTIME_DIR="$xdg/runtime" \
    "$program" "$@" </dev/null >"$work/program.log" 2>&1 &
  app=$!
  pids+=("$app")
}
# On a loaded machine the window manager now and then misses the first Alt+F4 that follows
# a dialog (the window active, the program idle in its loop): ask again until it ends.
ask_to_close() {
  xdotool windowactivate --sync "$1" key alt+F4 || true
  wait_for 20 sh -c "! kill -0 $app"
}
close_and_check_exit() {
  wait_for 5 ask_to_close "$1" ||
    fail "das Programm endet nicht nach dem Schließen ($(xdotool getwindowname "$1" 2>&1), $(cat /proc/$app/wchan 2>&1)): $(cat "$work/program.log")"
  set +e
  wait "$app"
  local code=$?
  set -e
  [[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"
}
# fontconfig fills its cache where the system's is stale, Mesa its shader cache.
files_left() {
  (cd "$work" && find home xdg -mindepth 1 -not -type d |
    grep -Ev '^xdg/cache/(fontconfig|mesa_shader_cache[^/]*)/' || true)
}

start
export DISPLAY=$DURCHSATZ_TEST_DISPLAY
wait_for 100 xdotool search --onlyvisible --name '^durchsatz$' || fail "kein sichtbares Fenster"
window=$(xdotool search --onlyvisible --name '^durchsatz$' | head -n 1)
windows() { xdotool search --onlyvisible --pid "$app" | wc -l; }

testfile=$work/messung/test.dat
inotifywait -m -e create -e delete --format '%e %f' "$work/messung" >"$work/events.log" \
  2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q "Watches established" "$work/watch.log" || fail "inotifywait: $(cat "$work/watch.log")"

# "Temporäre Datei auswählen" at 168,16 (145 x 25); the dialog opens with the focus in its
# name field.
xdotool windowactivate --sync "$window" mousemove --window "$window" 240 28 click 1
wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $app | wc -l) -ge 2 ]" ||
  fail "kein Dateidialog"
sleep 0.5
xdotool type "$testfile"
xdotool key Return
wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $app | wc -l) -eq 1 ]" ||
  fail "der Dateidialog bleibt offen ($(windows) Fenster)"

# Size field at 64,72 (121 x 21), start button at 8,16: the confirmed path is the test file.
xdotool mousemove --window "$window" 100 82 click 1 key ctrl+a type "2"
xdotool mousemove --window "$window" 80 28 click 1
wait_for 300 grep -q 'DELETE test.dat' "$work/events.log" ||
  fail "der Test lief nicht auf der im Dialog gewählten Datei: $(cat "$work/events.log")"

close_and_check_exit "$window"
left=$(files_left)
[[ -z "$left" ]] || fail "das Fenster hinterlässt Dateien: $(echo $left)"

# The focus starts on "Laufwerk"; Tab Tab reaches "Wählen …".
start --erweitert
title='^Durchsatz \(erweitert\)$'
wait_for 100 xdotool search --onlyvisible --name "$title" || fail "kein erweitertes Fenster"
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)
xdotool windowactivate --sync "$window" key --delay 50 Tab Tab space
wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $app | wc -l) -ge 2 ]" ||
  fail "kein Dateidialog im erweiterten Fenster"
sleep 0.5
xdotool key Escape
wait_for 100 sh -c "[ \$(xdotool search --onlyvisible --pid $app | wc -l) -eq 1 ]" ||
  fail "der Dateidialog des erweiterten Fensters bleibt offen"
close_and_check_exit "$window"
left=$(files_left)
[[ "$left" == "xdg/config/durchsatz/erweitert.conf" ]] ||
  fail "statt nur seiner Einstellungen hinterlässt das erweiterte Fenster: $(echo $left)"
