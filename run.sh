#!/usr/bin/env bash
# Installs what the viewer needs, builds it and shows a picture:
#   ./run.sh PICTURE [-rX_Y_CX_CY]
set -euo pipefail
cd "$(dirname "$0")"
. tests/ensure_packages.sh
ensure_packages "${build_packages[@]}"

echo "Building pelmark (build/release)..."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPELMARK_TESTS=OFF >/dev/null
if ! cmake --build build/release -j"$(nproc)" --target pelmark >build/release/build.log 2>&1; then
    cat build/release/build.log
    exit 1
fi
exec build/release/pelmark "$@"
