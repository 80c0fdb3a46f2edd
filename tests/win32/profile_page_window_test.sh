#!/usr/bin/env bash
# Starts durchsatz.exe --erweitert under Wine on a real X server and drives its profile page
# from another program, by the controls' names as a screen reader or an automation tool finds
# them, and by the keyboard alone: Alt+F shows the page and its controls; a Standard run of
# 64 MiB, 1 pass and 1 s a phase, started with Enter, fills the table's four rows and the
# result box; Alt+K puts that text on the clipboard; Alt+I saves the table as a PNG that this
# machine decodes; Stopp mid-profile removes the file; a full medium (a tmpfs of 8 MiB, which
# needs root) shows the failure and leaves nothing. Leaves a screenshot of the page in the
# artefact folder.
#   profile_page_window_test.sh DURCHSATZ_EXE WINDOW_PROBE_EXE ARTEFACT_FOLDER
set -euo pipefail

if [[ -z "${DURCHSATZ_TEST_DISPLAY:-}" ]]; then
  exec "$(dirname "$0")/../../scripts/with-x-session" "$0" "$@"
fi
program=$1
probe_program=$2
artefacts=$3
mkdir -p "$artefacts"
work=$(mktemp -d)
mkdir "$work/bilder" "$work/voll"
pids=()
export DISPLAY=$DURCHSATZ_TEST_DISPLAY
# The window starts with its defaults and keeps nothing for the next test's.
settings=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/Durchsatz
[[ "$settings" == "$WINEPREFIX"/*/Durchsatz ]] || { echo "kein Anwendungsdatenordner: $settings" >&2; exit 1; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  umount "$work/voll" 2>/dev/null || true
  rm -rf "$work" "$settings"
}
trap cleanup EXIT
rm -rf "$settings"
source "$(dirname "$0")/../support/shell_helpers.sh"
failure_screenshot=$artefacts/profile_page_win32_failed.png

class=DurchsatzErweitert
probe() { wine "$probe_program" "$@" | tr -d '\r'; }
shown() { [[ "$(probe find "$class" "$1")" == sichtbar ]]; }
results() { probe get "$class" Ergebnis; }
results_have() { results | grep -qF -- "$1"; }
created() { grep -c "CREATE $1" "$work/events.log" || true; }
deleted() { grep -c "DELETE $1" "$work/events.log" || true; }
at_least() { [[ $("$1" "$2") -ge $3 ]]; }
row_names=("SEQ1M Q8T1" "SEQ1M Q1T1" "RND4K Q32T1" "RND4K Q1T1")

wine "$program" --erweitert >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
title='^Durchsatz \(erweitert\)$'
wait_for 300 xdotool search --onlyvisible --name "$title" || fail "kein erweitertes Fenster"
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)

inotifywait -m -e create -e delete --format '%e %f' "$work" >"$work/events.log" 2>"$work/watch.log" &
pids+=($!)
wait_for 100 grep -q 'Watches established' "$work/watch.log" || fail "inotifywait beobachtet nicht"

# The tab is found by its name; its page waits behind it until Alt+F, which hides the other
# test and gives the focus to the page's first field.
shown Profil || fail "kein Reiter „Profil“"
! shown "Alle starten" || fail "„Alle starten“ ist schon vor Alt+F zu sehen"
# Keys sent before the window gave its first field the focus would go nowhere.
focused_field() { [[ "$(probe focused "$class")" == "$1" ]]; }
xdotool windowactivate --sync "$window"
wait_for 100 focused_field Laufwerk ||
  fail "der Fokus liegt auf „$(probe focused "$class")“ statt auf „Laufwerk“"
xdotool key alt+f
for name in Voreinstellung Testgröße Durchgänge Sekunden "Alle starten" Stopp Kopieren \
  "Bild speichern …"; do
  wait_for 50 shown "$name" || fail "„$name“ ist nach Alt+F nicht zu sehen"
done
! shown Datei || fail "der andere Test bleibt neben der Seite zu sehen"
focused_field Voreinstellung ||
  fail "nach Alt+F liegt der Fokus auf „$(probe focused "$class")“ statt auf „Voreinstellung“"

# The page measures on the window's test file, typed into the other test's field.
probe set "$class" Datei "$(windows_path "$work/profil.dat")"
probe set "$class" Testgröße 64
probe set "$class" Durchgänge 1
probe set "$class" Sekunden 1
xdotool key Return
wait_for 1200 at_least deleted profil.dat 1 || fail "der Lauf endet nicht: $(cat "$work/events.log")"
[[ "$(tr '\n' ' ' <"$work/events.log")" == "CREATE profil.dat DELETE profil.dat " ]] ||
  fail "unerwartete Dateiereignisse: $(cat "$work/events.log")"
wait_for 100 results_have "RND4K Q1T1" || fail "kein Ergebnis: $(results)"

table=$(probe table "$class")
[[ "$(head -n 1 <<<"$table")" == Test$'\t'"Lesen MiB/s"$'\t'*$'\t'"Schreiben p99 µs" ]] ||
  fail "die Spalten nennen ihre Einheiten nicht: $(head -n 1 <<<"$table")"
text=$(results)
for row in 0 1 2 3; do
  name=${row_names[$row]}
  # The name, then reading and writing: MiB/s, IOPS, mean and p99 latency in µs.
  grep -qE "^$name(	[0-9][0-9.,]*){8}$" <<<"$(sed -n "$((row + 2))p" <<<"$table")" ||
    fail "Zeile $((row + 1)) der Tabelle ist nicht gefüllt: $table"
  grep -qE "^$name( +[0-9][0-9.,]*){8}$" <<<"$text" || fail "„$name“ fehlt im Ergebnis: $text"
done
grep -qF 'Voreinstellung „Standard“, Testdatei 64 MByte, je Phase 1 s, 1 Durchgang, Direkt.' \
  <<<"$text" || fail "die Einstellungen fehlen im Ergebnis: $text"
sleep 0.5
import -window "$window" "$artefacts/profile_page_win32.png" 2>/dev/null || true

# Alt+K copies what the result box shows, Alt+I saves it as a picture.
xdotool key alt+k
copied() { [[ "$(probe clipboard)" == "$text" ]]; }
wait_for 50 copied || fail "in der Zwischenablage steht „$(probe clipboard)“ statt des Ergebnisses"
picture=$work/bilder/profil.png
xdotool key alt+i
probe save "Bild speichern" "$(windows_path "$picture")" || fail "kein Dialog „Bild speichern“"
wait_for 100 results_have "Gespeichert: $(windows_path "$picture")" ||
  fail "das Bild wurde nicht gespeichert: $(results)"
[[ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
  fail "$picture ist kein PNG"
# Decoded whole, as a damaged file's warnings count as failures: its head alone tells its size.
shape=$(identify -regard-warnings -format '%m %w %h' "$picture") || fail "$picture ist beschädigt"
read -r format width height <<<"$shape"
lines=$(wc -l <<<"$text")
[[ $format == PNG ]] && ((width > 600 && height > 12 * lines)) ||
  fail "das Bild ($format ${width}x$height) fasst die $lines Zeilen nicht"
# Dark text on white, not an empty picture.
ink=$(convert -regard-warnings "$picture" -colorspace gray -format '%[fx:mean]' info:) ||
  fail "$picture lässt sich nicht lesen"
(($(bc <<<"$ink > 0.6 && $ink < 0.995"))) || fail "das Bild zeigt keinen Text (Helligkeit $ink)"

# Stopp by its name in the middle of the profile, once the first cell is filled.
probe set "$class" Sekunden 3
xdotool key alt+a
wait_for 600 at_least created profil.dat 2 || fail "der zweite Lauf beginnt nicht"
first_cell() { probe table "$class" | sed -n 2p | cut -f 2- | grep -qE '(^|	)[0-9]'; }
wait_for 600 first_cell || fail "die erste Zelle füllt sich nicht: $(probe table "$class")"
probe click "$class" Stopp
wait_for 300 at_least deleted profil.dat 2 || fail "Stopp löscht die Testdatei nicht: $(cat "$work/events.log")"
wait_for 100 results_have "Abgebrochen." || fail "der Lauf wurde nicht abgebrochen: $(results)"
[[ ! -e "$work/profil.dat" ]] || fail "die Testdatei ist noch da"

# A full medium: the failure in the command line's words, and nothing left on it.
if [[ $(id -u) -eq 0 ]]; then
  mount -t tmpfs -o size=8m tmpfs "$work/voll"
  full=$work/voll/profil.dat
  probe set "$class" Datei "$(windows_path "$full")"
  probe set "$class" Sekunden 1
  xdotool key alt+a
  wait_for 600 results_have "Die angelegte Testdatei wurde wieder gelöscht." ||
    fail "der Lauf auf dem vollen Datenträger sagt nichts: $(results)"
  results | grep -qE "$(windows_path "$full" | sed 's/\\/\\\\/g'): (Zu wenig Speicherplatz|E/A-Fehler 112)" ||
    fail "der Fehler des vollen Datenträgers fehlt: $(results)"
  [[ -z "$(ls -A "$work/voll")" ]] || fail "auf dem vollen Datenträger bleibt: $(ls -A "$work/voll")"
else
  echo "ohne root kein voller Datenträger"
fi

xdotool windowactivate --sync "$window" key alt+F4 || true
wait_for 100 sh -c "! kill -0 $app" || fail "das Programm endet nicht nach dem Schließen"
set +e
wait "$app"
code=$?
set -e
[[ $code -eq 0 ]] || fail "Exitcode $code statt 0: $(cat "$work/program.log")"
