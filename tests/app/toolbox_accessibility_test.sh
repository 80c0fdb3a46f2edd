#!/usr/bin/env bash
# Runs toolbox_accessibility_test.py on buses and an X server of its own, as
# accessibility_test.sh runs the main window's.
set -euo pipefail
here=$(dirname "$0")
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$here/../../scripts/with-x-session" \
  /usr/bin/python3 "$here/toolbox_accessibility_test.py" "$@"
