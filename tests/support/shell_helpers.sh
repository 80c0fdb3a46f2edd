# Sourced by the shell tests: a failure that says what went wrong, and waiting for a window,
# a file or a process instead of sleeping for a guessed time.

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
