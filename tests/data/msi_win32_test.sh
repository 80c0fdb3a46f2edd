#!/usr/bin/env bash
# Makes the Windows installer with cpack, checks its tables, and has Wine's msiexec do what an
# administrator does with it: install silently with both Start-menu shortcuts, run the command
# line from Program Files, install the same package again, replace it by a newer one, refuse the older one over the
# newer, and remove it, leaving nothing behind.
# Arguments: build folder, version, the Wine starter. Runs in the test run's Wine prefix.
set -euo pipefail
build=$1
version=$2
wine_run=$3
[[ -n ${WINEPREFIX:-} ]] || { echo "WINEPREFIX ist nicht gesetzt" >&2; exit 125; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

source "$(dirname "$0")/../support/shell_helpers.sh"

msiexec() { "$wine_run" msiexec "$@" </dev/null; }
registry() { "$wine_run" reg query "$@" 2>/dev/null </dev/null | tr -d '\r'; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The entries among the installed programs called Durchsatz, as "key version" lines.
entries() {
  registry "$uninstall_key" /s | awk '
    /^HKEY_/ { key = $0; sub(/.*\\/, "", key) }
    $1 == "DisplayName" && $3 == "Durchsatz" { named[key] = 1 }
    $1 == "DisplayVersion" { versions[key] = $3 }
    END { for (key in named) print key, versions[key] }'
}
property() { msiinfo export "$1" Property | awk -v name="$2" '$1 == name { print $2 }' | tr -d '\r'; }

(cd "$build" && cpack -G External -B "$folder" >/dev/null)
msi=$folder/durchsatz-$version-win64.msi
[[ -f $msi ]] || fail "kein $msi"

# The tables a per-machine package with a shortcut, an icon and upgrades needs, and the files
# where Windows Installer will put them, as msitools read the package back.
tables=$(msiinfo tables "$msi")
for table in Component Directory Feature File Icon Media Property Shortcut Upgrade; do
  grep -qx "$table" <<<"$tables" || fail "Tabelle $table fehlt"
done
[[ $(property "$msi" ALLUSERS) == 1 ]] || fail "nicht für den ganzen Rechner"
[[ $(property "$msi" ProductVersion) == "$version" ]] || fail "falsche ProductVersion"
[[ $(property "$msi" ARPPRODUCTICON) == durchsatz.ico ]] || fail "kein Symbol für die Liste"
[[ $(property "$msi" ProductLanguage) == 1031 ]] || fail "Produkt nicht deutsch"
msiinfo suminfo "$msi" | grep -qx 'Template: x64;1031' || fail "Paket nicht für x64 auf Deutsch"
files=$(msiextract --list "$msi" | tr '\\' / | sort)
expected=$(printf 'Durchsatz/%s\n' LICENSE.txt LIESMICH.txt durchsatz-cli.exe \
  durchsatz.exe | sort)
[[ $files == "$expected" ]] || fail "Dateien im Paket:"$'\n'"$files"

code=$(property "$msi" ProductCode)
installed="$WINEPREFIX/drive_c/Program Files/Durchsatz"
# The Start-menu shortcut of that name ("Durchsatz" unless given).
shortcut() {
  local name=${1:-Durchsatz}.lnk link
  for link in "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name" \
    "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/"$name"; do
    [[ -f $link ]] && echo "$link"
  done
  return 0
}
# A shortcut's arguments are stored in UTF-16; without the zero bytes they read as ASCII.
link_text() { tr -d '\0' <"$1"; }

msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i endete mit $?"
for file in durchsatz.exe durchsatz-cli.exe LIESMICH.txt LICENSE.txt; do
  [[ -f $installed/$file ]] || fail "$file nicht installiert"
done
# Windows resolves ProgramMenuFolder of a per-machine package to all users' Start menu; Wine
# to the installing user's. Either way exactly one, pointing at the window program.
link=$(shortcut)
[[ -n $link && $(wc -l <<<"$link") -eq 1 ]] || fail "keine Verknüpfung im Startmenü"
grep -aqF 'C:\Program Files\Durchsatz\durchsatz.exe' "$link" ||
  fail "die Verknüpfung zeigt nicht auf durchsatz.exe"
link_text "$link" | grep -aqF -- --erweitert && fail "die Verknüpfung öffnet das erweiterte Fenster"
# The second one opens the same program's extended window.
extended=$(shortcut "Durchsatz (erweitert)")
[[ -n $extended && $(wc -l <<<"$extended") -eq 1 ]] ||
  fail "keine Verknüpfung „Durchsatz (erweitert)“ im Startmenü"
grep -aqF 'C:\Program Files\Durchsatz\durchsatz.exe' "$extended" ||
  fail "die erweiterte Verknüpfung zeigt nicht auf durchsatz.exe"
link_text "$extended" | grep -aqF -- --erweitert ||
  fail "die erweiterte Verknüpfung übergibt --erweitert nicht"
[[ $(entries) == "$code $version" ]] ||
  fail "Eintrag in der Programmliste: $(entries)"
entry=$(registry "$uninstall_key\\$code")
grep -Eq "^ +Publisher +REG_SZ +[^ ]" <<<"$entry" || fail "kein Herausgeber: $entry"
grep -Fqi "MsiExec.exe /X$code" <<<"$entry" ||
  fail "keine Deinstallation: $entry"
grep -q "ProductIcon .*\\\\durchsatz.ico" <<<"$(registry 'HKLM\Software\Classes\Installer\Products' /s)" ||
  fail "kein Symbol in der Programmliste"
# The list shows how much the files take, in KiB, and opens their folder.
bytes=$(stat -c %s "$installed"/* | awk '{ sum += $1 } END { print sum }')
kib=$(((bytes + 1023) / 1024))
[[ $(property "$msi" ARPSIZE) == "$kib" ]] || fail "ARPSIZE $(property "$msi" ARPSIZE), nicht $kib"
grep -Eq "^ +EstimatedSize +REG_DWORD +$(printf '0x%x' "$kib")\$" <<<"$entry" ||
  fail "keine Größe ($kib KiB): $entry"
grep -Eq '^ +InstallLocation +REG_SZ +C:\\Program Files\\Durchsatz\\$' <<<"$entry" ||
  fail "kein Ort: $entry"

printed=$("$wine_run" 'C:\Program Files\Durchsatz\durchsatz-cli.exe' --version </dev/null | tr -d '\r')
grep -qF "$version" <<<"$printed" || fail "durchsatz-cli.exe --version: $printed"

msiexec /i "$(windows_path "$msi")" /qn || fail "zweites msiexec /i endete mit $?"
[[ $(entries) == "$code $version" ]] ||
  fail "dieselbe Version zweimal installiert: $(entries)"

# A newer version, built here from the same staged files, replaces the installed one.
IFS=. read -r major minor patch _ <<<"$version"
newer_version=$major.$minor.$((${patch:-0} + 1))
newer=$folder/durchsatz-$newer_version-win64.msi
cmake -D "FILES=$folder/_CPack_Packages/win64/External/durchsatz-$version-win64" \
  -D "VERSION=$newer_version" -D "OUTPUT=$newer" -P "$build/msi.cmake" >/dev/null
newer_code=$(property "$newer" ProductCode)
[[ $newer_code != "$code" ]] || fail "der Produktcode ändert sich nicht mit der Version"
[[ $(property "$newer" UpgradeCode) == "$(property "$msi" UpgradeCode)" ]] ||
  fail "der Upgrade-Code ändert sich mit der Version"
msiexec /i "$(windows_path "$newer")" /qn || fail "msiexec /i der neueren Version endete mit $?"
[[ $(entries) == "$newer_code $newer_version" ]] ||
  fail "nach dem Upgrade: $(entries)"
[[ -f $installed/durchsatz.exe && -n $(shortcut) && -n $(shortcut "Durchsatz (erweitert)") ]] ||
  fail "das Upgrade verlor Dateien"

# The older one must not go over the newer.
if msiexec /i "$(windows_path "$msi")" /qn; then fail "die ältere Version ließ sich installieren"; fi
[[ $(entries) == "$newer_code $newer_version" ]] ||
  fail "nach dem abgelehnten Downgrade: $(entries)"

# Removed the way the list of installed programs removes it, silently.
msiexec /x "$newer_code" /qn || fail "msiexec /x endete mit $?"
[[ ! -e $installed ]] || fail "Ordner blieb: $(ls -A "$installed")"
[[ -z $(shortcut) && -z $(shortcut "Durchsatz (erweitert)") ]] || fail "Verknüpfung blieb"
[[ -z $(entries) ]] || fail "Eintrag blieb: $(entries)"
