#!/usr/bin/env bash
# Configures and builds the program and its tests into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# With ccache installed a fresh clone rebuilds from the cache; without it the
# setting is cleared, so that a build configured with it still works.
launcher=
if command -v ccache >/dev/null; then
  launcher=ccache
  # Paths below the project count as relative: another clone's objects match.
  export CCACHE_BASEDIR="$PWD"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
cmake --build build -j"$(nproc)"
