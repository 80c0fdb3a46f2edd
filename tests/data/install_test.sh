#!/usr/bin/env bash
set -euo pipefail
build=$1 id=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
source "$(dirname "$0")/../support/shell_helpers.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/durchsatz bin/durchsatz-cli \
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
            "share/icons/hicolor/32x32/apps/$id.png" "share/icons/hicolor/scalable/apps/$id.svg" \
            share/man/man1/durchsatz.1.gz share/man/man1/durchsatz-cli.1.gz \
            share/doc/durchsatz/copyright share/doc/durchsatz/changelog.gz \
            share/doc/durchsatz/examples/durchsatz-messung.service \
            share/doc/durchsatz/examples/durchsatz-messung.timer \
            share/doc/durchsatz/examples/prometheus-node-exporter.default \
            share/doc/durchsatz/examples/durchsatz-regeln.yml; do
  [[ -s "$prefix/$file" ]] || fail "$file fehlt"
done
[[ -x "$prefix/bin/durchsatz" && -x "$prefix/bin/durchsatz-cli" ]] || fail "nicht ausführbar"

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml"
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop" || fail "Icon passt nicht"
metainfo=$prefix/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "Metadaten mit falscher Kennung"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "Metadaten starten einen anderen Menüeintrag"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "Lizenz fehlt in den Metadaten"
# The screenshot lies below the web address, whether that ends in "/" or not.
grep -Eq "<image>https?://[^<]*[^/]/screenshot\.png</image>" "$metainfo" ||
  fail "Adresse des Bildschirmfotos: $(grep '<image>' "$metainfo")"
copyright=$prefix/share/doc/durchsatz/copyright
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" "$copyright" &&
  grep -q "^License: MIT$" "$copyright" && grep -q "LGPL-3.0" "$copyright" ||
  fail "copyright nennt nicht MIT und die Lizenzen der Bibliotheken"
grep -q "^Name\[de\]=\|^Comment\[de\]=" "$prefix/share/applications/$id.desktop" ||
  fail "kein deutscher Kommentar"

# The menu icon is the window's: 32 x 32 in at most 16 colours.
read -r geometry colours < <(identify -format '%wx%h %k\n' "$prefix/share/icons/hicolor/32x32/apps/$id.png")
[[ "$geometry" == 32x32 ]] || fail "Icon ist $geometry"
(( colours <= 17 )) || fail "Icon hat $colours Farben"

[[ "$("$prefix/bin/durchsatz-cli" --version)" == "durchsatz-cli $version" ]] || fail "falsche Version"
zgrep -q "Durchsatz $version" "$prefix/share/man/man1/durchsatz-cli.1.gz" || fail "Handbuch ohne Version"
