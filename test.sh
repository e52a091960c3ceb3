#!/usr/bin/env bash
# Installs what the tests need, builds with assertions and runs every test, and
# checks that a Release build is warning-free as well.
set -euo pipefail
cd "$(dirname "$0")"
. tests/ensure_packages.sh
# Where the machine is not 64-bit ARM itself, the last stage runs the tests as
# built for it.
cross=()
if [ "$(dpkg --print-architecture)" != arm64 ]; then
    ensure_architecture arm64
    cross=("${arm64_packages[@]}")
fi
ensure_packages "${build_packages[@]}" libgtest-dev libjpeg-turbo-progs \
    desktop-file-utils libglib2.0-bin man-db groff-base valgrind "${virtual_screen_packages[@]}" "${desktop_packages[@]}" \
    "${cross[@]}"

jobs=$(nproc)
# The test trees map picture blocks as the program does, each followed by a
# page that faults, so that an overrun past one stops there.
blocks="-DPM_BLOCKS_FROM_HEAP=OFF -DPM_BLOCK_GUARD_PAGES=ON"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPELMARK_WERROR=ON $blocks >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

# Optimisation brings its own warnings: a Release build of everything, tests
# and benchmarks included, must stay warning-free too. Built only; the suites
# above run the code.
cmake -S . -B build/test-release -DCMAKE_BUILD_TYPE=Release -DPELMARK_WERROR=ON -DPELMARK_BENCH=ON >/dev/null
cmake --build build/test-release -j"$jobs"

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPELMARK_WERROR=ON $blocks \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The programs whose tests start threads (the readers' bands and rows, the
# resampler's, block views going back, the font thread, the X11 driver in the
# viewer) again under ThreadSanitizer, at -O1 to keep it quick. The readers'
# tests of huge claims need a failed allocation to return null, as it does
# outside the sanitizer.
thread="-fsanitize=thread -O1 -fno-omit-frame-pointer"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan_suppressions.txt:allocator_may_return_null=1"
threaded=(pm_tests image_tests app_tests x11_tests)
cmake -S . -B build/sanitize-thread -DCMAKE_BUILD_TYPE=Debug -DPELMARK_WERROR=ON $blocks \
    -DCMAKE_C_FLAGS="$thread" -DCMAKE_CXX_FLAGS="$thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build/sanitize-thread -j"$jobs" --target "${threaded[@]}"
ctest --test-dir build/sanitize-thread --output-on-failure -j"$jobs" -L "^($(IFS='|'; echo "${threaded[*]}"))\$"

# The test programs that need no X server, cross-built for 64-bit ARM and run
# under qemu-user: the plain kernels, and the unsigned char of another
# architecture. -O1 keeps the build and the emulated runs short. qemu-user
# does not apply an address-space limit the program sets, so the two tests
# whose outcome rests on one are left out there.
if ((${#cross[@]})); then
    arm64=(pm_tests image_tests app_tests)
    cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG=-O1 -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DPELMARK_WERROR=ON $blocks >/dev/null
    cmake --build build/arm64 -j"$jobs" --target "${arm64[@]}"
    ctest --test-dir build/arm64 --output-on-failure -j"$jobs" -L "^($(IFS='|'; echo "${arm64[*]}"))\$" \
        -E '^(TextSetupTest\.UnderAnAddressSpaceLimitAPictureBlockWaitsForTheFonts|Readers/HugeClaim\.IsRefusedWithoutAllocatingIt/ProgressiveCmyk12000)( |$)'
fi
