// Emulated instructions per second of the interpreter on our CPU-bound
// benchmark program (tests/roms/bench.S): each iteration runs ten frames.
// BM_InterpreterChecked runs the loop's checked variant, as while the
// debugger has a watchpoint set (on memory the program never touches).
#include <benchmark/benchmark.h>

#include <string>

#include "app/headless.h"
#include "core/scheduler.h"
#include "core/watchpoints.h"

namespace {

uint64_t instructions = 0;
void Collect() { instructions = Events::count; }

void RunFrames(benchmark::State& state) {
  uint64_t total = 0;
  for (auto _ : state) {
    Headless::Options options;
    options.rom = MORVANE_BENCH_ROM;
    options.frames = 10;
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

}  // namespace

BENCHMARK_MAIN();
