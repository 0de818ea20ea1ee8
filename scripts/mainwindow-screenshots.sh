#!/usr/bin/env bash
# Pictures of the program's main window at its designed client size (1016x529) and at double that
# size, into docs/, under Xvfb. The program runs with a throw-away home folder, so no INI file of
# the user is read or written. Builds the picture tool in its own folder build-shots first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-shots --target orvex_mainwindow_shot >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shoot() {  # size file
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size "$1" --shot "$2"
}
shoot 1016x529 docs/mainwindow.png
shoot 2032x1058 docs/mainwindow-2x.png
echo "Pictures in docs/"
