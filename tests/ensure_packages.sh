# Installs the Debian packages named as arguments that are not installed yet:
# as root directly, otherwise through sudo. Sourced by the project's scripts.
# Returns non-zero when apt-get fails, also where errexit does not apply.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    # sudo resets the environment, so the setting goes through env on its command line.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" || return
}

# What building the viewer needs.
build_packages=(build-essential cmake pkg-config libcairo2-dev libpango1.0-dev libjpeg62-turbo-dev
    fonts-dejavu-core libx11-dev libxext-dev libxrandr-dev libxinerama-dev)

# What showing the viewer on a virtual screen needs (run.sh without a display, the X11 tests).
virtual_screen_packages=(xvfb openbox libxtst-dev)

# What the X11 tests' other desktops need: a panel, another window manager, and
# Xorg with dummy screens for several monitors.
desktop_packages=(tint2 icewm xserver-xorg-core xserver-xorg-video-dummy)
