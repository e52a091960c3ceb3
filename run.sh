#!/usr/bin/env bash
# Installs what the viewer needs, builds it and shows a picture:
#   ./run.sh PICTURE [-rX_Y_CX_CY]
# Without a reachable display it shows the picture on a virtual X server, saves a
# screenshot once the window is painted, closes the viewer with Enter and says
# where the screenshot is.
set -euo pipefail
cd "$(dirname "$0")"
. tests/ensure_packages.sh
ensure_packages "${build_packages[@]}"

build() {
    echo "Building $* (build/release)..."
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPELMARK_TESTS=OFF >/dev/null
    if ! cmake --build build/release -j"$(nproc)" --target "$@" >build/release/build.log 2>&1; then
        cat build/release/build.log
        exit 1
    fi
}

if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
    build pelmark
    exec build/release/pelmark "$@"
fi
if [ -n "${DISPLAY:-}" ] && ! command -v xdpyinfo >/dev/null; then
    build pelmark x11_snapshot
    if build/release/x11_snapshot probe; then
        exec build/release/pelmark "$@"
    fi
fi

ensure_packages "${virtual_screen_packages[@]}"
build pelmark x11_snapshot
snapshot=build/release/x11_snapshot
screen_dir=$(mktemp -d)
exec 3>"$screen_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$screen_dir/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$screen_dir"' EXIT
for _ in $(seq 100); do
    [ -s "$screen_dir/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$screen_dir/display")"
echo "No display reachable: showing the picture on the virtual X server $DISPLAY."

build/release/pelmark "$@" &
viewer=$!
png="$PWD/build/release/pelmark-screen.png"
if "$snapshot" wait "Pelmark ver.1.27c" 30; then
    sleep 0.2
    "$snapshot" png "$png"
    "$snapshot" key Return
    echo "Screenshot of the viewer: $png"
else
    echo "The viewer showed no window."
fi
for _ in $(seq 100); do
    kill -0 $viewer 2>/dev/null || break
    sleep 0.1
done
kill $viewer 2>/dev/null || true
wait $viewer || true
