#include "tests/cpu/program.h"

#include <chrono>
#include <future>
#include <thread>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "cpu/interpreter.h"
#include "hw/register_store.h"
#include "tests/support/test_support.h"

namespace CpuTest {

bool LoadProgram(const std::string& name) {
  return TestSupport::LoadParked(TestSupport::TestRom(name));
}

bool RunLoadedProgram(const std::function<bool()>& stopWhen, double seconds) {
  TestSupport::RunUntil(
      [&stopWhen] { return Memory::PeekWord(kResults) == kFinished || (stopWhen && stopWhen()); },
      seconds);
  return Memory::PeekWord(kResults) == kFinished;
}

bool RunProgram(const std::string& name) { return LoadProgram(name) && RunLoadedProgram(); }

uint32_t Result(uint32_t offset) { return Memory::PeekWord(kResults + offset); }
uint64_t Result64(uint32_t offset) { return Memory::PeekDouble(kResults + offset); }

bool RunLoopUntilReport(const std::function<void()>& loop, double seconds) {
  shell.stopOnUnknownOpcode.store(true);
  shell.emulationRunning.store(true);
  Machine::quit.store(true);
  std::promise<void> left;
  std::thread thread([&] {
    if (loop) {
      loop();
    } else {
      Cpu::RunCpu();
    }
    left.set_value();
  });
  const bool inTime = left.get_future().wait_for(std::chrono::duration<double>(seconds)) ==
                      std::future_status::ready;
  shell.emulationRunning.store(false);  // a loop that never reported leaves now
  thread.join();
  Machine::quit.store(false);
  return inTime;
}

void FreshProcessor() {
  TestSupport::FreshMemory();
  cpu = CpuState{};
  Cop0::Reset();
  cpu.FCR[0] = 0x00000511;
  cpu.PC = 0x80001000;
  Events::ClearEvents();
  ResetRegisterStore();
}

}  // namespace CpuTest
