#!/usr/bin/env bash
# Builds Project Morvane (Release, in build/) and starts it.
#
#   scripts/run.sh [ROM] [morvan options...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_dependencies

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)"
exec build/app/morvan "$@"
