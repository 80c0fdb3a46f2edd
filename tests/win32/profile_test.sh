#!/usr/bin/env bash
# Starts durchsatz.exe under Wine on a real X server, chooses the test file in the file
# dialog with the keyboard, runs a test on it and closes the window. Afterwards no file in
# the user's profile is new or changed: the window keeps nothing between runs. The dialog's
# own history in the registry is the system's, not ours.
#   profile_test.sh DURCHSATZ_EXE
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
export DISPLAY=$DURCHSATZ_TEST_DISPLAY

profile=$(winepath -u "$(wine cmd /c echo %USERPROFILE% | tr -d '\r')")
[[ -d "$profile" ]] || fail "kein Benutzerprofil: $profile"
# The other tests' temporary folders come and go in the system's temporary folders there
# while this one runs.
changed_in_profile() {
  find "$profile" \( -path "$profile/Temp" -o -path "$profile/AppData/Local/Temp" \) -prune \
    -o -newer "$work/start" -print
}
touch "$work/start"
sleep 1  # file times of a coarse clock must tell the start from what follows

wine "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
wait_for 300 xdotool search --onlyvisible --name '^durchsatz$' || fail "kein Fenster"
window=$(xdotool search --onlyvisible --name '^durchsatz$' | head -n 1)

testfile=$work/messung.dat
inotifywait -m -e create -e delete --format '%e %f' "$work" >"$work/events.log" 2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q 'Watches established' "$work/watch.log" || fail "inotifywait beobachtet nicht"

# The focus starts on "Test starten"; Tab Tab reaches "Temporäre Datei auswählen", whose
# dialog opens with the focus in its name field.
xdotool windowactivate --sync "$window"
xdotool key --delay 50 Tab Tab space
dialog_open() { [[ $(xdotool search --onlyvisible --pid "$app" | wc -l) -ge 2 ]]; }
wait_for 300 dialog_open || fail "kein Dateidialog"
sleep 0.5
xdotool type --delay 20 "$(windows_path "$testfile")"
xdotool key Return
wait_for 100 sh -c "! { [ \$(xdotool search --onlyvisible --pid $app | wc -l) -ge 2 ]; }" ||
  fail "der Dateidialog bleibt offen"

# The size field follows the button; back to "Test starten" from there.
xdotool windowactivate --sync "$window"
xdotool key --delay 50 Tab type --delay 20 "16"
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab space
wait_for 300 grep -q 'DELETE messung.dat' "$work/events.log" ||
  fail "der Test lief nicht auf der im Dialog gewählten Datei: $(cat "$work/events.log")"

xdotool windowactivate --sync "$window" key alt+F4 || true
wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"

changed=$(changed_in_profile | sed "s|^$profile/||")
[[ -z "$changed" ]] || fail "im Profil neu oder geändert: $(echo $changed)"
