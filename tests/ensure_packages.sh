# Installs the Debian packages named as arguments that are not installed yet:
# as root directly, otherwise through sudo. Sourced by the project's scripts.
# Returns non-zero when apt-get fails, also where errexit does not apply.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    apt_get "${sudo[@]}" -- update -qq || return
    apt_get "${sudo[@]}" -- install -y -qq --no-install-recommends "${missing[@]}" || return
}

# Whether a package is installed: NAME:ARCH for that architecture, NAME alone
# for the machine's own or for all, where dpkg may also hold it for others.
package_installed() {
    local name=${1%%:*} arch=${1#*:}
    [ "$arch" != "$1" ] || arch=$(dpkg --print-architecture)
    dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null | grep -qE "^($arch|all) install ok installed\$"
}

# Lets apt install the packages of another architecture (NAME:ARCH): adds it
# where dpkg lacks it, for the apt-get update that ensure_packages runs before
# installing what is missing.
ensure_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" && return 0
    local sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    "${sudo[@]}" dpkg --add-architecture "$1"
}

# apt-get with the arguments after "--" (those before it run it: sudo), waiting
# while another package manager holds its locks, as the machine's own updates
# may, for five minutes at most.
apt_get() {
    local run=() log status waited=0
    while [ "$1" != -- ]; do
        run+=("$1")
        shift
    done
    shift
    log=$(mktemp)
    while :; do
        status=0
        # sudo resets the environment, so the setting goes through env on its command line.
        "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" >"$log" 2>&1 ||
            status=$?
        if [ "$status" = 0 ] || ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$log" ||
            [ "$waited" -ge 300 ]; then
            cat "$log"
            rm -f "$log"
            return "$status"
        fi
        [ "$waited" != 0 ] || echo "Another package manager is running; waiting for it (five minutes at most)..."
        sleep 10
        waited=$((waited + 10))
    done
}

# What building the viewer needs.
build_packages=(build-essential cmake pkg-config libcairo2-dev libpango1.0-dev libjpeg62-turbo-dev
    fonts-dejavu-core libx11-dev libxext-dev libxrandr-dev libxinerama-dev)

# What showing the viewer on a virtual screen needs (run.sh without a display, the X11 tests).
virtual_screen_packages=(xvfb openbox libxtst-dev)

# What the X11 tests' other desktops need: a panel, another window manager, and
# Xorg with dummy screens for several monitors.
desktop_packages=(tint2 icewm i3-wm bspwm awesome herbstluftwm weston xwayland xserver-xorg-core xserver-xorg-video-dummy)

# What cross-building the tests for 64-bit ARM and running them under qemu-user
# needs (./test.sh's arm64 stage, with tools/aarch64-linux-gnu.cmake): the cross
# compiler, the emulator, and the C library and -dev packages of arm64 for what
# the test programs link.
arm64_packages=(g++-aarch64-linux-gnu qemu-user libc6:arm64 libgtest-dev:arm64 libjpeg62-turbo-dev:arm64
    libcairo2-dev:arm64 libpango1.0-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64
    libxinerama-dev:arm64)
