#!/usr/bin/env bash
# Installs what the tests need, builds with assertions and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. tests/ensure_packages.sh
ensure_packages "${build_packages[@]}" libgtest-dev libjpeg-turbo-progs \
    desktop-file-utils man-db groff-base

jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPELMARK_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"
