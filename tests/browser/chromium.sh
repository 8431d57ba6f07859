#!/bin/bash
# Starts Chromium with every --disable-features list joined into one: Chromium
# keeps only the last, and Playwright passes a list of its own before ours.
args=()
off=()
for arg in "$@"; do
  case $arg in
    --disable-features=*) off+=("${arg#--disable-features=}") ;;
    *) args+=("$arg") ;;
  esac
done
if ((${#off[@]})); then
  IFS=,
  args+=("--disable-features=${off[*]}")
  unset IFS
fi
exec "${CHROMIUM_PATH:-/usr/lib/chromium/chromium-headless-shell}" "${args[@]}"
