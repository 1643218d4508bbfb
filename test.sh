#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD=${QVR_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QVR_CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$(nproc)"
cd "$BUILD"
xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
