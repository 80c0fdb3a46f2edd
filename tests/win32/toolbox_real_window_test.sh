#!/usr/bin/env bash
# Starts durchsatz.exe --erweitert under Wine on a real X server, as the Start-menu shortcut
# does: finds the extended window by its title, reaches the file and size fields with Tab,
# ticks "Prüfen" with Space, starts with Enter, watches the test file come and go, closes
# the window with Alt+F4 and finds these fields kept in the user's application data. Leaves
# a screenshot in the artefact folder.
#   toolbox_real_window_test.sh DURCHSATZ_EXE ARTEFACT_FOLDER
set -euo pipefail

if [[ -z "${DURCHSATZ_TEST_DISPLAY:-}" ]]; then
  exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
program=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
pids=()
export DISPLAY=$DURCHSATZ_TEST_DISPLAY
# The window starts with its defaults, and the next test's window too.
settings=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/Durchsatz
[[ "$settings" == "$WINEPREFIX"/*/Durchsatz ]] || { echo "kein Anwendungsdatenordner: $settings" >&2; exit 1; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work" "$settings"
}
trap cleanup EXIT
rm -rf "$settings"
source "$(dirname "$0")/../support/shell_helpers.sh"
failure_screenshot=$artefacts/toolbox_real_window_win32_failed.png

wine "$program" --erweitert >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
title='^Durchsatz \(erweitert\)$'
wait_for 300 xdotool search --onlyvisible --name "$title" || fail "kein erweitertes Fenster"
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)

inotifywait -m -e create -e delete --format '%e %f' "$work" >"$work/events.log" 2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q 'Watches established' "$work/watch.log" || fail "inotifywait beobachtet nicht"

# The focus starts on "Laufwerk": Tab leads to the file field, past "Wählen …" to the size,
# past "Anfragen" and "Direkt" to "Prüfen"; Enter starts from there.
xdotool windowactivate --sync "$window"
xdotool key --delay 50 Tab ctrl+a type --delay 10 "$(windows_path "$work/test.dat")"
xdotool key --delay 50 Tab Tab ctrl+a type --delay 10 "64"
xdotool key --delay 50 Tab Tab Tab space Return
wait_for 600 grep -q 'DELETE test.dat' "$work/events.log" ||
  fail "die Testdatei wurde nicht angelegt und gelöscht: $(cat "$work/events.log")"
[[ "$(tr '\n' ' ' <"$work/events.log")" == "CREATE test.dat DELETE test.dat " ]] ||
  fail "unerwartete Dateiereignisse: $(cat "$work/events.log")"
sleep 1
import -window "$window" "$artefacts/toolbox_real_window_win32.png" 2>/dev/null || true

xdotool windowactivate --sync "$window" key alt+F4 || true
wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"

kept=$(tr -d '\r' <"$settings/erweitert.ini" 2>/dev/null) || fail "keine Einstellungen in $settings"
for line in "datei=$(windows_path "$work/test.dat")" "groesse=64" "pruefen=ja" "direkt=nein"; do
  grep -qxF -- "$line" <<<"$kept" || fail "„$line“ fehlt in den Einstellungen: $kept"
done
