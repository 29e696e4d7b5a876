#!/usr/bin/env bash
# An install made read-only, as a package's /opt/lumivor is to its users: lmvbatch and lmv run
# from it, keep their writes (fixture cache, saved and automatic theatres) in the user's data
# folder, which their first start fills from the bundled content, and lose nothing; settings
# in Preferences still choose the theatre folder. Usage: readonly-install.sh BUILD_DIR
# Exit 77 (skipped) where no private mount namespace can be had.
set -euo pipefail
inside() {
  prog=$LMV_PROG
  work=$LMV_WORK
  fail() {
    echo "FAILED: $*" >&2
    exit 1
  }
  touch "$prog/probe" 2>/dev/null && fail "the program folder is writable"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LMV_REGISTRY="$work/registry.reg"
  unset XDG_DATA_HOME APPDATA
  mkdir -p "$HOME"
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen
  user="$HOME/.local/share/Korvalis/Lumivor"

  # lmvbatch: the first start fills the user's folders; the fixture cache is written there.
  "$prog/lmvbatch" render "$prog/Theatres/default.ttr" "$work/demo.png" || fail "render"
  [ -s "$work/demo.png" ] || fail "no picture"
  for f in Theatres/default.ttr Personalities/orbit575.r20 Extensions/default.lmv; do
    cmp -s "$prog/$f" "$user/$f" || fail "$f not filled from the bundled content"
  done
  [ -s "$user/Personalities/r20.lst" ] || fail "no fixture cache in the user's folder"
  "$prog/lmvbatch" resave "$user/Theatres/default.ttr" "$user/Theatres/saved.ttr" || fail "resave"
  "$prog/lmvbatch" dump "$prog/Theatres/default.ttr" >"$work/demo.dump"
  "$prog/lmvbatch" dump "$user/Theatres/saved.ttr" >"$work/saved.dump"
  diff "$work/demo.dump" "$work/saved.dump" || fail "the saved theatre differs"

  # lmv: loads the default theatre from the user's folder and saves it there at exit.
  run_lmv() {
    dbus-run-session -- bash -c '
      "$0" & pid=$!
      for _ in $(seq 300); do
        dbus-send --session --print-reply --dest=Korvalis.Lumivor /TlmvRun \
          Korvalis.Lumivor.GetMode int32:0 int32:0 >/dev/null 2>&1 && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
      done
      kill -TERM $pid; wait $pid' "$prog/lmv"
  }
  run_lmv || fail "lmv"
  [ -s "$user/Theatres/AutoSave.ttr" ] || fail "lmv saved no AutoSave.ttr in the user's folder"
  "$prog/lmvbatch" dump "$user/Theatres/AutoSave.ttr" | grep -v '^view current' >"$work/auto.dump"
  grep -v '^view current' "$work/demo.dump" | diff - "$work/auto.dump" || fail "AutoSave.ttr lost data"
  if grep -q "Failed to open" "$user/log.txt"; then fail "lmv could not write: $(grep 'Failed to open' "$user/log.txt")"; fi

  # Preferences still win: a theatre folder of the settings receives the automatic save.
  mkdir -p "$work/mine"
  cp "$prog/Theatres/default.ttr" "$work/mine/"
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Preferences]\n"DefaultTheatrePath"="%s/mine/"\n' \
    "$work" >"$LMV_REGISTRY"
  rm "$user/Theatres/AutoSave.ttr"
  run_lmv || fail "lmv with a theatre folder in its settings"
  [ -s "$work/mine/AutoSave.ttr" ] || fail "the settings' theatre folder got no AutoSave.ttr"
  [ ! -e "$user/Theatres/AutoSave.ttr" ] || fail "AutoSave.ttr went to the user's folder"
  rm -rf "$runtime"
}

if [ "${LMV_IN_NAMESPACE:-}" = 1 ]; then
  inside
  exit 0
fi

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prog="$work/opt/lumivor"
cmake --install "$build" --prefix "$prog" >/dev/null
(cd "$prog" && find . -type f | sort | xargs md5sum) >"$work/before.md5"

# The folder read-only through a bind mount: permission bits alone do not stop root.
ns=(unshare -m --propagation private)
[ "$(id -u)" -ne 0 ] && ns=(unshare -rm --propagation private)
if ! "${ns[@]}" true 2>/dev/null; then
  echo "no private mount namespace here: skipped"
  exit 77
fi
export LMV_IN_NAMESPACE=1 LMV_PROG="$prog" LMV_WORK="$work"
"${ns[@]}" bash -c 'mount --bind "$LMV_PROG" "$LMV_PROG" &&
                    mount -o remount,bind,ro "$LMV_PROG" "$LMV_PROG" &&
                    exec "$0" "$1"' "$0" "$1"
(cd "$prog" && find . -type f | sort | xargs md5sum) >"$work/after.md5"
diff "$work/before.md5" "$work/after.md5"

