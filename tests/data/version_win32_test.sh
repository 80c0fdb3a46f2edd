#!/usr/bin/env bash
# Reads back both programs' version information as Windows gives it to Explorer and the Task
# Manager, and compares it with the project's version and licence; and checks that each
# carries the program icon in every size Explorer and the Start menu ask for.
# Arguments: the Wine starter, the probe, the project's version, the licence, the window
# program, the command-line program.
set -euo pipefail
wine_run=$1
probe=$2
version=$3
licence=$4
window=$5
command_line=$6

source "$(dirname "$0")/../support/shell_helpers.sh"

numbers=$version
while [[ $(tr -cd . <<<"$numbers" | wc -c) -lt 3 ]]; do numbers+=.0; done
copyright=$(grep -m1 '^Copyright' "$licence")
# icotool reads the larger images only from a file it can seek in.
icon=$(mktemp --suffix=.ico)
trap 'rm -f "$icon"' EXIT

check() {
  local program=$1 description=$2
  local name
  name=$(basename "$program")
  local found
  found=$("$wine_run" "$probe" "Z:${program//\//\\}" </dev/null | tr -d '\r') ||
    fail "$name: keine Versionsinformation"
  local expected=(
    "fixed_file_version=$numbers"
    "fixed_product_version=$numbers"
    "language=0407"
    "code_page=1200"
    "FileDescription=$description"
    "FileVersion=$version"
    "ProductVersion=$version"
    "ProductName=Durchsatz"
    "LegalCopyright=$copyright"
    "OriginalFilename=$name"
  )
  local line
  for line in "${expected[@]}"; do
    grep -Fqx -- "$line" <<<"$found" || fail "$name: »$line« fehlt in:"$'\n'"$found"
  done

  local sizes
  wrestool -x --type=14 --name=MAINICON -o "$icon" "$program"
  sizes=$(icotool -l "$icon" |
    sed -n 's/.*--width=\([0-9]*\) .*--bit-depth=32 .*/\1/p' | tr '\n' ' ')
  [[ $sizes == "16 24 32 48 256 " ]] || fail "$name: Symbol in 32 Bit nur in den Größen $sizes"
}

check "$window" "Durchsatz – Datenträger-Geschwindigkeitstest"
check "$command_line" "Durchsatz – Datenträger-Geschwindigkeitstest für die Eingabeaufforderung"
