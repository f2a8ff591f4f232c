#!/usr/bin/env bash
# Builds Project Morvane and runs the whole test suite.
#
#   scripts/test.sh              Release build in build/, all tests
#   scripts/test.sh --sanitize   machine libraries and their tests with
#                                AddressSanitizer + UndefinedBehaviorSanitizer
#                                in build-sanitize/
#   scripts/test.sh --tsan       the same with ThreadSanitizer in build-tsan/
#
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=plain
for arg in "$@"; do
  case "$arg" in
    --sanitize|--tsan)
      if [ "$mode" != plain ] && [ "$mode" != "${arg#--}" ]; then
        echo "--sanitize and --tsan cannot be combined: run them one after the other." >&2
        exit 2
      fi
      mode=${arg#--}
      ;;
    *) echo "Unknown option $arg" >&2; exit 2 ;;
  esac
done

source scripts/deps.sh
morvane_install_dependencies tests

jobs=$(nproc 2>/dev/null || echo 2)
case "$mode" in
  plain)
    dir=build
    flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON)
    ;;
  sanitize)
    dir=build-sanitize
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON -DBUILD_TESTING=ON)
    ;;
  tsan)
    dir=build-tsan
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_TSAN=ON -DBUILD_TESTING=ON)
    ;;
esac

morvane_configure "$dir" "${flags[@]}"
cmake --build "$dir" --parallel "$jobs"
# Tests that exercise threads get their own core each; ctest's output names
# every failure.
(cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
