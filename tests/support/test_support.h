// Helpers for tests that run the machine: the flat memory space, our own
// assembled test programs and the external test ROMs beside the project,
// and running a loaded program deterministically.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/headless_host.h"

namespace TestSupport {

// Path of one of our assembled programs (tests/roms/NAME.S), e.g. "boot".
std::string TestRom(const std::string& name, const std::string& extension = "z64");

// Directory of the external test ROMs, or "" when ../shared is absent.
std::string SharedRomDir();

// The host tests run with (the machine's default headless host).
HeadlessHost& Host();
// Puts a user interface of the test's in the host's (null: the host's own).
void SetUi(UserInterface* ui);

// Reserves the flat memory space and commits the ROM space once per
// process, stops any emulation thread, and brings every other piece back
// zero-filled, with an empty range table.
void FreshMemory();

// Loads a ROM image through the loader and leaves the machine paused at its
// first instruction (the debugger's view), its thread parked.
bool LoadParked(const std::string& path);

// Runs the loaded, paused machine until pred() holds (looked at while it is
// parked), at most `counts` counts of its time; a report or a host fault
// ends the run early. Then stops the emulation thread. Whether pred() held.
template <typename Pred>
bool RunUntil(Pred pred, uint64_t counts = 2000000000);
bool RunUntilImpl(bool (*pred)(void*), void* context, uint64_t counts);
template <typename Pred>
bool RunUntil(Pred pred, uint64_t counts) {
  return RunUntilImpl([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, counts);
}

// Reads a file whole.
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh empty directory under the test's working directory.
std::string TempDir(const std::string& name);

}  // namespace TestSupport
