#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the viewer; arguments are passed on (e.g. -svr 3001).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target qvredit
exec ./build-release/app/qvredit "$@"
