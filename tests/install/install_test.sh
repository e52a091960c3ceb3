#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR under a prefix of its own and
# checks what lands there: exactly the program, the desktop entry, the icon and
# the manual page, each one usable by the desktop. Then installs it for real
# under prefixes that are not on PATH and has GLib's launcher start the entry.
#   install_test.sh BUILD_DIR PROGRAM ICON_PNG CMAKE
set -euo pipefail
build_dir=$1
program=$2
icon_png=$3
cmake=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
prefix=/opt/pelmark-test
DESTDIR=$destdir "$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
root=$destdir$prefix

# Exactly these files, and nothing outside the prefix.
expected="bin/pelmark
share/applications/pelmark.desktop
share/icons/hicolor/32x32/apps/pelmark.png
share/man/man1/pelmark.1"
actual=$(cd "$destdir" && find . ! -type d | sed 's|^\./||' | sort)
[ "$actual" = "$(printf '%s\n' "$expected" | sed "s|^|${prefix#/}/|")" ] ||
    fail "installed files differ from the expected list:"$'\n'"$actual"
echo "Installed under DESTDIR:"
printf '%s\n' "$actual"

# The program is the one built, and can be run.
[ -x "$root/bin/pelmark" ] || fail "bin/pelmark is not executable"
cmp -s "$program" "$root/bin/pelmark" || fail "bin/pelmark is not the built program"

# The desktop entry is valid and points at the installed program and icon.
desktop=$root/share/applications/pelmark.desktop
messages=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $messages"
[ -z "$messages" ] || fail "desktop-file-validate: $messages"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = Pelmark ] || fail "Name is '$(entry Name)'"
# Exec names the program where it will run from: the prefix's, not DESTDIR's.
[ "$(entry Exec)" = "$prefix/bin/pelmark %f" ] || fail "Exec is '$(entry Exec)'"
[ -e "$root/share/icons/hicolor/32x32/apps/$(entry Icon).png" ] || fail "Icon names no installed icon"
[ "$(entry MimeType)" = "image/jpeg;image/bmp;" ] || fail "MimeType is '$(entry MimeType)'"
[ "$(entry Categories)" = "Graphics;Viewer;" ] || fail "Categories is '$(entry Categories)'"
[ -n "$(entry Comment)" ] || fail "no Comment"

# The icon is the built PNG and is 32 x 32 with 8-bit colour channels: read from its
# signature and IHDR chunk.
png=$root/share/icons/hicolor/32x32/apps/pelmark.png
cmp -s "$icon_png" "$png" || fail "the installed icon is not the built one"
header=$(od -An -tx1 -N26 "$png" | tr -d ' \n')
[ "${header:0:16}" = 89504e470d0a1a0a ] || fail "the icon is not a PNG file"
[ "${header:24:8}" = 49484452 ] || fail "the icon's first chunk is not IHDR"
[ "${header:32:8}" = 00000020 ] || fail "the icon is not 32 pixels wide (IHDR ${header:32:8})"
[ "${header:40:8}" = 00000020 ] || fail "the icon is not 32 pixels high (IHDR ${header:40:8})"
# Colour type 6 (RGBA), or 2 (RGB) when every pixel is opaque.
case ${header:48:4} in
0806 | 0802) ;;
*) fail "the icon is not 8-bit RGB or RGBA (IHDR ${header:48:4})" ;;
esac

# The manual page renders without a single warning, and has its sections.
page=$root/share/man/man1/pelmark.1
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "DRAG AND DROP" "TITLE BAR" \
    "EXIT STATUS" DIAGNOSTICS FILES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "the manual page has no $section section"
done
grep -qF 'Pelmark ver.1.27c' <<<"$text" || fail "the manual page does not give the title"
grep -qF '%s (x=%ld , y=%ld, colour bit=%ld)' <<<"$text" ||
    fail "the manual page does not give the information line"

# Without --prefix the entry takes the configured prefix.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")
rm -rf "${destdir:?}"/*
DESTDIR=$destdir "$cmake" --install "$build_dir" >/dev/null
desktop=$destdir$configured/share/applications/pelmark.desktop
[ "$(entry Exec)" = "$configured/bin/pelmark %f" ] ||
    fail "without --prefix, Exec is '$(entry Exec)' for the configured prefix $configured"

# Real installs under prefixes that are not on PATH, each with the Exec that the
# desktop entry rules give ("@" stands for the temporary folder): quoted where the
# path has a reserved character, with the quoting's backslashes doubled as a string
# value's escapes. The installed program is replaced by one that records how it
# was started, and GLib's launcher opens a picture with the entry. "%" is left out:
# GLib looks for the program under its escaped name "%%" and refuses the entry.
picture=$destdir/photo.jpg
: >"$picture"
record=$destdir/record
while IFS='|' read -r -u 3 name expected; do
    prefix=$destdir/$name
    expected=${expected//@/$destdir}
    "$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
    desktop=$prefix/share/applications/pelmark.desktop
    messages=$(desktop-file-validate "$desktop" 2>&1) || fail "[$name] desktop-file-validate: $messages"
    [ -z "$messages" ] || fail "[$name] desktop-file-validate: $messages"
    [ "$(entry Exec)" = "$expected" ] || fail "[$name] Exec is '$(entry Exec)', not '$expected'"
    printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"$RECORD.tmp" && mv "$RECORD.tmp" "$RECORD"\n' \
        >"$prefix/bin/pelmark"
    rm -f "$record"
    env -i PATH=/usr/bin:/bin HOME="$destdir" RECORD="$record" gio launch "$desktop" "$picture" ||
        fail "[$name] gio cannot launch the entry"
    # gio does not wait for the program; a missing record fails after 10 s.
    for _ in $(seq 100); do
        [ -e "$record" ] && break
        sleep 0.1
    done
    [ -e "$record" ] || fail "[$name] the entry started no program"
    [ "$(cat "$record")" = "$prefix/bin/pelmark"$'\n'"$picture" ] ||
        fail "[$name] the entry started '$(head -n1 "$record")' with '$(tail -n+2 "$record")'"
done 3<<'EOF'
plain|@/plain/bin/pelmark %f
with space|"@/with space/bin/pelmark" %f
odd "q" $d `b` it's #;|"@/odd \\"q\\" \\$d \\`b\\` it's #;/bin/pelmark" %f
EOF
echo "install: all checks passed"
