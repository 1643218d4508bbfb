#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests under Xvfb),
# then the threaded tests once more in a ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD=${QVR_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QVR_CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1600x1200x24" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 -LE tsan "$@")

if [ -z "${QVR_SKIP_TSAN:-}" ]; then
  TSAN=${BUILD}-tsan
  cmake -S . -B "$TSAN" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_SANITIZE=thread >/dev/null
  cmake --build "$TSAN" -j"$(nproc)" --target qvr_tests_platform_threads qvr_tests_database qvr_tests_formats qvr_tests_drawing qvr_tests_view3d
  (cd "$TSAN" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$(nproc)" -L tsan)
fi
