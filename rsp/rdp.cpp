#include "rsp/rdp.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/host.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/mmio_log.h"
#include "core/run_control.h"
#include "rsp/rsp_processor.h"
#include "platform/files.h"
#include "rsp/sp_dp.h"

namespace Rdp {

std::atomic<bool> dumpEnabled{true};

State state;

namespace {

constexpr uint32_t kSpMemory = 0x04000000;
constexpr uint32_t kSpMemoryMask = 0x1FFF;

// Counts from 0 for the life of the program, across machine resets.
std::atomic<int> dumpNumber{0};

// A 10.2 fixed-point coordinate field's integer part.
inline uint32_t Coordinate(uint32_t word, int shift) { return ((word >> shift) & 0xFFF) >> 2; }

// Command words lie in the 8 KB of SP memory; an unaligned word is read
// byte by byte, each byte wrapping within SP memory, so a command list near
// either end never reads outside it.
uint32_t ReadCommandWord(uint32_t address) {
  if ((address & 3) == 0) return Memory::PeekWord(kSpMemory + (address & kSpMemoryMask));
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    word = (word << 8) | Memory::PeekByte(kSpMemory + ((address + i) & kSpMemoryMask));
  }
  return word;
}

uint32_t RowStart(uint32_t y, uint32_t x) {
  return state.colorImageAddress + (state.colorImageWidth * y + x) * state.colorImageSize;
}

std::atomic<bool> lostDumps{false};
// Said once for a run of failures; a command that gets through re-arms it.
std::atomic<bool> warned{false};

void LoseDump(const char* name, const std::string& why) {
  lostDumps.store(true);
  if (warned.exchange(true)) return;
  UI().ShowMessage(std::string("Unable to write ") + name + ": " + why +
                       "\n\nDisplay processor commands are not being dumped.",
                   "", MessageOwner::None);
}

// "RDP%05d.DMP" in the current directory gets the command appended, most
// significant byte first. Each file ends with a Sync Full. Like the
// register log, the dumps are never written through a link.
void AppendToDump() {
  const uint32_t code = state.w0 >> 24;
  if (dumpEnabled.load()) {
    char name[32];
    std::snprintf(name, sizeof name, "RDP%05d.DMP", dumpNumber.load());
    std::string why;
    if (FILE* file = Files::OpenForAppendHere(name, &why)) {
      const unsigned char bytes[8] = {
          static_cast<unsigned char>(state.w0 >> 24), static_cast<unsigned char>(state.w0 >> 16),
          static_cast<unsigned char>(state.w0 >> 8),  static_cast<unsigned char>(state.w0),
          static_cast<unsigned char>(state.w1 >> 24), static_cast<unsigned char>(state.w1 >> 16),
          static_cast<unsigned char>(state.w1 >> 8),  static_cast<unsigned char>(state.w1)};
      int error = 0;
      if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) error = errno;
      if (std::fflush(file) != 0 && error == 0) error = errno;
      if (std::fclose(file) != 0 && error == 0) error = errno;
      if (error != 0) {
        LoseDump(name, Files::ErrorText(error));
      } else {
        warned.store(false);
      }
    } else {
      LoseDump(name, why);
    }
  }
  if (code == 0xE9) dumpNumber.fetch_add(1);
}

// Two 16-bit pixels per word of the fill colour; an odd pixel count drops
// the last pixel.
void FillRectangle() {
  const uint32_t right = Coordinate(state.w0, 12);
  const uint32_t bottom = Coordinate(state.w0, 0);
  const uint32_t left = Coordinate(state.w1, 12);
  const uint32_t top = Coordinate(state.w1, 0);
  if (right < left) return;
  const uint32_t words = (right - left + 1) >> 1;
  for (uint32_t y = top; y <= bottom; ++y) {
    const uint32_t row = RowStart(y, left);
    for (uint32_t k = 0; k < words; ++k) RspProcessor::StoreWord(row + 4 * k, state.fillColor);
  }
}

// The second half of a texture rectangle: 8-bit colour indices through a
// 16-bit colour table, one texel per pixel, no coordinates or scaling.
// Texels whose colour has the alpha bit clear leave the pixel alone.
void DrawTextureRectangle() {
  state.texrectPending = 0;
  if (state.textureImageFormat != 2 || state.tlutFormat != 0 || state.tlutSize != 2) return;
  uint32_t r = 0;
  for (uint32_t y = state.texrectTop; y < state.texrectBottom; ++y, ++r) {
    uint32_t source = state.textureImageAddress + state.tileRowStride * r;
    uint32_t destination = RowStart(y, state.texrectLeft);
    for (uint32_t x = state.texrectLeft; x < state.texrectRight; ++x) {
      const uint32_t index = RspProcessor::LoadByte(source);
      const uint32_t color = RspProcessor::LoadHalf(state.tlutAddress + 2 * index);
      if (color & 1) RspProcessor::StoreHalf(destination, color);
      source += 1;
      destination += 2;
    }
  }
}

// Sync Full raises the DP line. The line belongs to the emulation thread: a
// command the RSP wrote posts it there.
void SyncFull() {
  auto raise = [] {
    Mmio::LogMmioAccess(Mmio::Write, "@@@ Logging DP interrupt event @@@", 0);
    MI::Raise(MI::Irq::DP);
  };
  if (Machine::OnEmulationThread()) {
    raise();
  } else {
    Machine::Post(raise);
  }
}

void RunCommand(uint32_t code) {
  const uint32_t w0 = state.w0;
  const uint32_t w1 = state.w1;
  switch (code) {
    case 0xE4:  // Texture Rectangle: drawn when its second half arrives
      state.texrectRight = Coordinate(w0, 12);
      state.texrectBottom = Coordinate(w0, 0);
      state.texrectLeft = Coordinate(w1, 12);
      state.texrectTop = Coordinate(w1, 0);
      state.texrectPending = 1;
      break;
    case 0xE9:
      SyncFull();
      break;
    case 0xF0:  // Load TLUT
      state.tlutAddress = state.textureImageAddress;
      state.tlutFormat = state.textureImageFormat;
      state.tlutSize = state.textureImageSize;
      break;
    case 0xF2:  // Set Tile Size
      state.tileRowStride = Coordinate(w1, 12);
      break;
    case 0xF6:
      FillRectangle();
      break;
    case 0xF7:  // Set Fill Color
      state.fillColor = w1;
      break;
    case 0xFD:  // Set Texture Image
      state.textureImageFormat = (w0 >> 21) & 7;
      state.textureImageSize = (w0 >> 19) & 3;
      state.textureImageAddress = w1;
      break;
    case 0xFF:  // Set Color Image
      state.colorImageSize = (w0 >> 19) & 3;
      state.colorImageWidth = (w0 & 0xFFF) + 1;
      state.colorImageAddress = w1;
      break;
    default:  // no-op, triangles, syncs, modes, tiles, colours: accepted
      break;
  }
}

}  // namespace

void ProcessEndWrite() {
  const uint32_t end = DP::state.DPC_END_REG;
  if (DP::state.DPC_START_REG == end) return;
  state.commandAddress = kSpMemory + ((end - 8) & kSpMemoryMask);
  state.w0 = ReadCommandWord(state.commandAddress);
  state.w1 = ReadCommandWord(state.commandAddress + 4);
  AppendToDump();
  if (state.texrectPending) {
    DrawTextureRectangle();
    return;
  }
  const uint32_t code = state.w0 >> 24;
  if (code < 0xC0) return;
  RunCommand(code);
  DP::state.DPC_CURRENT_REG = end;
}

// A machine reset forgets the colour image and a pending texture
// rectangle; the texture image, palette and fill colour last set stay, as
// the console's display processor keeps them.
void State::Reset() {
  colorImageSize = 0;
  colorImageWidth = 0;
  colorImageAddress = 0;
  texrectPending = 0;
}

void State::Serialize(StateVisitor& visitor) {
  visitor("commandAddress", commandAddress);
  visitor("w0", w0);
  visitor("w1", w1);
  visitor("colorImageSize", colorImageSize);
  visitor("colorImageWidth", colorImageWidth);
  visitor("colorImageAddress", colorImageAddress);
  visitor("textureImageFormat", textureImageFormat);
  visitor("textureImageSize", textureImageSize);
  visitor("textureImageAddress", textureImageAddress);
  visitor("tlutAddress", tlutAddress);
  visitor("tlutFormat", tlutFormat);
  visitor("tlutSize", tlutSize);
  visitor("tileRowStride", tileRowStride);
  visitor("fillColor", fillColor);
  visitor("texrectPending", texrectPending);
  visitor("texrectLeft", texrectLeft);
  visitor("texrectTop", texrectTop);
  visitor("texrectRight", texrectRight);
  visitor("texrectBottom", texrectBottom);
}

int DumpNumber() { return dumpNumber.load(); }

bool LostDumps() { return lostDumps.load(); }

void ClearLostDumps() {
  lostDumps.store(false);
  warned.store(false);
}

}  // namespace Rdp
