#!/usr/bin/env bash
# Pictures of the program's menus, pages, dialogs and panels over its main window at its designed
# client size (1016x529), into docs/pages/, under Xvfb, each shown by its action (the list below
# names them), some over sample data.
# The program runs with a throw-away home folder, so no INI file of the user is read or written.
# Look at them for
# cut or overlapping text. Builds the picture tool in its own folder build-shots first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-shots --target orvex_mainwindow_shot >/dev/null

out=docs/pages
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shoot() {  # option value file
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 "$1" "$2" --shot "$3" "${@:4}"
}
shoot --menu app "$out/app-menu.png"
shoot --menu port "$out/port-menu.png"
shoot --menu engine "$out/engine-menu.png"
shoot --menu obd "$out/obd-tab.png"
shoot --page recorder "$out/PageRecorder.png"
shoot --dialog search "$out/recorder-search.png"
shoot --dialog small "$out/recorder-small-window.png"
# --- recorder colours and map, and in debug mode the emulation options and the debug pages
shoot --dialog colors "$out/recorder-colors-dialog.png"
shoot --dialog map "$out/recorder-map-dialog.png" --debug
shoot --dialog map3d "$out/recorder-map-dialog-3d.png" --debug
shoot --dialog emuloptions "$out/emulation-options-dialog.png" --debug
shoot --action ActDebugTarvo "$out/PageDebug.png" --page PageDebug --debug
shoot --action ActDebugObd "$out/PageDebugObd.png" --page PageDebugObd --debug
# ---
shoot --dialog pin "$out/pin-box.png"
shoot --dialog wait "$out/wait-dialog.png"
shoot --dialog busy "$out/busy-panel.png"
shoot --dialog bluetooth "$out/bluetooth-dialog.png"
shoot --dialog warning "$out/warning-question.png"
shoot --dialog predefined "$out/predefined-dialog.png"
shoot --dialog ranges "$out/corrs-map-ranges.png"
shoot --dialog errors "$out/errors-actions-dialog.png"
shoot --dialog breaker "$out/breaker-dialog.png"
shoot --dialog emulmanual "$out/inout-breaker-dialog.png"
shoot --dialog cleaning "$out/gas-injectors-cleaning-dialog.png"
# --- the banks dialog
shoot --dialog banks "$out/banks-dialog.png"
# --- readings windows
shoot --dialog readings "$out/readings-big.png"
shoot --action ActReadingsSmall "$out/readings-small.png"
# ---
# --- status page, splash screen, crash report
shoot --action ActStatus "$out/status-page.png"
shoot --dialog splash "$out/splash.png"
shoot --dialog crash "$out/crash-dialog.png"
# ---
# --- update question: the user's check against a local update service that offers a newer version
shoot --dialog update "$out/update-question.png"
# ---
shoot_page() {  # page file
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "ActConfig$1" --page "PageConfig$1" --shot "$2" "${@:3}"
}
for page in Basic Switching AutoReturn Advanced; do
    shoot_page "$page" "$out/config-$(echo "$page" | tr '[:upper:]' '[:lower:]').png"
done
# The injectors and extended pages are debug mode's.
for page in Injectors Extended; do
    shoot_page "$page" "$out/config-$(echo "$page" | tr '[:upper:]' '[:lower:]').png" --debug
done
# --- the configuration pages with direct-injection controls, connected to a simulated DI controller
# (debug mode: the extended page's action, and the DI debug groups), and the DI further-injections window
for page in Switching AutoReturn Advanced Extended; do
    shoot_page "$page" "$out/config-$(echo "$page" | tr '[:upper:]' '[:lower:]')-di.png" --controller di --debug
done
shoot --dialog disubst "$out/di-further-injections.png" --controller di
# ---
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActCorrsMap --page PageCorrsMap \
    --shot "$out/PageCorrsMap.png"
# The driver-panel page: the square and round switch, the RGB model in the user colour schema and
# its "RGB Options" tab.
for panel in 1 2 4 4rgb; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActConfigDriverPanel \
        --page PageConfigDriverPanel --panel "$panel" --shot "$out/config-driver-panel-$panel.png"
done
shoot --menu readings "$out/readings-grid.png"
# Debug mode: the "..Debug" tab with its thread-options menu open.
shoot --menu debug "$out/debug-menu.png" --debug
# The In/Out Control page, with several emulations at work.
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActEmulControl \
    --page PageEmulControl --shot "$out/PageEmulControl.png"
# The emulation output pages: output 1 on ECW, output 2 on a manual EOC with its calculator.
for n in 1 2; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "ActEmulFuncInOut$n" \
        --page "PageEmulFuncInOut$n" --shot "$out/PageEmulFuncInOut$n.png"
done
# --- injector test (a finished test), other tests and workshop (a ring of five changes, one from this computer)
for page in DiagnosticInjsTest:ActDiagnosticInjectorsTest DiagnosticOtherTests:ActDiagnosticOtherTests \
    Workshop:ActWorkshop; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "${page#*:}" \
        --page "Page${page%%:*}" --shot "$out/Page${page%%:*}.png"
done
# --- the workshop page's "Details" tab: the car and workshop details
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActWorkshop \
    --page PageWorkshop --tab AdvSmTbPageDetails --shot "$out/PageWorkshop-details.png"
# ---
# --- model page
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActModel --page PageModel \
    --shot "$out/PageModel.png"
# --- calibration pages: the linear corrections and the collected maps
for page in LinearCorrs Map; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "Act$page" --page "Page$page" \
        --shot "$out/Page$page.png"
done
# ---
# The three OBD pages over sample data of a connected OBD link.
for page in Config LiveData TroubleCodes; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "ActOBD$page" \
        --page "PageObd$page" --shot "$out/obd-$(echo "$page" | tr '[:upper:]' '[:lower:]').png"
done
# The OBD auto-clear and OSA adaptation pages over sample codes, counters and learned tables.
for page in OBDAutoClear:PageObdAutoClear OsaAdaptation:PageOsaAdaptation; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "Act${page%%:*}" \
        --page "${page#*:}" --shot "$out/${page#*:}.png"
done
shoot --menu readings "$out/readings-panel.png"
# --- the warnings pop-up over the side panels (features column, warnings button, status-bar cells)
shoot --menu sidepanels "$out/side-panels.png"
# ---
# --- the diagnostic errors page (over sample errors) and the firmware-update page
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActDiagnosticErrors \
    --page PageDiagnosticErrors --shot "$out/PageDiagnosticErrors.png"
xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
    QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action ActUpdate \
    --page PageUpdate --shot "$out/PageUpdate.png"
# --- the four direct-injection pages, with the DI module's debug flag off and on (--debug)
for page in Emulation Strategies Config Extended; do
    name=$(echo "$page" | tr '[:upper:]' '[:lower:]')
    for debug in "" --debug; do
        xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
            QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "ActDI$page" \
            --page "PageDI$page" --shot "$out/di-$name${debug:+-debug}.png" $debug
    done
done
# ---
# --- the auto-setup page's four tabs, its dialog following a controller's setup with calibration
# and the car and workshop details
for tab in Params1 Params2 Direct Start; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "ActAutoSetup$tab" \
        --page PageAutoSetup --shot "$out/autosetup-$(echo "$tab" | tr '[:upper:]' '[:lower:]').png"
done
shoot --action ActAutoSetupStart "$out/autosetup-dialog.png" --controller di --dialog autosetup
shoot --dialog cardetails "$out/car-details.png"
# --- the DI oscilloscope (over two fixture courses), the DI angle page (its map in use) and MOSA
for page in DIOscilloscope DIAngle MosaAdaptation; do
    xvfb-run -a -s "-screen 0 2300x1600x24" env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb \
        QT_FONT_DPI=96 build-shots/tests/orvex_mainwindow_shot --size 1016x529 --action "Act$page" \
        --page "Page$page" --shot "$out/Page$page.png"
done
# ---
echo "Pictures in $out"
