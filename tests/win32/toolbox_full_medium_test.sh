#!/usr/bin/env bash
# The extended window's run on a full disk: a tmpfs of 8 MiB mounted for the test (which needs
# root to mount one; without, the test is skipped), handed to the window test as a Windows path.
#   toolbox_full_medium_test.sh WINE_RUN TOOLBOX_WINDOW_TEST_EXE
set -euo pipefail
wine_run=$1
test_program=$2
[[ $(id -u) -eq 0 ]] || { echo "ohne root kein tmpfs"; exit 77; }
folder=$(mktemp -d)
cleanup() {
  umount "$folder" 2>/dev/null || true
  rmdir "$folder"
}
trap cleanup EXIT
mount -t tmpfs -o size=8m tmpfs "$folder"
DURCHSATZ_SMALL_FOLDER="Z:${folder//\//\\}" "$wine_run" "$test_program" \
  --gtest_filter=ExtendedWindow.FullMediumShowsTheFailureAndLeavesNoFile </dev/null
