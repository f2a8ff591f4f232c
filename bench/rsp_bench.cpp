// RSP instructions per second on our vector-heavy benchmark task
// (tests/roms/rsp_loop.S), the whole machine running: the CPU starts the
// task again and again and waits for each, the RSP runs it in its turns.
// Each iteration runs 60 frames.
//
// The RSP's instructions are counted from what the program shows: every
// task the CPU saw finish ran kTaskInstructions, and the one under way when
// the run ended has done its loop as far as its counter (RSP register 1,
// zero between tasks) says. A task that ended just before the run did but
// that the CPU had not counted yet is missed: at most one in the 190 or so
// of a run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/headless.h"
#include "core/memory.h"
#include "rsp/rsp_processor.h"

namespace {

// The microcode of rsp_loop.S: four LQV and the counter's ORI, ITERATIONS
// rounds of eight vector operations, ADDIU, BNEZ and its NOP, then two SQV
// and BREAK.
constexpr uint64_t kIterations = 30000;
constexpr uint64_t kTaskInstructions = 5 + kIterations * 11 + 3;
constexpr uint32_t kTasksDone = 0x80100004;

uint64_t rspInstructions = 0;

void Collect() {
  const uint64_t tasks = Memory::PeekWord(kTasksDone);
  uint64_t running = 0;
  if (RspProcessor* rsp = Rsp::Processor(); rsp != nullptr && rsp->gpr[1] != 0) {
    running = 5 + (kIterations - rsp->gpr[1]) * 11;
  }
  rspInstructions = tasks * kTaskInstructions + running;
}

void BM_RspTasks(benchmark::State& state) {
  uint64_t total = 0;
  for (auto _ : state) {
    Headless::Options options;
    options.rom = MORVANE_RSP_ROM;
    options.frames = 60;
    options.inspect = Collect;
    if (Headless::Run(options) != Headless::kComplete) {
      state.SkipWithError("the RSP benchmark program did not run");
      return;
    }
    total += rspInstructions;
  }
  state.counters["rsp_instructions"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RspTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
