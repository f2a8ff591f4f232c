#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and ASan + UBSan) in
# build-fuzz/ and runs each for a bounded time, then the soak (random
# instruction streams for the CPU and the RSP) in the same build.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 60); TARGETs among rom_loader, symbols,
# settings, music, tarvik (default all). Each target starts from its seeds
# and the regression inputs in fuzz/corpus/NAME (the ROM loader's seeds are
# made by the build, in build-fuzz/fuzz/seeds/) and keeps what it finds in
# build-fuzz/corpus/NAME. A crash stops that target, names the input it
# left in build-fuzz/crashes/NAME/ and makes the script fail: copy the
# input into fuzz/corpus/NAME and the test suite replays it from then on.
# MORVANE_SOAK_COUNTS sets the soak's length (default 50,000,000 counts).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(rom_loader symbols settings music tarvik)
case "$seconds" in
  ''|*[!0-9]*) echo "SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

source scripts/deps.sh
morvane_install_dependencies fuzz

dir=build-fuzz
CC=clang CXX=clang++ morvane_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_FUZZ=ON -DBUILD_TESTING=OFF
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$dir" --parallel "$jobs" --target soak "${targets[@]/%/_fuzz}"

# The machine's fault guard catches the host faults of emulated code itself.
export ASAN_OPTIONS="handle_segv=0:allow_user_segv_handler=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  crashes="$dir/crashes/$target"
  log="$dir/fuzz-$target.log"
  mkdir -p "$corpus" "$crashes"
  # Images are accepted from 4 KB on; everything else reads far less.
  max_len=4096
  [ "$target" = rom_loader ] && max_len=65536
  # Seeds the build makes (the ROM loader's, cut from a test program).
  made=()
  [ -d "$dir/fuzz/seeds/$target" ] && made=("$dir/fuzz/seeds/$target")
  status=0
  "$dir/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "fuzz/corpus/$target" "${made[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
  printf '%-11s %s s: %s runs, %s/s, coverage %s edges, %s features, corpus %s' \
    "$target" "$seconds" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "  FAILED (status $status; see $log)"
    ls "$crashes" | sed "s|^|    $crashes/|"
  else
    echo
  fi
done

counts=${MORVANE_SOAK_COUNTS:-50000000}
echo "soak        $counts counts of random instruction streams"
if ! "$dir/fuzz/soak" "$counts"; then
  failed=1
  echo "soak FAILED"
fi
exit $failed
