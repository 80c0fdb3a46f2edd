#!/usr/bin/env bash
# durchsatz-cli.exe --queue under Wine on a folder of this machine (drive Z: is the root):
# eight requests through the completion port with and without --direct, a request that fails
# on a full disk, and Ctrl-C while requests are in flight. Arguments: the Wine starter, the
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
source "$(dirname "$0")/../support/shell_helpers.sh"
windows_folder=$(windows_path "$folder")

for direct in "" --direct; do
  run_program --queue 8 $direct --json "$windows_folder\\test.dat" 37
  [[ $status -eq 0 ]] || fail "--queue 8 $direct endete mit $status: $(cat "$output/err.txt")"
  jq -e '.queue_depth == 8 and .engine == "iocp" and .error == null
         and .runs[0].write.mib_per_s > 0 and .runs[0].read.mib_per_s > 0' "$output/out.txt" \
    >/dev/null || fail "JSON $direct: $(cat "$output/out.txt")"
  [[ -z $(ls -A "$folder") ]] || fail "Testdatei blieb liegen ($direct)"
done

# A disk that fills up: the file gets its length before the clock starts, or a request
# fails; either way the message is the system's and the file is removed again.
if [[ $(id -u) -eq 0 ]]; then
  mkdir "$folder/voll"
  mount -t tmpfs -o size=8m tmpfs "$folder/voll"
  run_program --queue 8 "$windows_folder\\voll\\test.dat" 20
  [[ $status -eq 1 ]] || fail "voller Datenträger endete mit $status"
  grep -Eq "^durchsatz-cli: .*test.dat: (Zu wenig Speicherplatz|E/A-Fehler 112)\." \
    "$output/err.txt" || fail "Fehlertext: $(cat "$output/err.txt")"
  grep -q "Die angelegte Testdatei wurde wieder gelöscht." "$output/err.txt" \
    || fail "nicht gelöscht: $(cat "$output/err.txt")"
  [[ -z $(ls -A "$folder/voll") ]] || fail "Testdatei blieb auf dem vollen Datenträger"
  umount "$folder/voll"
fi

# Ctrl-C: Wine turns SIGINT into the console's Ctrl-C event.
"$wine_run" "$program" --queue 8 --runs 10000 "$windows_folder\\test.dat" 64 </dev/null \
  >"$output/out" 2>"$output/err" &
starter=$!
for _ in $(seq 600); do
  [[ -e "$folder/test.dat" ]] && break
  sleep 0.1
done
[[ -e "$folder/test.dat" ]] || fail "kein Lauf begann"
# wine-run and wine exec each other, so the started process is the program's.
kill -INT "$starter"
status=0
wait "$starter" || status=$?
[[ $status -eq 130 ]] || fail "Strg+C endete mit $status: $(tr -d '\r' <"$output/err")"
[[ ! -e "$folder/test.dat" ]] || fail "Testdatei blieb nach Strg+C"
tr -d '\r' <"$output/err" | grep -qx "durchsatz-cli: Abgebrochen." || fail "kein „Abgebrochen.“"
echo "queue_win32_test: alles gut"
