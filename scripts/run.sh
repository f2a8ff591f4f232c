#!/usr/bin/env bash
# Builds Project Morvane (Release, in build/) and starts it.
#
#   scripts/run.sh [ROM] [morvan options...]
#
# With nothing on the command line it starts our demo program
# (tests/roms/demo.S): colour bands, a bouncing ball and a diamond that
# controller 1 moves.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_dependencies

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)"
if [ $# -eq 0 ]; then
  cmake --build build --target rom_demo
  exec build/app/morvan build/roms/demo.z64
fi
exec build/app/morvan "$@"
