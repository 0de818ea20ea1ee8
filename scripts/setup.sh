#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# As root it runs apt-get; as another user it prints the one line to run.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-dev lld clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-serialport-dev qt6-connectivity-dev qt6-multimedia-dev
  libqcustomplot-dev qt6-datavisualization-dev qt6-declarative-dev
  libboost-locale-dev libboost-stacktrace-dev
  gettext
  libssl3 openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  dbus-daemon
  locales
)
# The benchmarks alone (scripts/bench.sh passes --bench): pandas, the recorder load's yardstick.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(python3-pandas)
fi

# The tests check that number texts do not follow the process locale: they need a Polish and a
# German one on the machine.
TEST_LOCALES=(pl_PL.UTF-8 de_DE.UTF-8)

ensure_locales() {
  local want=()
  for l in "${TEST_LOCALES[@]}"; do
    if ! locale -a 2>/dev/null | grep -qix "$(echo "$l" | sed 's/UTF-8/utf8/')"; then
      want+=("$l")
    fi
  done
  [ ${#want[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing locales ${want[*]}: as root, enable them in /etc/locale.gen and run locale-gen"
    return 1
  fi
  for l in "${want[@]}"; do
    sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >> /etc/locale.gen
  done
  locale-gen >/dev/null
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_locales
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:"
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locales
