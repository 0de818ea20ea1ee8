#!/bin/sh
# Runs one test program in a home folder of its own, made afresh and removed afterwards: tests run
# side by side, and a setting, log or socket one of them leaves must not change what another sees.
home=$(mktemp -d "${TMPDIR:-/tmp}/orvex-test.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -m 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run "$@"
