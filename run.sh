#!/usr/bin/env bash
# Installs what the viewer needs, builds it and shows a picture:
#   ./run.sh PICTURE [-rX_Y_CX_CY]
# The viewer runs in the caller's folder with the arguments as given. Without a
# reachable display it shows the picture on a virtual X server, saves a
# screenshot once the window is painted, closes the viewer with Enter and says
# where the screenshot is; the exit status is then 0 only if all of that worked.
# The functions check their steps themselves, as errexit does not apply inside an
# if condition.
set -euo pipefail
root=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
build_dir=$root/build/release
viewer_binary=$build_dir/pelmark
snapshot=$build_dir/tools/x11_snapshot/x11_snapshot
title="Pelmark ver.1.27c"
. "$root/tests/ensure_packages.sh"
ensure_packages "${build_packages[@]}"

build() {
    echo "Building $* ($build_dir)..." >&2
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELMARK_TESTS=OFF >/dev/null || exit 1
    if ! cmake --build "$build_dir" -j"$(nproc)" --target "$@" >"$build_dir/build.log" 2>&1; then
        cat "$build_dir/build.log"
        exit 1
    fi
}

display_reachable() {
    [ -n "${DISPLAY:-}" ] || return 1
    if command -v xdpyinfo >/dev/null; then
        xdpyinfo >/dev/null 2>&1
    else
        ensure_packages libxtst-dev || exit 1
        build x11_snapshot
        "$snapshot" probe
    fi
}

# The viewer answers these itself, without a display.
for argument in "$@"; do
    case $argument in
    --help | --version)
        build pelmark
        exec "$viewer_binary" "$@"
        ;;
    esac
done

if display_reachable; then
    build pelmark
    exec "$viewer_binary" "$@"
fi

ensure_packages "${virtual_screen_packages[@]}"
build pelmark x11_snapshot

screen_dir=$(mktemp -d)
xvfb=
viewer=
cleanup() {
    [ -z "$viewer" ] || kill "$viewer" 2>/dev/null || true
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$screen_dir"
}
trap cleanup EXIT

# Xvfb writes its display number and a newline to fd 3 once it accepts clients.
exec 3>"$screen_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$screen_dir/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
number=
for _ in $(seq 100); do
    if [ "$(wc -l <"$screen_dir/display")" -gt 0 ]; then
        number=$(head -n1 "$screen_dir/display")
        break
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if ! [[ $number =~ ^[0-9]+$ ]]; then
    echo "The virtual X server did not start:" >&2
    cat "$screen_dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"
echo "No display reachable: showing the picture on the virtual X server $DISPLAY."

"$viewer_binary" "$@" &
viewer=$!
# Waits in short slices so that a viewer that ends early is noticed at once.
shown=false
for _ in $(seq 30); do
    if "$snapshot" wait "$title" 1 2>/dev/null; then
        shown=true
        break
    fi
    kill -0 "$viewer" 2>/dev/null || break
done
if ! $shown; then
    echo "The viewer showed no window." >&2
    exit 1
fi

png=$build_dir/pelmark-screen.png
sleep 0.2
if ! "$snapshot" png "$png"; then
    echo "Could not save a screenshot to $png." >&2
    exit 1
fi
"$snapshot" key Return
for _ in $(seq 100); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$viewer" 2>/dev/null; then
    echo "The viewer did not close on Enter." >&2
    exit 1
fi
status=0
wait "$viewer" || status=$?
viewer=
echo "Screenshot of the viewer: $png"
if [ "$status" -ne 0 ]; then
    echo "The viewer ended with status $status." >&2
fi
exit "$status"
