#!/usr/bin/env bash
# Builds the test programs that run threads (pane pool and bands, the frame runner, the shared
# block reader, the olad client) with the thread sanitizer into build-tsan/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-tsan
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMV_TSAN=ON -DLMV_BENCH=OFF \
    "${launcher[@]}"
fi
programs=(lmv_platform_tests tests/platform_qt/lmv_platform_qt_tests lmv_core_tests
          src/platform/ola/lmv_platform_ola_tests)
targets=()
for p in "${programs[@]}"; do targets+=("$(basename "$p")"); done
cmake --build "$dir" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export QT_QPA_PLATFORM=offscreen
failed=0
for p in "${programs[@]}"; do
  [ -x "$dir/$p" ] || continue  # the olad client is left out where libola is missing
  echo "== $p"
  # Left out: pushing megabytes through a pty is a matter of speed, which the sanitizer takes
  # away; the shrinking-mutex test starts a thread in a forked child, which the sanitizer
  # cannot follow (the address sanitizer run covers it).
  (cd "$(dirname "$dir/$p")" &&
    "./$(basename "$p")" --gtest_brief=1 --gtest_filter=-SerialLinkPty.MegabytesOfRandomBytes:SharedBlockTest.AMutexObjectShrinkingAtAnyMomentNeverKillsTheReader) ||
    failed=1
done
exit $failed
