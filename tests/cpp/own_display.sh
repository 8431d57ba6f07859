#!/usr/bin/env bash
# Runs a test on a virtual display of its own. Real input (XTest) goes to
# whatever window is on top, so a test that sends it shares the display with
# no other; each on its own, such tests need not wait for one another.
# The server picks a free display number itself (-displayfd), so that any
# number of these start at once without racing for one.
set -uo pipefail
tmp=$(mktemp -d)
xvfb=
finish() {
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap finish EXIT
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
# The number comes once the server takes connections; a server that dies
# closes the pipe instead.
if ! read -r number <"$tmp/display" || [[ -z $number ]]; then
  echo "the virtual display did not start: $(cat "$tmp/log")" >&2
  exit 1
fi
env -u XAUTHORITY DISPLAY=":$number" "$@"
