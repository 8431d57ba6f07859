#!/usr/bin/env bash
# Fresh machine to every test: install what is missing, build, then run the C++
# tests (CTest, window tests under a virtual display), the web modules' tests
# under two time zones, and the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

status=0
echo "== C++ and window tests (ctest)"
xvfb-run -a -s '-screen 0 1600x1000x24' ctest --test-dir build --output-on-failure -j"$(nproc)" || status=1

# Clock dates must not depend on the machine's zone: run the pure modules under two.
for zone in Asia/Shanghai America/New_York; do
  echo "== web modules (node --test, TZ=$zone)"
  TZ=$zone node tools/run-node-tests.mjs tests/web || status=1
done

if compgen -G 'tests/browser/*.test.js' >/dev/null; then
  echo "== pages in Chromium (node --test)"
  node tools/run-node-tests.mjs --timeout=900 tests/browser || status=1
fi
exit $status
