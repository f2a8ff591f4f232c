#!/usr/bin/env bash
# Host instructions per emulated instruction of the CPU interpreter, counted
# by callgrind (valgrind's instruction counter), on a program of ours.
#
#   bench/callgrind.sh [--morvan PATH] ROM...
#
# For each ROM, morvan runs headless twice under callgrind, for 60 and for
# 120 frames. The difference of the two runs' host instruction counts (Ir),
# divided by the difference of their emulated instruction counts (the
# "instructions:" of --stats), is the cost of the instructions the longer
# run added: start-up, loading the image, the first frames' work and the
# shut-down are the same in both and drop out. Valgrind counts
# instructions, not time, so the figure is the same on every run and every
# x86-64 machine the build targets, and independent of the load of the
# machine.
#
# morvan defaults to build/app/morvan; frames can be changed with
# FRAMES_SHORT and FRAMES_LONG. Needs valgrind (scripts/deps.sh installs it
# with: morvane_install_dependencies valgrind); the build and the tests do
# not.
set -euo pipefail
cd "$(dirname "$0")/.."

morvan=build/app/morvan
if [ "${1:-}" = --morvan ]; then
  morvan=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: bench/callgrind.sh [--morvan PATH] ROM..." >&2
  exit 2
fi
if ! command -v valgrind >/dev/null 2>&1; then
  source scripts/deps.sh
  morvane_install_dependencies valgrind || exit 1
fi
if [ ! -x "$morvan" ]; then
  echo "no program at $morvan: build it first (cmake --build build --target morvan)" >&2
  exit 2
fi
morvan=$(realpath "$morvan")

short=${FRAMES_SHORT:-60}
long=${FRAMES_LONG:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "IR INSTRUCTIONS" of one run.
measure() {
  local rom=$1 frames=$2 out=$work/callgrind.out
  local stats
  if ! stats=$(cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$out" \
                 "$morvan" --headless --frames "$frames" --stats --no-rdp-dump "$rom" \
                 2>"$work/stderr" | grep '^instructions:'); then
    echo "$(basename "$rom"): the run of $frames frames gave no instruction count:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
  local ir
  ir=$(grep '^summary:' "$out" | awk '{print $2}')
  echo "$ir $(echo "$stats" | awk '{print $2}')"
}

for rom in "$@"; do
  [ -f "$rom" ] || { echo "no ROM at $rom" >&2; exit 2; }
  rom=$(realpath "$rom")
  first=$(measure "$rom" "$short")
  second=$(measure "$rom" "$long")
  read -r ir1 n1 <<<"$first"
  read -r ir2 n2 <<<"$second"
  if [ "$n2" -le "$n1" ]; then
    echo "$(basename "$rom"): the longer run executed no more instructions" >&2
    exit 1
  fi
  awk -v name="$(basename "$rom")" -v ir1="$ir1" -v ir2="$ir2" -v n1="$n1" -v n2="$n2" \
      -v short="$short" -v long="$long" 'BEGIN {
        printf "%s: %.2f host instructions per emulated instruction", name, (ir2 - ir1) / (n2 - n1)
        printf " (%.0f emulated, %.0f host, between %d and %d frames)\n", n2 - n1, ir2 - ir1, short, long
      }'
done
