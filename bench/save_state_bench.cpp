// Saving and loading a state of our demo program, whole operations as the
// menus run them (the machine held, the file packed and written; the file
// read, checked and taken), in a folder under /tmp.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/flags.h"
#include "core/run_control.h"
#include "machine/lifecycle.h"
#include "machine/save_state.h"
#include "rsp/rdp.h"
#include "shell/rom_loading.h"

namespace {

std::string StatePath() { return "/tmp/morvane_state_bench_" + std::to_string(getpid()) + ".mst"; }

// The demo, run for 30 frames and paused there.
bool Prepare() {
  static bool ready = false;
  if (ready) return true;
  std::string message;
  if (!Machine::InitMachine(&message)) return false;
  Rdp::dumpEnabled.store(false);
  Machine::StopAfterFrames(30);
  if (!Shell::LoadRomImage(MORVANE_DEMO_ROM)) return false;
  Machine::WaitUntilPaused();
  ready = Machine::FramesDone();
  return ready;
}

void BM_SaveState(benchmark::State& state) {
  if (!Prepare()) return state.SkipWithError("the demo did not run");
  std::string error;
  for (auto _ : state) {
    if (!SaveState::SaveToFile(StatePath(), &error)) return state.SkipWithError(error.c_str());
  }
  struct stat info;
  stat(StatePath().c_str(), &info);
  state.counters["file_bytes"] = static_cast<double>(info.st_size);
  state.counters["unpacked_bytes"] = static_cast<double>(SaveState::Capture().size());
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadState(benchmark::State& state) {
  if (!Prepare()) return state.SkipWithError("the demo did not run");
  std::string error;
  if (!SaveState::SaveToFile(StatePath(), &error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (!SaveState::LoadFromFile(StatePath(), &error)) return state.SkipWithError(error.c_str());
  }
  std::remove(StatePath().c_str());
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
