#!/usr/bin/env bash
# Lays out every tracked C++ file with the project's .clang-format (clang-format from Debian, which
# scripts/setup.sh installs).
#   bash scripts/format.sh           formats the files in place
#   bash scripts/format.sh --check   changes nothing; fails with the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" != "--check" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
  exit 0
fi

mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "These files are not laid out as .clang-format says:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Fix them with:"
  echo "  bash scripts/format.sh"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
