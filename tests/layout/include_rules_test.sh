#!/bin/sh
# The source tree's seams: where files sit and what they may include.
# Usage: include_rules_test.sh SOURCE_DIR
set -u
cd "$1" || exit 2
failed=0
fail() {
    echo "$*"
    failed=1
}

# Every file of the layer belongs to one of its parts.
for f in pm/*.c pm/*.cc pm/*.cpp pm/*.h pm/*.hpp; do
    [ -e "$f" ] && fail "$f: a source file outside the layer's part folders"
done

# Xlib only in the X11 driver, libjpeg only in the JPEG reader's files.
grep -rnE '#[[:space:]]*include[[:space:]]*[<"]X11/' pm app image | grep -v '^pm/drivers/x11/' |
    while IFS= read -r line; do echo "$line: Xlib outside pm/drivers/x11"; done | grep . && failed=1
grep -rnE '#[[:space:]]*include[[:space:]]*[<"]jpeglib\.h' pm app image | grep -vE '^image/jpeg_[a-z_]+\.(cpp|h):' |
    while IFS= read -r line; do echo "$line: jpeglib.h outside the JPEG reader"; done | grep . && failed=1

# The viewer and the picture readers see the layer only through pm/include.
for f in app/* image/*; do
    grep -oE '^#[[:space:]]*include[[:space:]]*"[^"]+"' "$f" | sed 's/.*"\(.*\)"/\1/' | while IFS= read -r name; do
        case "$name" in */*) echo "$f: includes $name by a path"; continue ;; esac
        [ -e "app/$name" ] || [ -e "image/$name" ] || [ -e "pm/include/$name" ] ||
            echo "$f: includes $name, which is not in app/, image/ or pm/include"
    done
done | grep . && failed=1

# The window system sees only itself and pm/include: it reaches the graphics
# through the calls they install and the controls through the classes they
# record with it.
for f in pm/core/*; do
    grep -oE '^#[[:space:]]*include[[:space:]]*"[^"]+"' "$f" | sed 's/.*"\(.*\)"/\1/' | while IFS= read -r name; do
        case "$name" in */*) echo "$f: includes $name by a path"; continue ;; esac
        [ -e "pm/core/$name" ] || [ -e "pm/include/$name" ] ||
            echo "$f: includes $name, which is not in pm/core or pm/include"
    done
done | grep . && failed=1

exit $failed
