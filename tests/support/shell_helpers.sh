# Sourced by the shell tests: a failure that says what went wrong, waiting for a window, a
# file or a process instead of sleeping for a guessed time, and for the Windows tests under
# Wine, a program's run and the Windows names of this machine's paths.

# Ends the test with a German message. A test on a display names a file in
# failure_screenshot first: the screen as it was at the failure is kept there for a human.
fail() {
  if [[ -n "${failure_screenshot:-}" ]]; then
    import -window root "$failure_screenshot" 2>/dev/null || true
  fi
  echo "FEHLER: $*" >&2
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# A path of this machine as Windows programs under Wine name it: drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs the command with no input; its exit code lands in $status, its output and errors in
# $output/out.txt and $output/err.txt, with the Windows line ends taken out.
run() {
  status=0
  "$@" </dev/null >"$output/out" 2>"$output/err" || status=$?
  tr -d '\r' <"$output/out" >"$output/out.txt"
  tr -d '\r' <"$output/err" >"$output/err.txt"
}

# The same for the program under test, $program started by $wine_run.
run_program() { run "$wine_run" "$program" "$@"; }
