#!/usr/bin/env bash
# Fresh machine to every test: install what is missing, build, then run the C++
# tests (CTest, window tests under a virtual display), the web modules' tests
# under two time zones, and the browser tests. Ends with each phase's time.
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
  times+=("$(printf '%-32s %5d s' "$name" $((SECONDS - start)))")
}

phase "set-up" bash scripts/setup.sh
phase "build" bash scripts/build.sh
if ((status)); then
  printf '%s\n' "${times[@]}"
  exit $status
fi
tests_start=$SECONDS

phase "C++ and window tests (ctest)" \
  xvfb-run -a -s '-screen 0 1600x1000x24' ctest --test-dir build --output-on-failure -j"$(nproc)"

# Clock dates must not depend on the machine's zone: run the pure modules under two.
phase "web modules (node --test, 2 zones)" \
  node tools/run-node-tests.mjs --zones=Asia/Shanghai,America/New_York tests/web

if compgen -G 'tests/browser/*.test.js' >/dev/null; then
  phase "pages in Chromium (node --test)" node tools/run-node-tests.mjs --timeout=3600 tests/browser
fi

echo "== phase times"
printf '%s\n' "${times[@]}"
printf '%-32s %5d s\n' "all tests (after the build)" $((SECONDS - tests_start))
exit $status
