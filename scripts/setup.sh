#!/usr/bin/env bash
# Installs everything Pictarra needs to build, run and test on Debian 12.
# Safe to run again; works as root or through sudo. Only Debian's archive and npm are used.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev git
    # a compiler cache: the build with recording offered reuses the default build's objects
    ccache
    # Qt 6.4 and coroutines
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-qpa-plugins qt6-image-formats-plugins
    libqt6svg6 libqt6opengl6-dev libgl-dev qcoro-qt6-dev
    # OpenGL for the animated background: Mesa's drivers, with the llvmpipe software rasteriser
    # for machines (and the test desktop) without a GPU
    libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    # X11
    libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-keysyms1-dev
    libxcb-shape0-dev libxcb-xtest0-dev libxcb-icccm4-dev libxcb-damage0-dev libxkbcommon-dev
    # build-time tools (the icon font's name table)
    python3 python3-fonttools python3-brotli
    # PNG output (zlib); libpng reads it back in the tests; openssl makes a test certificate
    zlib1g-dev libpng-dev openssl
    # screen recorder: FFmpeg (x264, x265, AAC, MP4) and PulseAudio
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libpulse-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # test desktop
    xvfb x11-xserver-utils x11-utils x11-apps xdotool xclip imagemagick openbox trayer
    dbus dbus-bin dbus-x11 xterm procps fonts-dejavu-core pulseaudio pulseaudio-utils
    # a compositing manager, for see-through window corners on the test desktop
    xcompmgr
    # a clipboard manager that keeps what a program leaves on the clipboard (Xfce's settings daemon)
    xfce4-settings
    # the Debian package: its dependencies, checks of its desktop entry and metainfo, manual pages
    dpkg-dev fakeroot desktop-file-utils appstream man-db bsdextrautils inotify-tools
    # the Wayland test desktop (scripts/wayland-desktop): headless sway, the portals, grim and
    # wl-clipboard to check what the program shows and copies, Qt's Wayland platform
    sway xwayland grim wtype wl-clipboard xdg-desktop-portal xdg-desktop-portal-wlr
    xdg-desktop-portal-gtk pipewire wireplumber python3-dbus python3-gi qt6-wayland
    # the tests' virtual pointer (a small Wayland client)
    libwayland-dev libwayland-bin
    # GNOME's custom-shortcut settings schema, written where no shortcut portal exists (the
    # tests write it into a private key file, never into the machine's settings)
    gnome-settings-daemon-common libglib2.0-dev
)
# fonts come from npm; use the machine's Node.js when it has one
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts come from the npm registry (see package.json); installed into the source tree's node_modules.
if [ ! -d "$here/node_modules/@fontsource/urbanist" ] || [ ! -d "$here/node_modules/@fontsource/material-icons-round" ] \
   || [ ! -d "$here/node_modules/@fontsource/outfit" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
