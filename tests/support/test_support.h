// Helpers for tests that run the machine: the flat memory space, our own
// assembled test programs and the external test ROMs beside the project.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Path of one of our assembled programs (tests/roms/NAME.S), e.g. "boot".
std::string TestRom(const std::string& name, const std::string& extension = "z64");

// Directory of the external test ROMs, or "" when ../shared is absent.
std::string SharedRomDir();

// Reserves the flat memory space and commits the ROM space once per
// process, and brings every other piece back zero-filled.
void FreshMemory();

// Loads a ROM image through the loader and leaves the machine parked at its
// first instruction (the debugger's view). The headless UI records messages.
bool LoadParked(const std::string& path);

// Lets the parked machine run until pred() holds or about `seconds` pass,
// then stops its thread and returns whether pred() held. pred() is only
// called while the machine is parked.
template <typename Pred>
bool RunUntil(Pred pred, double seconds = 10.0);
bool RunUntilImpl(bool (*pred)(void*), void* context, double seconds);
template <typename Pred>
bool RunUntil(Pred pred, double seconds) {
  return RunUntilImpl([](void* p) { return (*static_cast<Pred*>(p))(); }, &pred, seconds);
}

// Reads a file whole.
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh empty directory under the test's working directory.
std::string TempDir(const std::string& name);

}  // namespace TestSupport
