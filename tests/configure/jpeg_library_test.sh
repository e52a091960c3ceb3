#!/usr/bin/env bash
# Configures the source tree against jpeglib.h headers that the JPEG reader
# cannot be built with, and checks that each is refused at configure time with
# a message naming what is missing.
#   jpeg_library_test.sh SOURCE_DIR CMAKE
set -euo pipefail
source_dir=$1
cmake=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# check NAME EXPECTED_MESSAGE HEADER_TEXT
check() {
    local name=$1 expected=$2 header=$3
    mkdir -p "$work/$name/include"
    printf '%s\n' "$header" >"$work/$name/include/jpeglib.h"
    local out
    if out=$("$cmake" -S "$source_dir" -B "$work/$name/build" -DPELMARK_TESTS=OFF \
        -DJPEG_INCLUDE_DIR="$work/$name/include" 2>&1); then
        echo "FAIL: $name: configuring succeeded"
        status=1
    elif ! grep -q "$expected" <<<"$out"; then
        echo "FAIL: $name: no message containing '$expected':"
        printf '%s\n' "$out" | tail -15
        status=1
    else
        echo "ok: $name"
    fi
}

# libjpeg's own colour spaces only, as in a library without the extended ones.
plain_spaces='typedef enum { JCS_UNKNOWN, JCS_GRAYSCALE, JCS_RGB, JCS_YCbCr, JCS_CMYK, JCS_YCCK } J_COLOR_SPACE;'

check api_80 "JPEG_LIB_VERSION 62" "#define JPEG_LIB_VERSION 80
$plain_spaces"
check no_extended_spaces "no JCS_EXT_BGR" "#define JPEG_LIB_VERSION 62
$plain_spaces"
exit $status
