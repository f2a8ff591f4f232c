// Emulated instructions per second of the interpreter on our CPU-bound
// benchmark program (tests/roms/bench.S): each iteration starts the machine
// and runs 60 frames, enough that the start weighs little.
// BM_InterpreterChecked runs the loop's checked variant, as while the
// debugger has a watchpoint set (on memory the program never touches).
// BM_InterpreterFpu runs our FPU-bound program (tests/roms/fpu_bench.S),
// much of whose arithmetic is on denormal, infinite and NaN doubles.
//
// Host instructions per emulated instruction, which do not depend on the
// machine's load: bench/callgrind.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "app/headless.h"
#include "core/scheduler.h"
#include "core/watchpoints.h"

namespace {

uint64_t instructions = 0;
void Collect() { instructions = Events::count; }

void RunFrames(benchmark::State& state, const char* rom = MORVANE_BENCH_ROM) {
  uint64_t total = 0;
  for (auto _ : state) {
    Headless::Options options;
    options.rom = rom;
    options.frames = 60;
    options.inspect = Collect;
    if (Headless::Run(options) != Headless::kComplete) {
      state.SkipWithError("the benchmark program did not run");
      return;
    }
    total += instructions;
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["MIPS"] =
      benchmark::Counter(static_cast<double>(total) / 1e6, benchmark::Counter::kIsRate);
}
void BM_Interpreter(benchmark::State& state) { RunFrames(state); }
BENCHMARK(BM_Interpreter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterpreterChecked(benchmark::State& state) {
  Watchpoints::Add(0x00F00000, 0x00F00003, Watchpoints::kRead | Watchpoints::kWrite);
  RunFrames(state);
  Watchpoints::Clear();
}
BENCHMARK(BM_InterpreterChecked)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterpreterFpu(benchmark::State& state) { RunFrames(state, MORVANE_FPU_BENCH_ROM); }
BENCHMARK(BM_InterpreterFpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
