#!/usr/bin/env bash
# durchsatz-cli.exe --verify under Wine on a folder of this machine (drive Z: is the root):
# a sound run, one whose file loses a bit between the phases, and "frei" on a small tmpfs.
# The damage is done by tests/support/between_phases.cpp, preloaded into Wine's processes,
# when the program's FlushFileBuffers reaches fsync on this side. Arguments: the Wine
# starter, the program.
set -euo pipefail
wine_run=$1
program=$2
sources=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(mktemp -d)
output=$(mktemp -d)
cleanup() {
  umount "$folder/klein" 2>/dev/null || true
  rm -rf "$folder" "$output"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"
windows_folder=$(windows_path "$folder")

g++ -std=c++20 -O1 -shared -fPIC -o "$output/between_phases.so" \
  "$sources/tests/support/between_phases.cpp" -ldl

run_program --verify "$windows_folder\\test.dat" 8
[[ $status -eq 0 ]] || fail "--verify endete mit $status: $(cat "$output/err.txt")"
grep -qx "Prüfung: Alle 8 MByte kamen unversehrt zurück (vom Datenträger gelesen, am Cache des Systems vorbei)." \
  "$output/out.txt" || fail "Ausgabe: $(cat "$output/out.txt")"
[[ -z $(ls -A "$folder") ]] || fail "Testdatei blieb liegen"

# One bit of the sector at 3 MiB + 512 turns between the phases.
run env DURCHSATZ_TEST_FILE="$folder/test.dat" DURCHSATZ_TEST_DAMAGE=flip:3146728 \
  LD_PRELOAD="$output/between_phases.so" "$wine_run" "$program" --verify --json \
  "$windows_folder\\test.dat" 8
[[ $status -eq 3 ]] || fail "beschädigter Sektor endete mit $status: $(cat "$output/err.txt")"
jq -e '.verify == {"intact_bytes": 8388096, "changed_bytes": 512, "overwritten_bytes": 0,
                   "lost_bytes": 0, "first_bad_offset": 3146240, "cache": "bypassed",
                   "sound": false}' "$output/out.txt" >/dev/null \
  || fail "JSON: $(cat "$output/out.txt")"
[[ -z $(ls -A "$folder") ]] || fail "Testdatei blieb liegen"

# "frei" asks Windows for the free space: 8 MiB less the reserve of 1 % leave 7 blocks.
if [[ $(id -u) -eq 0 ]]; then
  mkdir "$folder/klein"
  mount -t tmpfs -o size=8m tmpfs "$folder/klein"
  run_program --json "$windows_folder\\klein\\test.dat" frei
  [[ $status -eq 0 ]] || fail "frei endete mit $status: $(cat "$output/err.txt")"
  jq -e '.size_mib == 7 and .size_from_free_space' "$output/out.txt" >/dev/null \
    || fail "frei: $(cat "$output/out.txt")"
  [[ -z $(ls -A "$folder/klein") ]] || fail "Testdatei blieb auf dem kleinen Datenträger"
fi
exit 0
