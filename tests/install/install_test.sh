#!/usr/bin/env bash
# Installs the build into a fresh prefix as the README says, checks what a
# desktop needs to list and start the program, then removes it again the
# README's way and checks that nothing is left.
# Arguments: the build folder, the application identifier.
set -euo pipefail
build=$1 app_id=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vesmire install XXXXXX")  # a space, as in many home folders
# The build's list of installed files belongs to the user's own install: kept.
manifest="$build/install_manifest.txt"
kept=$(mktemp)
had_manifest=0
[[ -f "$manifest" ]] && cp "$manifest" "$kept" && had_manifest=1
restore() {
  rm -rf "$prefix"
  if ((had_manifest)); then mv "$kept" "$manifest"; else rm -f "$manifest" "$kept"; fi
}
trap restore EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

program="$prefix/bin/vesmire"
[[ -x "$program" ]] || fail "no program at $program"
cmp -s "$program" "$build/src/vesmire" || fail "the installed program is not the built one"

entry="$prefix/share/applications/$app_id.desktop"
[[ -f "$entry" ]] || fail "no desktop entry at $entry"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refused the entry: $report"
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
value() { sed -n "s/^$1=//p" "$entry"; }
[[ "$(value Type)" == Application ]] || fail "Type is $(value Type)"
[[ "$(value Exec)" == "\"$program\"" ]] || fail "Exec is $(value Exec), not the installed program"
icon=$(value Icon)
[[ "$icon" == "$app_id" ]] || fail "Icon is $icon"

# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 48 128 256; do
  file="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [[ -f "$file" ]] || fail "no ${size} px icon at $file"
  [[ "$(png_size "$file")" == "${size}x${size}" ]] || fail "$file is $(png_size "$file")"
done

# The removal the README gives.
xargs -d '\n' rm -f -- < "$manifest"
left=$(find "$prefix" -type f)
[[ -z "$left" ]] || fail "left after removal: $left"
echo "installed and removed: $(grep -c "" "$manifest") files"
