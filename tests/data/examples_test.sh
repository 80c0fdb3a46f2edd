#!/usr/bin/env bash
# The examples of docs/examples as a user takes them: the unit files pass systemd-analyze
# verify without a word, the service's call runs and leaves metrics that promtool accepts in
# the folder that the node_exporter setting names, and Prometheus takes the alert rules.
set -euo pipefail
build=$(realpath "$1") examples=$(realpath "$2")
source "$(dirname "$0")/../support/shell_helpers.sh"
work=$(mktemp -d -p "$build")  # beside the build: /tmp may be a tmpfs, which --direct refuses
trap 'rm -rf "$work"' EXIT
cli=$build/cli/durchsatz-cli
# The runs it makes keep their records beside it, not in the history of whoever runs the test.
export XDG_DATA_HOME=$work/daten
service=$examples/durchsatz-messung.service

# The folder the setting gives node_exporter is the one the service writes its metrics into.
folder=$(sed -n 's/^ARGS=".*--collector.textfile.directory=\([^ "]*\).*/\1/p' \
  "$examples/prometheus-node-exporter.default")
[[ -n "$folder" ]] || fail "die Einstellung für node_exporter nennt keinen Ordner"
grep -q -- "--prometheus $folder/" "$service" || fail "der Dienst schreibt nicht nach $folder"

promtool check rules "$examples/durchsatz-regeln.yml" >"$work/rules.log" 2>&1 ||
  fail "promtool check rules: $(cat "$work/rules.log")"

# The service's call, joined from its continued lines, with its folders moved into $work and
# a small test file.
call=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$service" | sed 's/^ExecStart=//; s/\\$//' | tr -s ' \n' ' ')
call=${call//\/usr\/bin\/durchsatz-cli/$cli}
call=${call//$folder/$work/textfile}
call=${call//\/srv\/messung/$work/messung}
call=${call% 1024 }" 16"
mkdir "$work/textfile" "$work/messung"
status=0
eval "$call" >"$work/run.log" 2>&1 || status=$?
# A loaded machine may fall short of the thresholds; that is the example's exit code 4.
[[ $status == 0 || $status == 4 ]] || fail "der Aufruf des Dienstes endete mit $status: $(cat "$work/run.log")"
promtool check metrics <"$work/textfile/durchsatz.prom" >"$work/metrics.log" 2>&1 ||
  fail "promtool check metrics: $(cat "$work/metrics.log")"
grep -q "^durchsatz_exit_code{.*} $status$" "$work/textfile/durchsatz.prom" ||
  fail "die Messwerte nennen nicht den Exit-Status $status"

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze fehlt: die Unit-Dateien bleiben ungeprüft" >&2
  exit 77
fi
# Verified with the program of this build where the package puts its own; the manual page is
# the package's too, so man: links are not looked up.
mkdir "$work/units"
sed "s|/usr/bin/durchsatz-cli|$cli|" "$service" >"$work/units/durchsatz-messung.service"
cp "$examples/durchsatz-messung.timer" "$work/units/"
said=$(systemd-analyze verify --man=no "$work/units/durchsatz-messung.service" \
  "$work/units/durchsatz-messung.timer" 2>&1) || fail "systemd-analyze verify: $said"
[[ -z "$said" ]] || fail "systemd-analyze verify: $said"
exit 0
