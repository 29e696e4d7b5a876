#!/usr/bin/env bash
# Every program answers --help (usage on standard output, exit 0) and --version ("<name> 7.20
# (git <revision>)") without a display, and an unknown option with one line naming it, exit 2.
# Usage: command-lines.sh BIN_DIR VERSION
set -uo pipefail
bin=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}
# No display and no platform choice: a program that built a window here would abort.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$work/out" 2>"$work/err"; }
for p in lmv lmvbatch lmvfeed lmvwiz lmvcsv instkit-check; do
  run "$bin/$p" --help
  rc=$?
  [ $rc -eq 0 ] || fail "$p --help exits $rc: $(cat "$work/err")"
  head -1 "$work/out" | grep -q "^usage: \|^usage:$" || fail "$p --help: $(head -1 "$work/out")"
  [ ! -s "$work/err" ] || fail "$p --help wrote to standard error: $(cat "$work/err")"
  run "$bin/$p" --version
  rc=$?
  [ $rc -eq 0 ] || fail "$p --version exits $rc"
  grep -qx "$p $version (git [0-9a-f]*\(-modified\)\?)" "$work/out" ||
    grep -qx "$p $version (git unknown)" "$work/out" || fail "$p --version: $(cat "$work/out")"
  [ "$p" = lmv ] && continue  # lmv ignores other '-' arguments, as it always did
  run "$bin/$p" --no-such-option
  rc=$?
  [ $rc -eq 2 ] || fail "$p --no-such-option exits $rc"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q -- "--no-such-option.*--help" "$work/err" ||
    fail "$p --no-such-option says: $(cat "$work/err")"
done
exit $failed
