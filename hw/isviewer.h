// The IS-Viewer: the debug port of development cartridges, which homebrew
// toolchains print through. A program writes its text into the buffer at
// 0x13FF0020 and then the text's length, as a word, to 0x13FF0014; the text
// goes to the host at once (a headless run's standard output, the desktop
// program's terminal). The port lives in the last 64 KB of the cartridge
// domain's 64 MB, so it exists only while the image leaves them free.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace IsViewer {

inline constexpr uint32_t kFirst = Memory::kCartridgeWindowStart;
inline constexpr uint32_t kLast = Memory::kCartridgeWindowEnd - 1;
inline constexpr uint32_t kLengthOffset = 0x14;
inline constexpr uint32_t kBufferOffset = 0x20;
inline constexpr uint32_t kBufferBytes = kLast - kFirst + 1 - kBufferOffset;

// Whether the port answers: false while an image fills the space (there its
// bytes are cartridge ROM, and writes to them mean nothing). Set at reset,
// while the emulation thread is stopped.
void SetPresent(bool present);
bool Present();

// The port's range: a word written to the length register prints that many
// bytes of the buffer (at most the buffer's size); everything else is
// plain memory.
void Write(const Memory::RegisterAccess& access);

}  // namespace IsViewer
