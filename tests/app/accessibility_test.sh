#!/usr/bin/env bash
# Runs the Python test named first (accessibility_test.py, toolbox_accessibility_test.py) with
# the arguments after it, on a session bus of its own, which starts an accessibility bus of
# its own, beside a private X server. The accessibility bus puts its socket under
# XDG_RUNTIME_DIR (else ~/.cache): a folder of its own keeps it from taking over another
# test's bus or the desktop's.
set -euo pipefail
here=$(dirname "$0")
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# Debian's Python, for which python3-pyatspi is built.
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$here/../../scripts/with-x-session" \
  /usr/bin/python3 "$here/$1" "${@:2}"
