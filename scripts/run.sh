#!/usr/bin/env bash
# Builds Project Morvane (Release, in build/) and starts it.
#
#   scripts/run.sh [ROM] [morvan options...]
#
# With nothing on the command line it starts our demo program
# (tests/roms/demo.S, assembled into build/roms/demo.z64): colour bands, a
# bouncing ball and a diamond that controller 1 moves. Only the program
# (and then the demo) is built: no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
if [ $# -eq 0 ]; then
  morvane_install_dependencies demo
else
  morvane_install_dependencies program
fi

needs_display=1
for arg in "$@"; do
  case "$arg" in
    --headless|--rom-info|--help|-h) needs_display=0 ;;
  esac
done
if [ $needs_display -eq 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it inside a desktop session, under xvfb-run, or without a window:" >&2
  echo "  scripts/run.sh --headless [--frames N] [--screenshot FILE.png] ROM" >&2
  exit 1
fi

morvane_configure build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
jobs=$(nproc 2>/dev/null || echo 2)
if [ $# -eq 0 ]; then
  cmake --build build --target morvan rom_demo --parallel "$jobs"
  exec build/app/morvan build/roms/demo.z64
fi
cmake --build build --target morvan --parallel "$jobs"
exec build/app/morvan "$@"
