#!/usr/bin/env bash
# Pictures of the program's main window, connected to the simulated controller with live readings,
# at its designed client size (docs/mainwindow.png) and at 1920x1080
# (docs/1920x1080/mainwindow.png): the main-window entry of scripts/pages-screenshots.sh.
set -euo pipefail
exec bash "$(dirname "$0")/pages-screenshots.sh" mainwindow
