#!/usr/bin/env bash
# Starts durchsatz.exe --erweitert under Wine on a real X server, as the Start-menu shortcut
# does, on a screen of 144 dpi where its wish for room exceeds the screen: finds the extended
# window by its title and within the screen's work area, reaches the file and size fields
# with Tab, ticks "Prüfen" with Space, starts with Enter, watches the test file come and go,
# starts again with Enter where the run left the focus, gives a long run with Alt and the size
# field's key and stops it with Escape while the focus waits on Stopp, closes the window with
# Alt+F4 and finds these fields kept in the user's application data. Leaves a screenshot in
# the artefact folder.
#   toolbox_real_window_test.sh DURCHSATZ_EXE WINDOW_PROBE_EXE ARTEFACT_FOLDER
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
export DISPLAY=$DURCHSATZ_TEST_DISPLAY
# The window starts with its defaults, and the next test's window too.
settings=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/Durchsatz
[[ "$settings" == "$WINEPREFIX"/*/Durchsatz ]] || { echo "kein Anwendungsdatenordner: $settings" >&2; exit 1; }
# The density of the screen is the user's setting, read by each program as it starts.
desktop='HKCU\Control Panel\Desktop'
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1 || true
  rm -rf "$work" "$settings"
}
trap cleanup EXIT
rm -rf "$settings"
wine reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
source "$(dirname "$0")/../support/shell_helpers.sh"
failure_screenshot=$artefacts/toolbox_real_window_win32_failed.png

wine "$program" --erweitert >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
title='^Durchsatz \(erweitert\)$'
wait_for 300 xdotool search --onlyvisible --name "$title" || fail "kein erweitertes Fenster"
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)
wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1

# "204,106 1280x768" as left,top widthxheight
read -r left top width height < <(wine "$probe" place DurchsatzErweitert | tr ',x\r' '   ')
read -r work_left work_top work_width work_height < <(wine "$probe" work DurchsatzErweitert | tr ',x\r' '   ')
((left >= work_left && top >= work_top && left + width <= work_left + work_width &&
  top + height <= work_top + work_height)) ||
  fail "das Fenster ($left,$top ${width}x$height) ragt aus dem Arbeitsbereich ($work_left,$work_top ${work_width}x$work_height)"
echo "Fenster $left,$top ${width}x$height im Arbeitsbereich $work_left,$work_top ${work_width}x$work_height"
focus() { wine "$probe" focus DurchsatzErweitert | tr -d '\r'; }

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
wait_for 100 sh -c "[ \"\$(wine '$probe' focus DurchsatzErweitert | tr -d '\r')\" = 'Button &Start' ]" ||
  fail "nach dem Lauf liegt der Fokus auf „$(focus)“ statt auf Start"
sleep 1
import -window "$window" "$artefacts/toolbox_real_window_win32.png" 2>/dev/null || true

# Enter again, from where the run left the focus, without the mouse.
xdotool key Return
wait_for 600 sh -c "[ \$(grep -c 'DELETE test.dat' '$work/events.log') -ge 2 ]" ||
  fail "Enter nach dem Lauf startet keinen neuen: $(cat "$work/events.log")"
wait_for 100 sh -c "[ \"\$(wine '$probe' focus DurchsatzErweitert | tr -d '\r')\" = 'Button &Start' ]" ||
  fail "nach dem zweiten Lauf liegt der Fokus auf „$(focus)“ statt auf Start"

# A long run, stopped with Escape while the focus is where the run put it.
xdotool key --delay 50 alt+g ctrl+a type --delay 10 "20000"
xdotool key Return
wait_for 600 sh -c "[ \$(grep -c 'CREATE test.dat' '$work/events.log') -ge 3 ]" ||
  fail "der lange Lauf beginnt nicht: $(cat "$work/events.log")"
wait_for 100 sh -c "[ \"\$(wine '$probe' focus DurchsatzErweitert | tr -d '\r')\" = 'Button St&opp' ]" ||
  fail "während des Laufs liegt der Fokus auf „$(focus)“ statt auf Stopp"
pressed=$(date +%s.%N)
xdotool key Escape
wait_for 300 sh -c "[ \$(grep -c 'DELETE test.dat' '$work/events.log') -ge 3 ]" ||
  fail "Escape beendet den Lauf nicht: $(cat "$work/events.log")"
echo "Escape bis zur gelöschten Datei: $(echo "$(date +%s.%N) - $pressed" | bc) s"
wait_for 100 sh -c "wine '$probe' lines DurchsatzErweitert | grep -q 'Abgebrochen.'" ||
  fail "der lange Lauf wurde nicht abgebrochen: $(wine "$probe" lines DurchsatzErweitert)"

xdotool windowactivate --sync "$window" key alt+F4 || true
wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"

kept=$(tr -d '\r' <"$settings/erweitert.ini" 2>/dev/null) || fail "keine Einstellungen in $settings"
for line in "datei=$(windows_path "$work/test.dat")" "groesse=20000" "pruefen=ja" "direkt=nein"; do
  grep -qxF -- "$line" <<<"$kept" || fail "„$line“ fehlt in den Einstellungen: $kept"
done
