#include "rsp/rdp.h"

#include <cstdio>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "cpu/cop0.h"
#include "hw/register_store.h"
#include "rsp/rsp_processor.h"

namespace Rdp {

std::atomic<bool> dumpEnabled{true};

namespace {

constexpr uint32_t kSpMemory = 0x04000000;
constexpr uint32_t kSpMemoryMask = 0x1FFF;

// The display processor's state. One command is processed at a time, on
// whichever thread wrote DPC_END_REG; the RSP's start and halt hand-overs
// order the CPU's and the RSP's turns, so no lock is taken (a lock held
// across Sync Full would stall the emulation thread that Sync Full waits
// for).
struct State {
  uint32_t command_address = 0;
  uint32_t w0 = 0;
  uint32_t w1 = 0;
  uint32_t color_image_format = 0;
  uint32_t color_image_size = 0;
  uint32_t color_image_width = 0;
  uint32_t color_image_address = 0;
  uint32_t texture_image_format = 0;
  uint32_t texture_image_size = 0;
  uint32_t texture_image_address = 0;
  uint32_t tlut_address = 0;
  uint32_t tlut_format = 0;
  uint32_t tlut_size = 0;
  uint32_t tile_row_stride = 0;
  uint32_t fill_color = 0;
  bool texrect_pending = false;
  uint32_t texrect_left = 0;
  uint32_t texrect_top = 0;
  uint32_t texrect_right = 0;
  uint32_t texrect_bottom = 0;
};

State state;
// Counts from 0 for the life of the program, across machine resets.
std::atomic<int> dump_number{0};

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
  return state.color_image_address + (state.color_image_width * y + x) * state.color_image_size;
}

// "RDP%05d.DMP" in the current directory gets the command appended, most
// significant byte first. Each file ends with a Sync Full.
void AppendToDump() {
  const uint32_t code = state.w0 >> 24;
  if (dumpEnabled.load()) {
    char name[32];
    std::snprintf(name, sizeof name, "RDP%05d.DMP", dump_number.load());
    FILE* file = std::fopen(name, "r+b");
    if (file == nullptr) file = std::fopen(name, "wb");
    if (file != nullptr) {
      const unsigned char bytes[8] = {
          static_cast<unsigned char>(state.w0 >> 24), static_cast<unsigned char>(state.w0 >> 16),
          static_cast<unsigned char>(state.w0 >> 8),  static_cast<unsigned char>(state.w0),
          static_cast<unsigned char>(state.w1 >> 24), static_cast<unsigned char>(state.w1 >> 16),
          static_cast<unsigned char>(state.w1 >> 8),  static_cast<unsigned char>(state.w1)};
      std::fseek(file, 0, SEEK_END);
      std::fwrite(bytes, 1, sizeof bytes, file);
      std::fclose(file);
    }
  }
  if (code == 0xE9) dump_number.fetch_add(1);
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
    for (uint32_t k = 0; k < words; ++k) RspProcessor::StoreWord(row + 4 * k, state.fill_color);
  }
}

// The second half of a texture rectangle: 8-bit colour indices through a
// 16-bit colour table, one texel per pixel, no coordinates or scaling.
// Texels whose colour has the alpha bit clear leave the pixel alone.
void DrawTextureRectangle() {
  state.texrect_pending = false;
  if (state.texture_image_format != 2 || state.tlut_format != 0 || state.tlut_size != 2) return;
  uint32_t r = 0;
  for (uint32_t y = state.texrect_top; y < state.texrect_bottom; ++y, ++r) {
    uint32_t source = state.texture_image_address + state.tile_row_stride * r;
    uint32_t destination = RowStart(y, state.texrect_left);
    for (uint32_t x = state.texrect_left; x < state.texrect_right; ++x) {
      const uint32_t index = RspProcessor::LoadByte(source);
      const uint32_t color = RspProcessor::LoadHalf(state.tlut_address + 2 * index);
      if (color & 1) RspProcessor::StoreHalf(destination, color);
      source += 1;
      destination += 2;
    }
  }
}

// Sync Full raises the DP line through the event queue while the emulation
// thread holds still (at once when the emulation thread wrote the command).
void SyncFull() {
  Machine::RunWhileParked([] { Cop0::ScheduleDpInterrupt(); });
}

void RunCommand(uint32_t code) {
  const uint32_t w0 = state.w0;
  const uint32_t w1 = state.w1;
  switch (code) {
    case 0xE4:  // Texture Rectangle: drawn when its second half arrives
      state.texrect_right = Coordinate(w0, 12);
      state.texrect_bottom = Coordinate(w0, 0);
      state.texrect_left = Coordinate(w1, 12);
      state.texrect_top = Coordinate(w1, 0);
      state.texrect_pending = true;
      break;
    case 0xE9:
      SyncFull();
      break;
    case 0xF0:  // Load TLUT
      state.tlut_address = state.texture_image_address;
      state.tlut_format = state.texture_image_format;
      state.tlut_size = state.texture_image_size;
      break;
    case 0xF2:  // Set Tile Size
      state.tile_row_stride = Coordinate(w1, 12);
      break;
    case 0xF6:
      FillRectangle();
      break;
    case 0xF7:  // Set Fill Color
      state.fill_color = w1;
      break;
    case 0xFD:  // Set Texture Image
      state.texture_image_format = (w0 >> 21) & 7;
      state.texture_image_size = (w0 >> 19) & 3;
      state.texture_image_address = w1;
      break;
    case 0xFF:  // Set Color Image
      state.color_image_format = (w0 >> 21) & 7;
      state.color_image_size = (w0 >> 19) & 3;
      state.color_image_width = (w0 & 0xFFF) + 1;
      state.color_image_address = w1;
      break;
    default:  // no-op, triangles, syncs, modes, tiles, colours: accepted
      break;
  }
}

}  // namespace

void ProcessEndWrite() {
  const uint32_t end = regs.DPC_END_REG;
  if (regs.DPC_START_REG == end) return;
  state.command_address = kSpMemory + ((end - 8) & kSpMemoryMask);
  state.w0 = ReadCommandWord(state.command_address);
  state.w1 = ReadCommandWord(state.command_address + 4);
  AppendToDump();
  if (state.texrect_pending) {
    DrawTextureRectangle();
    return;
  }
  const uint32_t code = state.w0 >> 24;
  if (code < 0xC0) return;
  RunCommand(code);
  regs.DPC_CURRENT_REG = end;
}

void Reset() {
  state.color_image_format = 0;
  state.color_image_size = 0;
  state.color_image_width = 0;
  state.color_image_address = 0;
  state.texrect_pending = false;
}

int DumpNumber() { return dump_number.load(); }

}  // namespace Rdp
