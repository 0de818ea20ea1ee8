#!/usr/bin/env bash
# Pictures of the control gallery (tests/gallery) in every colour style, at the design size
# 1024x700 and at double that size, into docs/gallery/ for review. Runs under Xvfb (a virtual
# screen larger than the window, so pop-ups and hints land where they would on a desktop); with
# --offscreen it uses Qt's offscreen platform instead, whose small virtual screen may push pop-ups
# aside. Builds the gallery in its own folder build-shots first.
set -euo pipefail
cd "$(dirname "$0")/.."

platform=xvfb
[ "${1:-}" = "--offscreen" ] && platform=offscreen

bash scripts/setup.sh
cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-shots --target orvex_gallery >/dev/null

out=docs/gallery
mkdir -p "$out"
# The doubled window scales every placed control as the resize helper does; hint texts keep their
# point sizes, as in the program.
shoot() {  # style size file [extra options]
    local args=(build-shots/tests/orvex_gallery --colors "$1" --size "$2" --shot "$3" "${@:4}")
    if [ "$platform" = xvfb ]; then
        xvfb-run -a -s "-screen 0 2300x1600x24" env QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "${args[@]}"
    else
        env QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 "${args[@]}"
    fi
}
for style in default windows7 blue silver black orvex; do
    shoot "$style" 1024x700 "$out/gallery-$style.png"
done
for style in default orvex; do
    shoot "$style" 2048x1400 "$out/gallery-$style-2x.png"
done
shoot orvex 1024x700 "$out/gallery-orvex-menu.png" --menus
echo "Pictures in $out"
