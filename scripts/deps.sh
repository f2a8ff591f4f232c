#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any are missing. Sourced
# by run.sh and test.sh:
#
#   morvane_install_dependencies program   what morvan itself needs
#   morvane_install_dependencies demo      that, and the MIPS assembler our
#                                          demo program is assembled with
#   morvane_install_dependencies tests     that, and what the tests and
#                                          benchmarks need besides
#   morvane_install_dependencies valgrind  valgrind alone, for the
#                                          instruction counts of
#                                          bench/callgrind.sh (never needed
#                                          to build or test)
#   morvane_install_dependencies fuzz      what morvan needs, and clang with
#                                          libFuzzer for scripts/fuzz.sh

MORVANE_PROGRAM_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins
  libsdl2-dev libopenmpt-dev libmpg123-dev zlib1g-dev
)
MORVANE_ASSEMBLER_PACKAGES=(binutils-mips-linux-gnu)
MORVANE_TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  "${MORVANE_ASSEMBLER_PACKAGES[@]}"
)
MORVANE_MEASURE_PACKAGES=(valgrind)
# Only scripts/fuzz.sh builds with clang: its libFuzzer and sanitizer
# runtimes are in libclang-rt-14-dev. The ROM loader's seeds are cut from
# one of our test programs, which the assembler makes.
MORVANE_FUZZ_PACKAGES=(
  clang libclang-rt-14-dev
  "${MORVANE_ASSEMBLER_PACKAGES[@]}"
)

morvane_install_dependencies() {
  local packages=("${MORVANE_PROGRAM_PACKAGES[@]}")
  case "${1:-tests}" in
    tests) packages+=("${MORVANE_TEST_PACKAGES[@]}") ;;
    demo) packages+=("${MORVANE_ASSEMBLER_PACKAGES[@]}") ;;
    valgrind) packages=("${MORVANE_MEASURE_PACKAGES[@]}") ;;
    fuzz) packages+=("${MORVANE_FUZZ_PACKAGES[@]}") ;;
  esac

  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "This system has no dpkg: make sure these (Debian names) are installed:" >&2
    echo "  ${packages[*]}" >&2
    return 0
  fi
  local missing=()
  local package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing missing packages: ${missing[*]}"
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "These packages are missing and there is no apt-get to install them: ${missing[*]}" >&2
    return 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Never stop to ask for a password: a script run unattended would hang.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -n true 2>/dev/null; then
      echo "These packages are missing and installing them needs root:" >&2
      echo "  sudo apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo -n)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures a build directory with Ninja, or with the generator it was
# made with before: cmake refuses to switch generators in place.
morvane_configure() {
  local dir=$1
  shift
  local generator=(-G Ninja)
  if [ -f "$dir/CMakeCache.txt" ] && grep -q '^CMAKE_GENERATOR:INTERNAL=' "$dir/CMakeCache.txt"; then
    generator=()
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@"
}
