// Running our assembled test programs (tests/roms/cpu_*.S) and preparing
// the processor for tests that call its operations directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace CpuTest {

// Where the programs store their results, and the marker each stores at
// RESULTS + 0 as its last act.
inline constexpr uint32_t kResults = 0x80100000;
inline constexpr uint32_t kFinished = 0x600DD0E5;

// Loads tests/roms/NAME.S, parked at its first instruction.
bool LoadProgram(const std::string& name);
// Runs the loaded program until it has stored its finish marker or
// `stopWhen` holds (looked at while the machine is parked), then stops the
// emulation thread. True when the program finished.
bool RunLoadedProgram(const std::function<bool()>& stopWhen = {}, double seconds = 10.0);
// Both of the above.
bool RunProgram(const std::string& name);

// A result word or doubleword (more significant word first) of the program.
uint32_t Result(uint32_t offset);
uint64_t Result64(uint32_t offset);

// Runs the interpreter loop from cpu.PC on a thread of its own until an
// instruction is reported (with "Stop on Unknown Opcodes" on): the loop then
// leaves at its next pass instead of parking. For tests that watch single
// passes without the machine's emulation thread. `loop` runs on that thread
// (by default it is just the loop). False when the loop had to be stopped
// after `seconds`.
bool RunLoopUntilReport(const std::function<void()>& loop = {}, double seconds = 10.0);

// A stopped machine with fresh memory and a processor in its reset state:
// no events queued, PC at 0x80001000, every register zero except those
// COP0 and the FPU start with.
void FreshProcessor();

}  // namespace CpuTest
