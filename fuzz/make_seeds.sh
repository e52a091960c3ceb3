#!/usr/bin/env bash
# Writes the seed corpora, one folder per fuzz target:
#   fuzz/make_seeds.sh MAKE_SEEDS_PROGRAM OUTPUT_FOLDER
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"/{read_bmp_file,read_jpeg_file,jpeg_bands,exif_orientation,load_file,command_line,rmf_string,uri_list}
pictures=$out/pictures
"$program" "$pictures"

cp "$pictures"/bmp/* "$out/read_bmp_file/"
cp "$pictures"/jpeg/* "$out/read_jpeg_file/"
# cjpeg's own codings, from a 24-bit picture.
source_bmp=$pictures/bmp/uncompressed24.bmp
i=0
for options in "" "-progressive" "-grayscale" "-arithmetic" "-optimize -restart 1" \
    "-sample 1x1" "-sample 2x2 -quality 20" "-dct float -progressive -grayscale"; do
    # shellcheck disable=SC2086
    cjpeg $options "$source_bmp" 2>/dev/null >"$out/read_jpeg_file/cjpeg$i.jpg"
    i=$((i + 1))
done
cp "$out"/read_bmp_file/* "$out"/read_jpeg_file/* "$out/load_file/"
# Pictures of several iMCU rows, which the bands divide, with and without
# restart markers.
cp "$out"/read_jpeg_file/* "$pictures"/jpeg_bands/* "$out/jpeg_bands/"
cp "$pictures"/exif/* "$out/exif_orientation/"

n=0
seed() { # folder, then the bytes as printf's format
    local folder=$1
    shift
    # shellcheck disable=SC2059
    printf -- "$@" >"$out/$folder/seed$n"
    n=$((n + 1))
}
seed command_line 'picture.jpg'
seed command_line 'picture.jpg\0-r10_20_300_200'
seed command_line '-r 1_ 2_-3_+4\0a.bmp\0-x\0b.jpg'
seed command_line '-r_____\0-r2147483647_4294967296_-2147483648_99999999999'
seed command_line '-r1_2_3\0-r\0-\0'
seed rmf_string '\001<DRM_OS2FILE,DRF_UNKNOWN>'
seed rmf_string '\000(DRM_OS2FILE, DRM_PRINT)x(DRF_TEXT,DRF_UNKNOWN)'
seed rmf_string '\006<DRM_PRINT,DRF_TEXT>, (a,b)x(c), <DRM_OS2FILE, DRF_TEXT>'
seed rmf_string '\201Unknown,Plain Text'
seed rmf_string '\002( , )x(<)'
seed uri_list 'file:///tmp/a.jpg\r\nfile:///tmp/b%%20c.bmp\r\n'
seed uri_list '# comment\r\nfile://localhost/home/x/%%E4%%F6.jpg\r\n'
seed uri_list 'file:/a\nhttp://example.invalid/x.jpg\n\nfile:///%%2F%%00%%zz'
