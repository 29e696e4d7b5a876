#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) into build-fuzz/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLMV_FUZZ=ON -DLMV_CORE_ONLY=ON -DLMV_BENCH=OFF "${launcher[@]}"
fi
cmake --build "$dir"
