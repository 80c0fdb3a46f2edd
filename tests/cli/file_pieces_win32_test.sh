#!/usr/bin/env bash
# durchsatz-cli.exe under Wine on a stick whose files stop growing at 4 MiB - 1 byte
# (tests/support/stick_fs.cpp, mounted below a folder of this machine; drive Z: is the root):
# --verify over several files, a counterfeit that wraps across them, "frei", a full stick, the
# time-based phases over several files and Ctrl-C, none of which may leave a file. Wine reports such a folder with a file system name
# that says nothing of the limit, so the program finds it by writing. Arguments: the Wine
# starter, the program. Needs root and /dev/fuse.
set -euo pipefail
wine_run=$1
program=$2
sources=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../support/shell_helpers.sh"
[[ $(id -u) -eq 0 ]] || fail "braucht root, um den Stick einzuhängen"
folder=$(mktemp -d)
output=$(mktemp -d)
stick=$folder/stick
server=""
unmount() {
  if [[ -n "$server" ]]; then
    fusermount3 -u -z "$stick" 2>/dev/null || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
cleanup() {
  unmount
  rm -rf "$folder" "$output"
}
trap cleanup EXIT
mkdir "$stick"
windows_stick="Z:${stick//\//\\}"

# shellcheck disable=SC2046
g++ -std=c++20 -O1 -o "$output/stick_fs" "$sources/tests/support/stick_fs.cpp" \
  $(pkg-config --cflags --libs fuse3)

# A fresh stick of the shape given: capacity in MiB, what it holds, its pace in MB/s.
mount_stick() {
  unmount
  "$output/stick_fs" --capacity="$1" --file-limit=4194303 --holds="$2" --rate="$3" -f -s \
    "$stick" &
  server=$!
  wait_for 50 mountpoint -q "$stick" || fail "stick_fs hängte sich nicht ein"
}

run() {
  status=0
  "$wine_run" "$program" "$@" </dev/null >"$output/out" 2>"$output/err" || status=$?
  tr -d '\r' <"$output/out" >"$output/out.txt"
  tr -d '\r' <"$output/err" >"$output/err.txt"
}

left_nothing() {
  [[ -z $(ls -A "$stick") ]] || fail "$1: liegen geblieben: $(ls -A "$stick")"
}

mount_stick 64 0 0
run --verify --json "$windows_stick\\test.dat" 10
[[ $status -eq 0 ]] || fail "--verify endete mit $status: $(cat "$output/err.txt")"
jq -e '.files == 4 and .verify.intact_bytes == 10485760 and .verify.sound' "$output/out.txt" \
  >/dev/null || fail "--verify: $(cat "$output/out.txt")"
left_nothing "--verify"

run "$windows_stick\\test.dat" 10
[[ $status -eq 0 ]] || fail "einfacher Lauf endete mit $status: $(cat "$output/err.txt")"
grep -q "^Dauer Lesen: " "$output/out.txt" || fail "Ausgabe: $(cat "$output/out.txt")"
left_nothing "einfacher Lauf"

# The files take 3 MiB of clusters each: the fifth file's land on the first's, the sixth's on
# the second's first block.
mount_stick 32 12 0
run --verify --json "$windows_stick\\test.dat" 16
[[ $status -eq 3 ]] || fail "Fälschung endete mit $status: $(cat "$output/err.txt")"
jq -e '.files == 6 and .verify.overwritten_bytes == 4194304 and .verify.intact_bytes == 12582912' \
  "$output/out.txt" >/dev/null || fail "Fälschung: $(cat "$output/out.txt")"
left_nothing "Fälschung"

# 32 MiB less the reserve of 1 % leave 31 blocks, three a file.
mount_stick 32 0 0
run --json "$windows_stick\\test.dat" frei
[[ $status -eq 0 ]] || fail "frei endete mit $status: $(cat "$output/err.txt")"
jq -e '.size_mib == 31 and .files == 11' "$output/out.txt" >/dev/null \
  || fail "frei: $(cat "$output/out.txt")"
left_nothing "frei"

mount_stick 16 0 0
run "$windows_stick\\test.dat" 20
[[ $status -eq 1 ]] || fail "voller Stick endete mit $status: $(cat "$output/err.txt")"
! grep -q "Dateisystem erlaubt" "$output/err.txt" || fail "voll, nicht die Grenze: $(cat "$output/err.txt")"
left_nothing "voller Stick"

# The time-based phases lay out four files (3, 3, 3 and 1 MiB) and run over all of them: one
# request at a time, and through the completion port with every file's handle on it.
mount_stick 64 0 0
run --access random --block 4K --seconds 0,3 --json "$windows_stick\\test.dat" 10
[[ $status -eq 0 ]] || fail "RND4K endete mit $status: $(cat "$output/err.txt")"
jq -e '.files == 4 and .error == null and (.phases | length) == 2
       and all(.phases[]; .iops > 0)' "$output/out.txt" >/dev/null \
  || fail "RND4K: $(cat "$output/out.txt")"
left_nothing "RND4K"

# Once over the file in 64 KiB requests, four in flight: 160 writes across the four files.
run --block 64K --queue 4 --json "$windows_stick\\test.dat" 10
[[ $status -eq 0 ]] || fail "SEQ64K Q4 endete mit $status: $(cat "$output/err.txt")"
jq -e '.files == 4 and .engine == "iocp" and .phases[0].writes == 160
       and .phases[1].reads == 160' "$output/out.txt" >/dev/null \
  || fail "SEQ64K Q4: $(cat "$output/out.txt")"
left_nothing "SEQ64K Q4"

run --profile --runs 1 --seconds 0,1 --json "$windows_stick\\test.dat" 10
[[ $status -eq 0 ]] || fail "--profile endete mit $status: $(cat "$output/err.txt")"
jq -e '.files == 4 and (.profile | length) == 8 and all(.profile[]; .iops > 0)' \
  "$output/out.txt" >/dev/null || fail "--profile: $(cat "$output/out.txt")"
left_nothing "--profile"

# A request larger than a file may grow: named once the first file stops growing.
run --block 8M --seconds 0,1 "$windows_stick\\test.dat" 10
[[ $status -eq 1 ]] || fail "--block 8M endete mit $status: $(cat "$output/err.txt")"
grep -q "Das Dateisystem erlaubt Dateien bis 3 MByte; ein Block braucht 8.388.608 Bytes" \
  "$output/err.txt" || fail "--block 8M: $(cat "$output/err.txt")"
left_nothing "--block 8M"

# Ctrl-C in the second file or later: Wine turns SIGINT into the console's Ctrl-C event.
mount_stick 64 0 4
"$wine_run" "$program" "$windows_stick\\test.dat" 24 </dev/null >"$output/out" 2>"$output/err" &
starter=$!
wait_for 600 test -e "$stick/test.dat.2" || fail "keine zweite Datei: $(tr -d '\r' <"$output/err")"
# wine-run and wine exec each other, so the started process is the program's.
kill -INT "$starter"
status=0
wait "$starter" || status=$?
[[ $status -eq 130 ]] || fail "Strg+C endete mit $status: $(tr -d '\r' <"$output/err")"
left_nothing "Strg+C"
echo "file_pieces_win32_test: alles gut"
