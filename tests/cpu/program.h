// Running our assembled test programs (tests/roms/cpu_*.S) and preparing
// the processor for tests that call its operations directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/test_support.h"

namespace CpuTest {

// Where the programs store their results, and the marker each stores at
// RESULTS + 0 as its last act.
inline constexpr uint32_t kResults = 0x80100000;
inline constexpr uint32_t kFinished = 0x600DD0E5;

// Loads tests/roms/NAME.S, parked at its first instruction.
bool LoadProgram(const std::string& name);
// Runs the loaded program until it has stored its finish marker or
// `stopWhen` holds (looked at while the machine is parked), or a report
// pauses it, then stops the emulation thread. True when the program
// finished.
bool RunLoadedProgram(const std::function<bool()>& stopWhen = {});
// Both of the above.
bool RunProgram(const std::string& name);

// A result word or doubleword (more significant word first) of the program.
uint32_t Result(uint32_t offset);
uint64_t Result64(uint32_t offset);

// Runs the interpreter loop from cpu.PC on the calling thread, as the
// machine's emulation thread, until an instruction is reported: the loop
// then leaves at its next pass instead of parking. For tests that watch
// single passes without the machine's own thread. `loop` is run instead of
// the bare loop when given. The program must reach a report.
void RunLoopUntilReport(const std::function<void()>& loop = {});

// A stopped machine with fresh memory, every chip in its reset state, no
// event queued, and PC at 0x80001000.
void FreshProcessor();

}  // namespace CpuTest
