#!/usr/bin/env bash
set -euo pipefail
build=$1 id=$2 version=$3
source "$(dirname "$0")/../support/shell_helpers.sh"
[[ $(id -u) -eq 0 ]] || fail "dieser Test installiert ein Paket und braucht root (CI läuft als root)"
dpkg-query -W durchsatz >/dev/null 2>&1 && fail "durchsatz ist schon installiert; der Test würde es entfernen"

work=$(mktemp -d)
trap 'apt-get purge -y -q durchsatz >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log) ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/durchsatz_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *qt6-qpa-plugins* ]] ||
  fail "Abhängigkeiten ohne Qt: $depends"
qt=$(dpkg-query -W -f='${Version}' libqt6gui6)
[[ "$depends" == *"qt6-base-abi (= ${qt%%+*})"* ]] ||
  fail "Abhängigkeiten ohne die Qt-Ausgabe, mit der gebaut wurde: $depends"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "Paketversion passt nicht"
[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "Maintainer ist kein Name mit E-Mail-Adresse: $(dpkg-deb -f "$deb" Maintainer)"
# A distribution's review starts here: no error and no warning from lintian. Tags that this
# package has for good reason would be listed below with that reason; there are none.
allowed_tags=()
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
findings=$(grep -E '^[EW]: ' "$work/lintian.log" || true)
for tag in "${allowed_tags[@]}"; do findings=$(grep -v " $tag" <<<"$findings" || true); done
[[ -z "$findings" ]] || fail "lintian: $findings"

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -5 "$work/apt.log")"
[[ "$(/usr/bin/durchsatz-cli --version)" == "durchsatz-cli $version" ]] || fail "falsche Version"
XDG_DATA_HOME="$work/daten" /usr/bin/durchsatz-cli "$work/test.dat" 64 >"$work/run.log" || fail "Testlauf: $(cat "$work/run.log")"
grep -q "^Dauer Lesen: " "$work/run.log" || fail "kein Ergebnis"
installed=$(dpkg -L durchsatz)
for file in /usr/bin/durchsatz /usr/share/applications/$id.desktop \
            /usr/share/icons/hicolor/32x32/apps/$id.png /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/man/man1/durchsatz-cli.1.gz /usr/share/doc/durchsatz/copyright \
            /usr/share/doc/durchsatz/examples/durchsatz-messung.service \
            /usr/share/doc/durchsatz/examples/durchsatz-messung.timer; do
  grep -qx "$file" <<<"$installed" || fail "$file nicht im Paket"
  [[ -e "$file" ]] || fail "$file nicht installiert"
done

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q durchsatz >/dev/null
while read -r file; do
  [[ -f "$file" ]] && fail "$file ist nach dem Entfernen noch da"
done <<<"$installed"
exit 0
