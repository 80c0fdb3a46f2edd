#!/usr/bin/env bash
# Makes the Windows zip and checks what a user unpacks: the program, the read-me in German
# with a byte-order mark and Windows line ends, and a program that needs no DLL beyond
# Windows' own.
# Arguments: build folder, version, objdump of the cross toolchain.
set -euo pipefail
build=$1
version=$2
objdump=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

source "$(dirname "$0")/../support/shell_helpers.sh"

(cd "$build" && cpack -G ZIP -B "$folder" >/dev/null)
zip="$folder/durchsatz-$version-win64.zip"
[[ -f $zip ]] || fail "kein $zip"
unzip -q "$zip" -d "$folder/unpacked"
top="$folder/unpacked/durchsatz-$version-win64"
[[ -f $top/durchsatz-cli.exe ]] || fail "durchsatz-cli.exe fehlt"
grep -q "Durchsatz $version für Windows" "$top/LIESMICH.txt" || fail "Lies-mich ohne Titel"
# Every Notepad shows the umlauts only with the byte-order mark and the line ends of Windows.
[[ $(head -c3 "$top/LIESMICH.txt" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
  fail "Lies-mich ohne Byte-Order-Mark"
if grep -qv $'\r$' "$top/LIESMICH.txt"; then fail "Lies-mich mit Zeilen ohne CRLF"; fi
grep -q "msiexec /i durchsatz-$version-win64.msi /qn" "$top/LIESMICH.txt" ||
  fail "Lies-mich ohne stille Installation"
[[ -f $top/LICENSE.txt ]] || fail "LICENSE.txt fehlt"

# Windows' own libraries only: no libstdc++, libgcc or winpthread beside the program. Shell32
# and ole32 name the user's local application data, where the kept runs go.
dlls=$("$objdump" -p "$top/durchsatz-cli.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[[ -n $dlls ]] || fail "keine DLL-Liste"
for dll in $dlls; do
  case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | shell32.dll | ole32.dll) ;;
    *) fail "durchsatz-cli.exe braucht $dll" ;;
  esac
done
