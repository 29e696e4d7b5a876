#!/usr/bin/env bash
# The Debian package as a user meets it: built from the build folder (default build/) with
# cpack, installed with apt-get, its programs run from /usr/bin (the demo rendered by an
# ordinary user and by root), its desktop entries, MIME types and manual pages checked, then
# purged; afterwards /opt, /usr and /etc hold exactly the files they held before (system caches
# that the desktop's triggers rebuild aside). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root (apt-get installs the package)"
if dpkg-query -W -f='${Status}' lumivor 2>/dev/null | grep -q installed; then
  fail "lumivor is installed already; apt-get purge lumivor first"
fi

rm -f "$build"/lumivor_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log") || { cat "$build/cpack.log"; fail "cpack"; }
deb="$build/lumivor_7.20-1_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2>/dev/null)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB; Depends: $depends"
for lib in libqt6widgets6 libqt6dbus6 libdbus-1-3 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done

snapshot() {
  find /opt /usr /etc -xdev \( -path /usr/share/mime -o -path /etc/ld.so.cache \
    -o -path /usr/share/applications/mimeinfo.cache \
    -o -path /usr/share/icons/hicolor/icon-theme.cache \) -prune -o -print | sort
}
work=$(mktemp -d)
chmod 755 "$work"  # the ordinary user's home lies inside
installed=0
cleanup() {
  # A failed check still takes the package away again.
  if [ $installed = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lumivor >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
snapshot >"$work/before"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install"; }
installed=1

# Every program through its launcher: --help and --version without a display.
for p in lmv lmvbatch lmvfeed lmvwiz lmvcsv instkit-check; do
  [ "$(readlink -f "/usr/bin/$p")" = "/opt/lumivor/$p" ] || fail "/usr/bin/$p"
  env -u DISPLAY -u WAYLAND_DISPLAY "$p" --help >/dev/null || fail "$p --help"
  version=$(env -u DISPLAY "$p" --version) || fail "$p --version"
  [[ $version == "$p 7.20 (git "* ]] || fail "$p --version says: $version"
  man -w "$p" >/dev/null || fail "no manual page for $p"
done
[ -f /opt/lumivor/libinstkit.so ] && [ -f /opt/lumivor/manual.html ] &&
  [ -f /opt/lumivor/Readme.txt ] || fail "program folder incomplete"
[ "$(instkit-check IsWindowsXP)" = 0 ] || fail "instkit-check"
desktop-file-validate /usr/share/applications/lumivor*.desktop || fail "desktop entries"
[ -f /usr/share/mime/application/x-lumivor-theatre.xml ] || fail "MIME type not registered"
grep -q 'x-lumivor-theatre' /usr/share/mime/magic || fail "no magic for theatre files"
# What a file manager (xdg-open) starts for each kind of file.
for pair in x-lumivor-theatre:lumivor.desktop x-lumivor-extension:lumivor-lmvwiz.desktop; do
  opener=$(XDG_CURRENT_DESKTOP=X-Generic xdg-mime query default "application/${pair%%:*}")
  [ "$opener" = "${pair#*:}" ] || fail "application/${pair%%:*} opens with '$opener'"
done

# The demo, rendered by an ordinary user (writes go to that user's folder) and by root (the
# fixture cache lands in the program folder; the package's removal takes it away).
home="$work/home"
mkdir -p "$home" "$work/run"
chown nobody "$home" "$work/run"
chmod 700 "$work/run"
runuser -u nobody -- env -u DISPLAY HOME="$home" XDG_RUNTIME_DIR="$work/run" \
  lmvbatch render /opt/lumivor/Theatres/default.ttr "$home/demo.png" || fail "render as nobody"
[ -s "$home/demo.png" ] && [ -s "$home/.local/share/Korvalis/Lumivor/Personalities/r20.lst" ] ||
  fail "the user's render or fixture cache is missing"
mkdir -m 700 "$work/rootrun"
env -u DISPLAY XDG_RUNTIME_DIR="$work/rootrun" \
  lmvbatch render /opt/lumivor/Theatres/default.ttr "$work/root.png" ||
  fail "render as root"
cmp -s "$home/demo.png" "$work/root.png" || fail "the two renders differ"
echo "installed, rendered: $(file -b "$work/root.png")"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lumivor >>"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get purge"; }
installed=0
if dpkg-query -W lumivor >/dev/null 2>&1; then fail "dpkg still knows lumivor"; fi
[ ! -e /usr/share/mime/application/x-lumivor-theatre.xml ] || fail "MIME type left behind"
snapshot >"$work/after"
if ! diff "$work/before" "$work/after"; then fail "files left behind or lost (above)"; fi
echo "package installed, ran and was removed without a trace"
