#!/usr/bin/env bash
# Renews every picture of the program in docs/ in one run: the main window connected to the
# simulated controller, its menus, pages, dialogs and panels, each at the designed client size
# (1016x529, into docs/ and docs/pages/) and at 1920x1080 (into a 1920x1080/ folder beside them),
# under Xvfb. Each picture is a run of the picture tool (tests/gallery/MainWindowShot.cpp) with a
# throw-away home folder of its own, so no INI file of the user is read or written and no picture
# depends on the one before. Pages and dialogs of debug mode are taken with --debug.
#
#   bash scripts/pages-screenshots.sh [NAME...]   only the pictures whose name contains a NAME
#
# Builds the picture tool first, optimised in build-shots (SHOTS_BUILD names another configured
# build folder, for example build-dev). JOBS pictures are taken side by side (the number of
# processors unless given). A picture that fails is named at the end, after the others are taken.
# With a sanitizer build, set ASAN_OPTIONS=detect_leaks=0: the tool ends without freeing everything.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${SHOTS_BUILD:-build-shots}
jobs=${JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target orvex_mainwindow_shot >/dev/null
tool="$build/tests/orvex_mainwindow_shot"

# One picture a line: its name under docs/ without .png, then the picture tool's options.
# A name ending in "!" is taken at the designed size only (it does not follow the window's size).
SHOTS=(
    # The main window, connected to a simulated controller whose engine idles on gas.
    "mainwindow --controller std"
    # --- menus and the readings area (OFF-LINE, and at work)
    "pages/app-menu --menu app"
    "pages/port-menu --menu port"
    "pages/engine-menu --menu engine"
    "pages/obd-tab --menu obd"
    "pages/debug-menu --menu debug --debug"
    "pages/readings-grid --menu readings"
    "pages/readings-panel --menu readings --controller std"
    "pages/side-panels --menu sidepanels"
    # --- the recorder over a fixture recording, its windows and dialogs
    "pages/PageRecorder --page recorder"
    "pages/recorder-search --dialog search"
    "pages/recorder-small-window --dialog small"
    "pages/recorder-colors-dialog --dialog colors"
    "pages/recorder-map-dialog --dialog map --debug"
    "pages/recorder-map-dialog-3d --dialog map3d --debug"
    # --- dialogs
    "pages/connection-dialog --dialog connection"
    "pages/color-select-dialog --dialog colorselect"
    "pages/emulation-options-dialog --dialog emuloptions --debug"
    "pages/pin-box --dialog pin"
    "pages/wait-dialog --dialog wait"
    "pages/busy-panel --dialog busy"
    "pages/bluetooth-dialog --dialog bluetooth"
    "pages/warning-question --dialog warning"
    "pages/predefined-dialog --dialog predefined"
    "pages/corrs-map-ranges --dialog ranges"
    "pages/errors-actions-dialog --dialog errors"
    "pages/breaker-dialog --dialog breaker"
    "pages/inout-breaker-dialog --dialog emulmanual"
    "pages/gas-injectors-cleaning-dialog --dialog cleaning"
    "pages/banks-dialog --dialog banks"
    "pages/car-details --dialog cardetails"
    "pages/readings-big --dialog readings"
    "pages/readings-small --action ActReadingsSmall"
    "pages/crash-dialog --dialog crash"
    "pages/splash! --dialog splash"
    # The user's check against a local update service that offers a newer version.
    "pages/update-question --dialog update"
    "pages/status-page --action ActStatus"
    # --- configuration pages; the injectors and extended pages are debug mode's
    "pages/config-basic --action ActConfigBasic --page PageConfigBasic"
    "pages/config-switching --action ActConfigSwitching --page PageConfigSwitching"
    "pages/config-autoreturn --action ActConfigAutoReturn --page PageConfigAutoReturn"
    "pages/config-advanced --action ActConfigAdvanced --page PageConfigAdvanced"
    "pages/config-injectors --action ActConfigInjectors --page PageConfigInjectors --debug"
    "pages/config-extended --action ActConfigExtended --page PageConfigExtended --debug"
    # With direct-injection controls, connected to a simulated DI controller (debug mode: the
    # extended page's action and the DI debug groups), and the DI further-injections window.
    "pages/config-switching-di --action ActConfigSwitching --page PageConfigSwitching --controller di --debug"
    "pages/config-autoreturn-di --action ActConfigAutoReturn --page PageConfigAutoReturn --controller di --debug"
    "pages/config-advanced-di --action ActConfigAdvanced --page PageConfigAdvanced --controller di --debug"
    "pages/config-extended-di --action ActConfigExtended --page PageConfigExtended --controller di --debug"
    "pages/di-further-injections --dialog disubst --controller di"
    # The driver-panel page: the square and round switch, the RGB model in the user colour schema
    # and its "RGB Options" tab.
    "pages/config-driver-panel-1 --action ActConfigDriverPanel --page PageConfigDriverPanel --panel 1"
    "pages/config-driver-panel-2 --action ActConfigDriverPanel --page PageConfigDriverPanel --panel 2"
    "pages/config-driver-panel-4 --action ActConfigDriverPanel --page PageConfigDriverPanel --panel 4"
    "pages/config-driver-panel-4rgb --action ActConfigDriverPanel --page PageConfigDriverPanel --panel 4rgb"
    # --- the auto-setup page's four tabs and its dialog following a controller's setup with calibration
    "pages/autosetup-params1 --action ActAutoSetupParams1 --page PageAutoSetup"
    "pages/autosetup-params2 --action ActAutoSetupParams2 --page PageAutoSetup"
    "pages/autosetup-direct --action ActAutoSetupDirect --page PageAutoSetup"
    "pages/autosetup-start --action ActAutoSetupStart --page PageAutoSetup"
    "pages/autosetup-dialog --action ActAutoSetupStart --controller di --dialog autosetup"
    # --- calibration: model, maps, corrections
    "pages/PageModel --action ActModel --page PageModel"
    "pages/PageLinearCorrs --action ActLinearCorrs --page PageLinearCorrs"
    "pages/PageMap --action ActMap --page PageMap"
    "pages/PageCorrsMap --action ActCorrsMap --page PageCorrsMap"
    # --- In/Out Control with several emulations at work; output 1 on ECW, output 2 on a manual
    # EOC with its calculator
    "pages/PageEmulControl --action ActEmulControl --page PageEmulControl"
    "pages/PageEmulFuncInOut1 --action ActEmulFuncInOut1 --page PageEmulFuncInOut1"
    "pages/PageEmulFuncInOut2 --action ActEmulFuncInOut2 --page PageEmulFuncInOut2"
    # --- diagnostics: errors, injector test (finished), other tests, workshop (a ring of five
    # changes, one from this computer) and its details tab, firmware update
    "pages/PageDiagnosticErrors --action ActDiagnosticErrors --page PageDiagnosticErrors"
    "pages/PageDiagnosticInjsTest --action ActDiagnosticInjectorsTest --page PageDiagnosticInjsTest"
    "pages/PageDiagnosticOtherTests --action ActDiagnosticOtherTests --page PageDiagnosticOtherTests"
    "pages/PageWorkshop --action ActWorkshop --page PageWorkshop"
    "pages/PageWorkshop-details --action ActWorkshop --page PageWorkshop --tab AdvSmTbPageDetails"
    "pages/PageUpdate --action ActUpdate --page PageUpdate"
    # --- OBD over sample data of a connected link; auto-clear and OSA over sample codes and tables
    "pages/obd-config --action ActOBDConfig --page PageObdConfig"
    "pages/obd-livedata --action ActOBDLiveData --page PageObdLiveData"
    "pages/obd-troublecodes --action ActOBDTroubleCodes --page PageObdTroubleCodes"
    "pages/PageObdAutoClear --action ActOBDAutoClear --page PageObdAutoClear"
    "pages/PageOsaAdaptation --action ActOsaAdaptation --page PageOsaAdaptation"
    # --- direct injection: the pages with the DI module's debug flag off and on (--debug; the
    # extended page is debug mode's only), the oscilloscope over two fixture courses, the angle page
    # with its map in use, MOSA
    "pages/di-emulation --action ActDIEmulation --page PageDIEmulation"
    "pages/di-emulation-debug --action ActDIEmulation --page PageDIEmulation --debug"
    "pages/di-strategies --action ActDIStrategies --page PageDIStrategies"
    "pages/di-strategies-debug --action ActDIStrategies --page PageDIStrategies --debug"
    "pages/di-config --action ActDIConfig --page PageDIConfig"
    "pages/di-config-debug --action ActDIConfig --page PageDIConfig --debug"
    "pages/di-extended --action ActDIExtended --page PageDIExtended --debug"
    "pages/PageDIOscilloscope --action ActDIOscilloscope --page PageDIOscilloscope"
    "pages/PageDIAngle --action ActDIAngle --page PageDIAngle"
    "pages/PageMosaAdaptation --action ActMosaAdaptation --page PageMosaAdaptation"
    # --- debug mode's pages
    "pages/PageDebug --action ActDebugTarvo --page PageDebug --debug"
    "pages/PageDebugObd --action ActDebugObd --page PageDebugObd --debug"
)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Takes one picture: name (under docs/, without .png), size, file, the display number to start
# the search for a free one from (each picture its own, so that pictures taken side by side do not
# pick the same), the tool's options.
shoot() {
    local name=$1 size=$2 file=$3 display=$4 home log
    shift 4
    home=$(mktemp -d)
    log="$logs/${name//\//_}-$size.log"
    mkdir -p "$(dirname "$file")"
    # A picture whose window never closes is given up after two minutes.
    if ! timeout 120 xvfb-run -a -n "$display" -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" \
        QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$tool" --size "$size" --shot "$file" "$@" >"$log" 2>&1; then
        echo "$log" >>"$logs/failed"
    fi
    rm -rf "$home"
}

count=0
for line in "${SHOTS[@]}"; do
    read -r -a words <<<"$line"
    name=${words[0]%!}
    if [ $# -gt 0 ]; then
        wanted=0
        for filter in "$@"; do
            [[ $name == *"$filter"* ]] && wanted=1
        done
        [ $wanted -eq 1 ] || continue
    fi
    sizes=(1016x529)
    [[ ${words[0]} == *! ]] || sizes+=(1920x1080)
    for size in "${sizes[@]}"; do
        if [ "$size" = 1016x529 ]; then
            file="docs/$name.png"
        else
            file="docs/$(dirname "$name")/$size/$(basename "$name").png"
        fi
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        shoot "$name" "$size" "$file" $((200 + 5 * count)) "${words[@]:1}" &
        count=$((count + 1))
    done
done
wait
if [ -s "$logs/failed" ]; then
    echo "Pictures not taken, with the end of their logs:" >&2
    sort "$logs/failed" | while read -r log; do
        echo "== $(basename "$log" .log)" >&2
        grep -v "QFont::setPointSizeF" "$log" | tail -n 5 >&2
    done
    exit 1
fi
echo "$count pictures in docs/"
