#include "tests/cpu/program.h"

#include "core/memory.h"
#include "core/run_control.h"
#include "core/scheduler.h"
#include "cpu/cpu_state.h"
#include "cpu/interpreter.h"
#include "machine/lifecycle.h"
#include "tests/support/test_support.h"

namespace CpuTest {

bool LoadProgram(const std::string& name) {
  return TestSupport::LoadParked(TestSupport::TestRom(name));
}

bool RunLoadedProgram(const std::function<bool()>& stopWhen) {
  TestSupport::RunUntil(
      [&stopWhen] { return Memory::PeekWord(kResults) == kFinished || (stopWhen && stopWhen()); });
  return Memory::PeekWord(kResults) == kFinished;
}

bool RunProgram(const std::string& name) { return LoadProgram(name) && RunLoadedProgram(); }

uint32_t Result(uint32_t offset) { return Memory::PeekWord(kResults + offset); }
uint64_t Result64(uint32_t offset) { return Memory::PeekDouble(kResults + offset); }

void RunLoopUntilReport(const std::function<void()>& loop) {
  // The loop runs here, on the test's thread, as the machine's only
  // thread: a report pauses it, and the quit request it then finds at its
  // next pass ends it instead of parking.
  Machine::EmulationThreadScope scope;
  Machine::quit.store(false);
  Machine::gate.SetRunning(true);
  Machine::stopCompanionsOnReport = [] { Machine::quit.store(true); };
  if (loop) {
    loop();
  } else {
    Cpu::RunCpu();
  }
  Machine::stopCompanionsOnReport = nullptr;
  Machine::quit.store(false);
  Machine::gate.SetRunning(false);
}

void FreshProcessor() {
  TestSupport::FreshMemory();
  Machine::ResetChips();
  // The boot values of a few registers are the boot code's business, not
  // these tests'.
  for (uint32_t& r : cpu.GPR) r = 0;
  cpu.PC = 0x80001000;
}

}  // namespace CpuTest
