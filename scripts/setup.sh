#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian, then the
# web side's npm packages. Quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates openssl ccache
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxtst-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libbrotli-dev libsodium-dev
  libgtest-dev minisign desktop-file-utils
  xvfb xauth x11-utils imagemagick dbus-daemon libfuse3-dev e2fsprogs
  chromium chromium-headless-shell fonts-noto-cjk poppler-utils
  nodejs npm
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian; only ask apt when they are absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm ci runs the postinstall step that copies the OpenCC dictionaries into web/.
stamp=node_modules/.package-lock.json
if [[ ! -f "$stamp" || package-lock.json -nt "$stamp" || ! -f web/shared/vendor/opencc/tw2cn.js ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
# The dictionaries' packed form follows its writer and reader: a change to
# either rewrites them.
out=web/shared/vendor/opencc/cn2tw.js
if [[ ! -f "$out" || tools/vendor-opencc.mjs -nt "$out" || web/shared/script-tables.js -nt "$out" ]]; then
  node tools/vendor-opencc.mjs
fi
