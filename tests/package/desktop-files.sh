#!/usr/bin/env bash
# The desktop entries pass desktop-file-validate, and the MIME types compile into a database
# in which theatre files are known by name and by their header, extension files by name.
# Usage: desktop-files.sh BUILD_DIR
set -euo pipefail
share="$1/packaging/share"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for entry in lumivor lumivor-lmvwiz lumivor-lmvcsv; do
  desktop-file-validate "$share/applications/$entry.desktop" || fail "$entry.desktop"
done
grep -q '^MimeType=application/x-lumivor-theatre;$' "$share/applications/lumivor.desktop" ||
  fail "lmv does not open theatre files"
grep -q '^MimeType=application/x-lumivor-extension;$' "$share/applications/lumivor-lmvwiz.desktop" ||
  fail "lmvwiz does not open extension files"
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/lumivor.xml" "$work/mime/packages/"
update-mime-database "$work/mime" || fail "update-mime-database"
grep -q '^50:application/x-lumivor-theatre:\*\.ttr$' "$work/mime/globs2" || fail "*.ttr glob"
grep -q '^50:application/x-lumivor-extension:\*\.lmv$' "$work/mime/globs2" || fail "*.lmv glob"
grep -q '^\[60:application/x-lumivor-theatre\]$' "$work/mime/magic" || fail "theatre magic"
for p in lmv lmvbatch lmvfeed lmvwiz lmvcsv instkit-check; do
  grep -q "^$p \\\\- " "$share/man/man1/$p.1" || fail "$p.1 has no NAME line"
done
