#!/usr/bin/env bash
# Renders each manual page as man would and fails on any warning of groff, on a page that
# man or lexgrog (which fills the whatis database) cannot read.
set -euo pipefail
build=$1
source "$(dirname "$0")/../support/shell_helpers.sh"
for page in "$build"/data/durchsatz.1 "$build"/data/durchsatz-cli.1; do
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
  lexgrog "$page" >/dev/null || fail "$page: lexgrog findet keine Kurzbeschreibung"
  text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "$page: man -l: $text"
  for section in NAME ÜBERSICHT BESCHREIBUNG EXIT-STATUS UMGEBUNG "SIEHE AUCH"; do
    grep -q "^$section$" <<<"$text" || fail "$page: Abschnitt $section fehlt"
  done
  grep -Eq '[[:alpha:]]‐$' <<<"$text" && fail "$page: Silbentrennung am Zeilenende"
done
exit 0
