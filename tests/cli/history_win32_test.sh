#!/usr/bin/env bash
# durchsatz-cli.exe under Wine keeps its runs in the user's local application data, lists
# them and compares two; --no-history keeps one out. Arguments: the Wine starter, the program.
set -euo pipefail
wine_run=$1
program=$2
folder=$(mktemp -d)
output=$(mktemp -d)
trap 'rm -rf "$folder" "$output"' EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"

run "$wine_run" cmd /c 'echo %LOCALAPPDATA%'
local_data=$(winepath -u "$(head -n1 "$output/out.txt")" 2>/dev/null)
[[ -d $local_data ]] || fail "kein Ordner für %LOCALAPPDATA%: $(cat "$output/out.txt")"
history=$local_data/Durchsatz/verlauf.jsonl
# Other tests may keep their runs in the same prefix meanwhile: this one's are those on its
# folder.
mine() { [[ -f $history ]] && grep -F "$(basename "$folder")" "$history" || true; }

for size in 2 3; do
  run_program "$(windows_path "$folder")\\test.dat" "$size"
  [[ $status -eq 0 && ! -s "$output/err.txt" ]] || fail "Lauf: $status $(cat "$output/err.txt")"
done
[[ $(mine | wc -l) -eq 2 ]] || fail "zwei Läufe, nicht zwei Datensätze in $history"
mine | grep -q '"run":{"program":"durchsatz-cli"' || fail "kein Datensatz: $(mine)"
ids=($(mine | grep -o '^{"id":"[0-9a-f]*"' | cut -d'"' -f4))

run_program --history
[[ $status -eq 0 ]] || fail "--history: $status $(cat "$output/err.txt")"
grep -Eq '^[0-9]+  .*  3 MByte  Schreiben .* MByte/s$' "$output/out.txt" \
  || fail "--history: $(cat "$output/out.txt")"

run_program --compare "${ids[0]}" "${ids[1]}"
[[ $status -eq 0 ]] || fail "--compare: $status $(cat "$output/err.txt")"
grep -qx 'Unterschiedlich gemessen – Größe: 2 MByte gegenüber 3 MByte.' "$output/out.txt" \
  || fail "--compare: $(cat "$output/out.txt")"

run_program --no-history "$(windows_path "$folder")\\test.dat" 1
[[ $status -eq 0 && $(mine | wc -l) -eq 2 ]] || fail "--no-history hielt den Lauf fest"
exit 0
