#!/usr/bin/env bash
# Configures and builds into build/ with every core: the given targets, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || echo "Configuring the build in build/..."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_EXTRA:-} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
