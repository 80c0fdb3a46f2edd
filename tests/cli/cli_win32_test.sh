#!/usr/bin/env bash
# durchsatz-cli.exe started under Wine as a user would start it, on a folder of this machine
# (drive Z: is the root): a run, a failure, and --json. Arguments: the Wine starter, the program.
set -euo pipefail
wine_run=$1
program=$2
# On tmpfs where there is one with room for the runs, so that the disk's speed plays no
# part. The program's output goes elsewhere: a full test folder must not swallow the message
# that says so.
base=/dev/shm
room_mib() { df -Pm "$1" 2>/dev/null | awk 'NR == 2 { print $4 }'; }
[[ -d $base && -w $base && $(room_mib "$base") -ge 512 ]] || base=${TMPDIR:-/tmp}
folder=$(mktemp -d -p "$base")
output=$(mktemp -d)
on_root=""
trap 'rm -rf "$folder" "$output" ${on_root:+"$on_root"}' EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"
windows_folder=$(windows_path "$folder")

# A run with its two result lines; the test file is gone afterwards.
# Enough blocks that the rates say something.
run_program "$windows_folder\\Prüfung ä.dat" 100
[[ $status -eq 0 ]] || fail "Lauf endete mit $status: $(cat "$output/err.txt" "$output/out.txt")"
grep -Eqx 'Dauer Schreiben: [^ ]+( [^ ]+)? Rate : *-?[0-9]+\.[0-9]{3}MByte/s' "$output/out.txt" \
  || fail "keine Schreibzeile: $(cat "$output/out.txt")"
grep -Eqx 'Dauer Lesen: [^ ]+( [^ ]+)? Rate : *-?[0-9]+\.[0-9]{3}MByte/s' "$output/out.txt" \
  || fail "keine Lesezeile: $(cat "$output/out.txt")"
[[ $(wc -l <"$output/out.txt") -eq 2 ]] || fail "mehr als zwei Zeilen: $(cat "$output/out.txt")"
[[ -z $(ls -A "$folder") ]] || fail "Testdatei blieb liegen"

# Nothing a run asks of the volume needs an administrator. Wine says so on stderr where a call
# would read the volume's device, for its drive Z: itself, the root file system (not a file
# system mounted below it, as the tmpfs above).
for candidate in /var/tmp "${TMPDIR:-/tmp}"; do
  [[ $(findmnt -n -o TARGET -T "$candidate") == / ]] || continue
  on_root=$(mktemp -d -p "$candidate")
  for json in '' --json; do
    run_program $json "$(windows_path "$on_root")\\test.dat" 2
    [[ $status -eq 0 && ! -s "$output/err.txt" ]] \
      || fail "Lauf $json auf $on_root: $status $(cat "$output/err.txt")"
  done
  rmdir "$on_root"
  on_root=""
  break
done

# Flushed, past the system's cache, twice: FlushFileBuffers and unbuffered handles take our
# page-aligned block, and the spread of the two runs follows.
run_program --sync --direct --runs 2 "$windows_folder\\test.dat" 100
[[ $status -eq 0 ]] || fail "--sync --direct endete mit $status: $(cat "$output/err.txt")"
grep -Eq '^Schreiben: min [0-9.]+, Median [0-9.]+, max [0-9.]+ MByte/s$' "$output/out.txt" \
  || fail "keine Spanne: $(cat "$output/out.txt")"
[[ ! -e "$folder/test.dat" ]] || fail "Testdatei blieb liegen"

# What can never be a test file is a usage error with its reason, in one line, before
# anything is opened: the names reach the system in UTF-8 ("Ordner ä" is found), a device
# name is one in any folder, and a missing folder is named where it begins.
mkdir "$folder/Ordner ä"
printf 'bleibt' >"$folder/daten.txt"
device=' ist ein Gerät, keine Datei; der Test würde es überschreiben.'
refusals=(
  "$windows_folder\\Ordner ä" "„$windows_folder\\Ordner ä“ ist ein Ordner."
  'NUL' "„NUL“$device"
  'con' "„con“$device"
  'COM1' "„COM1“$device"
  "$windows_folder\\nul.txt" "„$windows_folder\\nul.txt“$device"
  '\\.\PhysicalDrive0' '„\\.\PhysicalDrive0“'"$device"
  '' 'Keine Testdatei angegeben.'
  "$windows_folder\\fehlt\\tiefer\\test.dat" "Der Ordner „$windows_folder\\fehlt“ existiert nicht."
  "$windows_folder\\a"$'\n'"b"$'\t'"c"$'\e'"[2Jd\\test.dat"
  "„$windows_folder\\a\\nb\\tc\\x1b[2Jd\\test.dat“ ist kein gültiger Dateiname: Windows erlaubt darin keine Steuerzeichen und keines der Zeichen < > \" | ? *."
  "$windows_folder\\was?.dat"
  "„$windows_folder\\was?.dat“ ist kein gültiger Dateiname: Windows erlaubt darin keine Steuerzeichen und keines der Zeichen < > \" | ? *."
  "$windows_folder\\daten.txt\\test.dat" "„$windows_folder\\daten.txt“ ist eine Datei, kein Ordner."
)
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
  path=${refusals[i]} said=${refusals[i + 1]}
  for overwrite in '' --overwrite; do
    run_program $overwrite "$path" 1
    [[ $status -eq 2 && $(cat "$output/err.txt") == "durchsatz-cli: $said" && ! -s "$output/out.txt" ]] \
      || fail "$path $overwrite: $status $(cat "$output/err.txt")"
    [[ $(ls -A "$folder" | sort | tr '\n' '/') == "Ordner ä/daten.txt/" && $(cat "$folder/daten.txt") == bleibt ]] \
      || fail "$path $overwrite: übrig: $(ls -A "$folder")"
  done
done
rmdir "$folder/Ordner ä"
rm "$folder/daten.txt"

# --json parses, names the volume and knows nothing of a page cache. (Wine tells the file
# system of its drives only, not of a tmpfs mounted below one.)
run_program --json "$windows_folder\\test.dat" 100
[[ $status -eq 0 ]] || fail "--json endete mit $status: $(cat "$output/err.txt")"
jq -e '.size_mib == 100 and (.file_system == null or (.file_system | type == "string"))
       and (.device | startswith("Z:") or startswith("\\\\?\\Volume"))
       and .runs[0].cached_before_read == null and .runs[0].write.mib_per_s > 0 and .read.median > 0' "$output/out.txt" >/dev/null \
  || fail "JSON: $(cat "$output/out.txt")"

# A file that holds data stays as it was, before anything is opened; --overwrite lets the
# run use it, and then it is gone.
printf 'bleibt' >"$folder/daten.txt"
run_program "$windows_folder\\daten.txt" 1
[[ $status -eq 2 && $(cat "$output/err.txt") == "durchsatz-cli: $windows_folder\\daten.txt: Die Datei enthält schon Daten (6 Bytes); der Test würde sie überschreiben und löschen. --overwrite erlaubt das." ]] \
  || fail "Datei mit Daten: $status $(cat "$output/err.txt")"
[[ $(cat "$folder/daten.txt") == bleibt ]] || fail "Datei mit Daten wurde verändert"
run_program --overwrite "$windows_folder\\daten.txt" 1
[[ $status -eq 0 && ! -e "$folder/daten.txt" ]] || fail "--overwrite: $status $(cat "$output/err.txt")"

# --help fits a console 80 wide, which wraps a line that fills it.
run_program --help
widest=$(LC_ALL=C.UTF-8 wc -L <"$output/out.txt")
[[ $status -eq 0 && $widest -le 79 ]] || fail "--help ist $widest Zeichen breit"

# --trace and --plot on a Z: folder: a trace of both phases and a picture naming the path,
# nothing else left behind; a folder that does not exist is refused before the run.
run_program --trace "$windows_folder\\verlauf.csv" --plot "$windows_folder\\bild ä.svg" "$windows_folder\\test.dat" 100
[[ $status -eq 0 ]] || fail "--trace --plot endete mit $status: $(cat "$output/err.txt")"
[[ $(head -1 "$folder/verlauf.csv") == "run,phase,start_s,end_s,mbyte_done,mbyte_per_s" ]] \
  || fail "Kopf des Verlaufs: $(head -1 "$folder/verlauf.csv")"
grep -Eq '^1,write,0\.000000,[0-9]+\.[0-9]{6},[0-9]+,[0-9]+\.[0-9]{3}$' "$folder/verlauf.csv" \
  && grep -Eq '^1,read,[0-9.]+,[0-9.]+,100,[0-9.]+$' "$folder/verlauf.csv" \
  || fail "Verlauf: $(cat "$folder/verlauf.csv")"
grep -Fq "Durchsatz: $windows_folder\\test.dat</text>" "$folder/bild ä.svg" \
  || fail "Bild ohne Pfad: $(head -c 2000 "$folder/bild ä.svg")"
[[ $(ls -A "$folder" | sort | tr '\n' '/') == "bild ä.svg/verlauf.csv/" ]] \
  || fail "übrig: $(ls -A "$folder")"
run_program --trace "$windows_folder\\fehlt\\v.csv" "$windows_folder\\test.dat" 1
[[ $status -eq 2 && $(cat "$output/err.txt") == *"(--trace) lässt sich nicht anlegen: "* ]] \
  || fail "--trace in fehlendem Ordner: $status $(cat "$output/err.txt")"
[[ ! -e "$folder/test.dat" ]] || fail "Testdatei trotz falschem Aufruf angelegt"
# A device is no file to write a trace to: its name in any folder and with any extension,
# a \\.\ path. Refused before the run, in the words the command line uses on Linux.
for device in "$windows_folder\\nul.svg" 'COM1' 'con.csv' '\\.\PhysicalDrive0'; do
  run_program --plot "$device" "$windows_folder\\test.dat" 1
  [[ $status -eq 2 && $(cat "$output/err.txt") == "durchsatz-cli: Die Datei „$device“ (--plot) ist ein Gerät; Ausgaben schreibt Durchsatz nur in gewöhnliche Dateien." ]] \
    || fail "--plot auf $device: $status $(cat "$output/err.txt")"
  [[ -z $(ls -A "$folder" | grep -v '^bild ä.svg$\|^verlauf.csv$') ]] \
    || fail "Testdatei trotz Gerät als Bild angelegt: $(ls -A "$folder")"
done
# An output under the test file's name, in other letter case or through "..", is refused:
# the test would delete it, or it would stand in the test file's place afterwards.
mkdir "$folder/unter"
for spelt in "$windows_folder\\TEST.DAT" "$windows_folder\\unter\\..\\test.dat" "$windows_folder\\Test.dat.2"; do
  run_program --trace "$spelt" "$windows_folder\\test.dat" 1
  [[ $status -eq 2 && $(cat "$output/err.txt") == "durchsatz-cli: Die Datei „$spelt“ (--trace) ist "*"; eine Ausgabe braucht einen eigenen Namen." ]] \
    || fail "--trace $spelt: $status $(cat "$output/err.txt")"
  [[ $(ls -A "$folder" | sort | tr '\n' '/') == "bild ä.svg/unter/verlauf.csv/" ]] \
    || fail "übrig nach --trace $spelt: $(ls -A "$folder")"
done
rmdir "$folder/unter"

# Thresholds and metrics on Windows: a shortfall ends with 4 and says so in its line, and the
# metrics name the path with its backslashes escaped, in a file that promtool accepts, put in
# place by the rename over the one before.
printf 'alt\n' >"$folder/messung.prom"
run_program --min-read 100000000 --prometheus "$windows_folder\\messung.prom" "$windows_folder\\test.dat" 4
[[ $status -eq 4 ]] || fail "--min-read endete mit $status: $(cat "$output/err.txt")"
grep -Eqx 'Lesen: [0-9.,]+ MByte/s, verlangt mindestens 100\.000\.000\.' "$output/err.txt" \
  || fail "keine Zeile zur Schwelle: $(cat "$output/err.txt")"
escaped=${windows_folder//\\/\\\\}
grep -Fq "durchsatz_exit_code{path=\"$escaped\\\\test.dat\"," "$folder/messung.prom" \
  || fail "Messwerte ohne den Pfad: $(cat "$folder/messung.prom")"
grep -Eq '^durchsatz_exit_code\{.*\} 4$' "$folder/messung.prom" \
  || fail "Messwerte ohne den Exit-Status: $(cat "$folder/messung.prom")"
if command -v promtool >/dev/null; then
  promtool check metrics <"$folder/messung.prom" >"$output/promtool.txt" 2>&1 \
    || fail "promtool: $(cat "$output/promtool.txt")"
fi
[[ $(ls -A "$folder" | sort | tr '\n' '/') == "bild ä.svg/messung.prom/verlauf.csv/" ]] \
  || fail "übrig nach --prometheus: $(ls -A "$folder")"
