#!/usr/bin/env bash
# Compares the main window's frame time with lmvbatch's on the same theatre: the 1000-head rig
# of frame_bench, its first head swept by the channel tester, in run mode (one pane; design
# mode stops the DMX, so there the window draws only on edits). lmv runs under its own Xvfb and session bus; its figures come from
# org.lumivor.Diagnostics.FrameStats, the pane sizes from a screenshot (the panes are the
# largest areas of the theatre's background colour), and lmvbatch renders the same frames
# through `render --source tester` at those sizes.
# With SOURCE=shm, `lmvfeed shm` drives the first head through the shared block instead, as a
# console would, for the window and lmvbatch alike.
# Usage: [SOURCE=tester|shm] scripts/window-vs-batch.sh [SECONDS per take] [HEADS]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
heads=${2:-1000}
bin=$(pwd)/build/bin
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
build/bench/frame_bench --save-heads "$heads" "$work/rig.ttr" >/dev/null 2>&1
# The demo settings: tester source, 40 ms frames; a fixed window and a black background.
sed -e 's/^"Width"=.*/"Width"=dword:00000578/' -e 's/^"Height"=.*/"Height"=dword:000003c0/' \
    -e 's/^"Left"=.*/"Left"=dword:00000000/' -e 's/^"Top"=.*/"Top"=dword:00000000/' \
    "$bin/Theatres/demo-registry.reg" > "$work/registry.reg"
source=${SOURCE:-tester}
if [ "$source" = shm ]; then
  sed -i 's/^"DMXSource"=.*/"DMXSource"=dword:00000008/' "$work/registry.reg"
  export LMV_SHM_SUFFIX=.wvb$$
  # Ten steps of the first head's first channels, 40 ms apart, round and round.
  for k in $(seq 0 9); do
    printf '1 %d\n2 %d\n3 %d\n4 %d\n' $((k * 25)) $((250 - k * 25)) $((k * 12)) $((k * 20)) \
      > "$work/step$k.txt"
  done
  "$bin/lmvfeed" shm "$work"/step*.txt --interval 40 --repeat 1000000 >/dev/null 2>&1 &
fi
export LMV_REGISTRY=$work/registry.reg HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1100x24 >/dev/null 2>&1 &
sleep 1
export DISPLAY=$display
cat > "$work/take.sh" <<'TAKE'
set -euo pipefail
stats() { dbus-send --session --print-reply --dest=Korvalis.Lumivor /TlmvRun \
            org.lumivor.Diagnostics.FrameStats | awk '/int64/ { printf "%s ", $2 }'; }
"$BIN/lmv" "$WORK/rig.ttr" >/dev/null 2>&1 &
lmv=$!
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=Korvalis.Lumivor /TlmvRun Korvalis.Lumivor.GetMode int32:0 int32:0 \
    >/dev/null 2>&1 && break
  sleep 0.2
done
for mode in 0; do
  dbus-send --session --print-reply --dest=Korvalis.Lumivor /TlmvRun Korvalis.Lumivor.SetMode \
    int32:$mode int32:0 >/dev/null
  sleep 3
  import -window root "$WORK/shot$mode.png"
  stats >/dev/null
  sleep "$SECS"
  echo "mode $mode $(stats)"
done
kill $lmv
TAKE
BIN=$bin WORK=$work SECS=$secs dbus-run-session -- bash "$work/take.sh" > "$work/window.txt"
# The panes: the largest areas that are not the window's face colour (taken beside the status
# bar's left end), each a run along a row that repeats on many rows.
panes() {
  # The window sits at the screen's corner, 1400 x 960; the screen around it is black.
  convert "$1" -crop 1400x960+0+0 -depth 8 rgb:"$work/shot.rgb"
  python3 - "$work/shot.rgb" 1400 960 <<'PY'
import sys
data = open(sys.argv[1], 'rb').read(); w, h = int(sys.argv[2]), int(sys.argv[3])
px = lambda x, y: data[3 * (y * w + x):3 * (y * w + x) + 3]
face = px(2, 600)
runs = {}
for y in range(h):
    x = 0
    while x < w:
        if px(x, y) != face:
            s = x
            while x < w and px(x, y) != face: x += 1
            if x - s >= 200: runs.setdefault((s, x - s), []).append(y)
        else:
            x += 1
found = sorted(((len(ys), k) for k, ys in runs.items() if len(ys) >= 150), reverse=True)
for n, (s, width) in found[:4]: print(f"{width}x{n}")
PY
}
echo "lmv (frames, mean us, p95 us, max us) and lmvbatch on $heads heads, $secs s a take, $source source:"
size=$(panes "$work/shot0.png" | head -1)
line=$(grep "^mode 0 " "$work/window.txt")
echo "  run mode, one pane of $size: lmv ${line#mode 0 }"
"$bin/lmvbatch" render "$work/rig.ttr" "$work/out.png" --panes 1 --size "$size" \
  --source "$source" --frames $((secs * 1000 / 40)) --interval 40 2>&1 | grep "frames drawn" |
  sed 's/^/    /'
