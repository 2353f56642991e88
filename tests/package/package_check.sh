#!/usr/bin/env bash
# Builds the Debian package from the build tree and looks at it as a user's machine would: its
# files, whether apt can install it here, and the programs unpacked into a throw-away root.
# Usage: package_check.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail

src=$1 build=$2 version=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

deb=$(PICTARRA_NO_SETUP=1 PICTARRA_BUILD_DIR="$build" "$src/scripts/package.sh" "$work/dist" | tail -n 1)
[[ -f $deb ]] || { echo "FAIL: scripts/package.sh made no package" >&2; exit 1; }
[[ $(basename "$deb") == "pictarra_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "package named $(basename "$deb")"

# The file list.
list=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
required=(
    /usr/bin/pictarra /usr/bin/pictarra-app /usr/bin/pictarra-record
    /usr/lib/pictarra/pictarra-recorder.so
    /usr/share/applications/pictarra.desktop
    /usr/share/metainfo/com.norvale.Pictarra.metainfo.xml
    /usr/share/man/man1/pictarra.1.gz /usr/share/man/man1/pictarra-record.1.gz
    /usr/share/bash-completion/completions/pictarra-record
    /usr/share/doc/pictarra/copyright
    /usr/share/pictarra/shaders/hero.frag
)
for image in app_logo tray_icon tray_icon_16 tray_icon_22 vesper_white; do
    required+=("/usr/share/pictarra/assets/images/$image.png")
done
for family in urbanist outfit material-icons-round; do
    required+=("/usr/share/doc/pictarra/fonts/$family.LICENSE")
    grep -qE "^/usr/share/pictarra/assets/fonts/$family-latin-.*\.woff2$" <<<"$list" ||
        fail "no $family font"
done
for size in 16 22 24 32 48 64 128 256; do
    required+=("/usr/share/icons/hicolor/${size}x$size/apps/pictarra.png")
done
for file in "${required[@]}"; do
    grep -qxF "$file" <<<"$list" || fail "the package lacks $file"
done
# /usr/lib/pictarra is the program's private folder for modules it loads itself.
stray=$(grep -vE '^/$|^/usr/$|^/usr/(bin|share)/|^/usr/lib/$|^/usr/lib/pictarra/' <<<"$list")
[[ -z $stray ]] || fail "files outside /usr/bin, /usr/share and /usr/lib/pictarra: $stray"
programs=$(grep -E '^/usr/bin/.' <<<"$list" | tr '\n' ' ')
[[ $programs == "/usr/bin/pictarra /usr/bin/pictarra-app /usr/bin/pictarra-record " ]] || fail "programs: $programs"

# Depends: computed from the programs, with what Qt loads by name, and all of it installable.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libavcodec59 libpulse0 libxcb1 qt6-qpa-plugins; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get cannot install the package: $(tail -n 5 "$work/apt.log")"

# Unpacked into a throw-away root.
root=$work/root
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/pictarra.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.norvale.Pictarra.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "metainfo: $(cat "$work/appstream.log")"
for page in pictarra pictarra-record; do
    warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page.1: $warnings"
done
bash -n "$root/usr/share/bash-completion/completions/pictarra-record" || fail "completion script"
# Every program and module finds the libraries it links (those Depends brings).
while read -r elf; do
    missing=$(ldd "$elf" 2>&1 | grep 'not found')
    [[ -z $missing ]] || fail "$elf: $missing"
done < <(find "$root/usr" -type f \( -path '*/bin/*' -o -name '*.so*' \))
for path in "$build" "$src"; do
    hits=$(grep -rlF "$path" "$root" 2>/dev/null)
    [[ -z $hits ]] || fail "$path is written into $hits"
done

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY
out=$("$root/usr/bin/pictarra" --version) || fail "pictarra --version exits with $?"
[[ $out == "pictarra $version" ]] || fail "pictarra --version printed '$out'"
"$root/usr/bin/pictarra-record" --help >/dev/null || fail "pictarra-record --help exits with $?"

# The unpacked program finds its images, fonts and shader next to itself, and never reaches
# into the build tree.
watched=("$root/usr/share/pictarra")
[[ -d $build/share/pictarra ]] && watched+=("$build/share/pictarra")
inotifywait -m -r -e open --format '%w%f' "${watched[@]}" >"$work/opens.log" 2>"$work/watch.log" &
pids+=($!)
for _ in $(seq 100); do grep -q 'Watches established' "$work/watch.log" && break; sleep 0.1; done
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pictarra" >"$work/run.log" 2>&1 &
pids+=($!)
wanted=(assets/images/app_logo.png assets/images/tray_icon_16.png shaders/hero.frag
    assets/fonts/urbanist-latin-400-normal.woff2 assets/fonts/material-icons-round-latin-400-normal.woff2)
for _ in $(seq 300); do
    missing=0
    for file in "${wanted[@]}"; do grep -qxF "$root/usr/share/pictarra/$file" "$work/opens.log" || missing=1; done
    ((missing)) || break
    sleep 0.1
done
for file in "${wanted[@]}"; do
    grep -qxF "$root/usr/share/pictarra/$file" "$work/opens.log" ||
        fail "the unpacked program did not open $file (it said: $(head -c 2000 "$work/run.log"))"
done
if grep -q "^$build/" "$work/opens.log"; then
    fail "the unpacked program opened files of the build tree: $(grep "^$build/" "$work/opens.log" | head -3)"
fi

exit $((failures > 0))
