#!/usr/bin/env bash
# durchsatz-cli.exe's time-based phases under Wine on a folder of this machine (drive Z: is
# the root): random 4 KiB with 8 requests in flight on two threads through the completion
# port and one request at a time with a mixed phase, the profile, a bad value, a disk that
# fills while the file is laid out, and Ctrl-C in a phase. Arguments: the Wine starter, the
# program.
set -euo pipefail
wine_run=$1
program=$2
folder=$(mktemp -d)
output=$(mktemp -d)
cleanup() {
  umount "$folder/voll" 2>/dev/null || true
  rm -rf "$folder" "$output"
}
trap cleanup EXIT
windows_folder="Z:${folder//\//\\}"

source "$(dirname "$0")/../support/shell_helpers.sh"

run() {
  status=0
  "$wine_run" "$program" "$@" </dev/null >"$output/out" 2>"$output/err" || status=$?
  tr -d '\r' <"$output/out" >"$output/out.txt"
  tr -d '\r' <"$output/err" >"$output/err.txt"
}

run --access random --block 4K --queue 8 --threads 2 --seconds 0,5 --json \
  "$windows_folder\\test.dat" 16
[[ $status -eq 0 ]] || fail "Q8T2 endete mit $status: $(cat "$output/err.txt")"
jq -e '.engine == "iocp" and (.phases | length) == 2
       and all(.phases[]; .name == "RND4K Q8T2" and .iops > 0 and .latency_us.p99 > 0
                          and .latency_us.p50 <= .latency_us.p99)
       and .phases[0].writes > 0 and .phases[0].reads == 0
       and .phases[1].reads > 0 and .phases[1].writes == 0' "$output/out.txt" >/dev/null \
  || fail "JSON Q8T2: $(cat "$output/out.txt")"
[[ -z $(ls -A "$folder") ]] || fail "Testdatei blieb liegen (Q8T2)"

run --access random --block 4K --seconds 0,5 --mix 70 "$windows_folder\\test.dat" 16
[[ $status -eq 0 ]] || fail "Q1T1 endete mit $status: $(cat "$output/err.txt")"
figures=': [0-9.]+,[0-9] MByte/s · [0-9.]+ IOPS · Latenz µs Mittel [0-9.,]+ · p99 [0-9.,]+$'
grep -Eq "^RND4K Q1T1 Schreiben$figures" "$output/out.txt" || fail "Text: $(cat "$output/out.txt")"
grep -Eq "^RND4K Q1T1 Lesen$figures" "$output/out.txt" || fail "Text: $(cat "$output/out.txt")"
grep -Eq "^RND4K Q1T1 Gemischt \(70 % Lesen\)$figures" "$output/out.txt" \
  || fail "Text: $(cat "$output/out.txt")"

run --profile --runs 1 --seconds 0,1 --json "$windows_folder\\test.dat" 8
[[ $status -eq 0 ]] || fail "--profile endete mit $status: $(cat "$output/err.txt")"
jq -e '[.profile[].name] == ["SEQ1M Q8T1","SEQ1M Q1T1","RND4K Q32T1","RND4K Q1T1",
                              "SEQ1M Q8T1","SEQ1M Q1T1","RND4K Q32T1","RND4K Q1T1"]
       and [.profile[].kind] == [range(4) | "read"] + [range(4) | "write"]
       and all(.profile[]; .iops > 0)' "$output/out.txt" >/dev/null \
  || fail "JSON --profile: $(cat "$output/out.txt")"

# Through a pipe the profile's progress stays away: UTF-8 text, no escape sequence and no
# carriage return but the one of each line's end; the same for a refusal on standard error.
clean_text() {
  iconv -f UTF-8 -t UTF-8 "$1" >/dev/null || fail "kein UTF-8: $(od -c "$1" | head)"
  ! grep -q $'\e' "$1" || fail "Steuerzeichen: $(od -c "$1" | head)"
  ! grep -q $'\r.' "$1" || fail "Wagenrücklauf mitten in einer Zeile: $(od -c "$1" | head)"
}
"$wine_run" "$program" --profile --preset alltag --runs 2 --seconds 0,5 "$windows_folder\\test.dat" 8 \
  </dev/null 2>"$output/err" | cat >"$output/out"
clean_text "$output/out"
grep -q '^Voreinstellung „Alltag“, Testdatei 8 MByte, je Phase 0,5 s, Median aus 2' "$output/out" \
  && grep -q '^Durchgängen, ' "$output/out" && grep -q 'p99 µs' "$output/out" \
  || fail "Profil: $(cat "$output/out")"
printf 'Daten' >"$folder/Maß.dat"
"$wine_run" "$program" "$windows_folder\\Maß.dat" 1 </dev/null 2>&1 >/dev/null | cat >"$output/err" || true
clean_text "$output/err"
grep -q 'Maß.dat: Die Datei enthält schon Daten (5 Bytes); der Test würde sie überschreiben und löschen' \
  "$output/err" || fail "Ablehnung: $(cat "$output/err")"
rm "$folder/Maß.dat"

run --threads 65 "$windows_folder\\test.dat"
[[ $status -eq 2 ]] || fail "--threads 65 endete mit $status"
grep -q "^durchsatz-cli: Die Option „--threads“ erwartet eine Anzahl von 1 bis 64, nicht „65“.$" \
  "$output/err.txt" || fail "Fehlertext: $(cat "$output/err.txt")"
[[ -z $(ls -A "$folder") ]] || fail "Testdatei nach falschem Aufruf"

if [[ $(id -u) -eq 0 ]]; then
  mkdir "$folder/voll"
  mount -t tmpfs -o size=4m tmpfs "$folder/voll"
  run --access random --block 4K --queue 8 "$windows_folder\\voll\\test.dat" 8
  [[ $status -eq 1 ]] || fail "voller Datenträger endete mit $status"
  grep -Eq "^durchsatz-cli: .*test.dat: (Zu wenig Speicherplatz|E/A-Fehler 112)\." \
    "$output/err.txt" || fail "Fehlertext: $(cat "$output/err.txt")"
  grep -q "Die angelegte Testdatei wurde wieder gelöscht." "$output/err.txt" \
    || fail "nicht gelöscht: $(cat "$output/err.txt")"
  [[ -z $(ls -A "$folder/voll") ]] || fail "Testdatei blieb auf dem vollen Datenträger"
  umount "$folder/voll"
fi

# Ctrl-C: Wine turns SIGINT into the console's Ctrl-C event.
"$wine_run" "$program" --access random --block 4K --queue 8 --threads 2 --seconds 600 \
  "$windows_folder\\test.dat" 16 </dev/null >"$output/out" 2>"$output/err" &
starter=$!
for _ in $(seq 600); do
  [[ -e "$folder/test.dat" ]] && break
  sleep 0.1
done
[[ -e "$folder/test.dat" ]] || fail "kein Lauf begann"
sleep 1
kill -INT "$starter"
status=0
wait "$starter" || status=$?
[[ $status -eq 130 ]] || fail "Strg+C endete mit $status: $(tr -d '\r' <"$output/err")"
[[ ! -e "$folder/test.dat" ]] || fail "Testdatei blieb nach Strg+C"
tr -d '\r' <"$output/err" | grep -qx "durchsatz-cli: Abgebrochen." || fail "kein „Abgebrochen.“"
echo "timed_win32_test: alles gut"
