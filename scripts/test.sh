#!/usr/bin/env bash
# Fresh machine to every test: install what is missing, build, then run the C++
# tests (CTest, window tests under a virtual display) with the web modules'
# tests under two time zones beside them, then the browser tests. Ends with
# each phase's time.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
times=()
# phase NAME COMMAND...: runs one phase, remembers its time and whether it failed.
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@" || status=1
  times+=("$(printf '%-40s %5d s' "$name" $((SECONDS - start)))")
}

phase "set-up" bash scripts/setup.sh
phase "build" bash scripts/build.sh
if ((status)); then
  printf '%s\n' "${times[@]}"
  exit $status
fi
tests_start=$SECONDS
# The window tests and the pages each start a browser engine of several
# processes: on a machine whose every core is already taken by them, one more
# at once slows all the others more than it adds, so half the processors.
at_once=$(( ($(nproc) + 1) / 2 ))

# The web modules want little of the machine and nothing of the display: they
# run beside ctest, their report kept until ctest's ends so the two do not mix.
beside=$(mktemp -d)
trap 'rm -rf "$beside"' EXIT
(
  start=$SECONDS
  # Clock dates must not depend on the machine's zone: run the pure modules under two,
  # in one process a zone, as starting node costs more than most of their files.
  node tools/run-node-tests.mjs --together --zones=Asia/Shanghai,America/New_York tests/web >"$beside/report" 2>&1 &&
    code=0 || code=$?
  echo "$code $((SECONDS - start))" >"$beside/outcome"
) &
web_modules=$!

# -noreset: by default the display server resets whenever its last client
# leaves, and a program that connects during the reset is turned away; tests
# that poll the display open and close connections all the time.
phase "C++ and window tests (ctest)" \
  xvfb-run -a -s '-screen 0 1600x1000x24 -noreset' ctest --test-dir build --output-on-failure -j"$at_once"

web_name="web modules (node --test, 2 zones)"
echo "== $web_name, beside ctest"
wait "$web_modules" || true
cat "$beside/report"
read -r code seconds <"$beside/outcome" || code=1 seconds=0
((code == 0)) || status=1
times+=("$(printf '%-40s %5d s' "$web_name" "$seconds")")

if compgen -G 'tests/browser/*.test.js' >/dev/null; then
  # One running Chromium for each worker: a file connects instead of starting its own.
  phase "pages in Chromium (node --test)" \
    node tools/run-node-tests.mjs --timeout=3600 --jobs="$at_once" --setup=tests/browser/shared-browsers.js tests/browser
fi

echo "== phase times"
printf '%s\n' "${times[@]}"
printf '%-40s %5d s\n' "all tests (after the build)" $((SECONDS - tests_start))
exit $status
