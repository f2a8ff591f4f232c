// The soak: random instruction streams for the CPU and the RSP, one seed
// after another, until the machine has run the counts asked for. Whatever
// the streams do, the process must never crash: a report (which pauses
// the machine) or a host access fault (which ends the emulation thread)
// just ends that seed. Built with ASan and UBSan, this finds the
// interpreter's undefined behaviour and stray host accesses.
//
//   soak [COUNTS [FIRST_SEED]]     (default 10,000,000 counts from seed 1)
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/run_control.h"
#include "cpu/cpu_state.h"
#include "fuzz/fuzz_support.h"
#include "machine/lifecycle.h"
#include "rsp/rsp.h"
#include "rsp/sp_dp.h"
#include "shell/rom_loading.h"

namespace {

using Random = std::mt19937;

// The stream lives in the first 256 KB of RDRAM; the boot code jumps there.
constexpr uint32_t kStream = 0x80000000;
constexpr uint32_t kStreamBytes = 0x40000;
constexpr uint64_t kCountsPerSeed = 400000;

uint32_t Pick(Random& r, std::initializer_list<uint32_t> choices) {
  return *(choices.begin() + r() % choices.size());
}

// Mostly instructions the CPU knows, with random fields chosen so that a
// stream runs a while (loads and stores through registers that point at
// memory or at the interface registers, branches nearby), and a share of
// entirely random words.
uint32_t CpuWord(Random& r) {
  const uint32_t rs = r() % 32, rt = 1 + r() % 15, rd = 1 + r() % 15, sa = r() % 32;
  switch (r() % 20) {
    case 0:
      return static_cast<uint32_t>(r());
    case 1:
    case 2:
    case 3:
    case 4: {  // SPECIAL, jumps through registers now and then
      const uint32_t funct =
          r() % 50 == 0 ? Pick(r, {8, 9, 12, 13})
                        : Pick(r, {0, 2, 3, 4, 6, 7, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26,
                                   27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 42, 43, 44,
                                   45, 46, 47, 48, 52, 56, 58, 59, 60, 62, 63});
      return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
    }
    case 5:
    case 6:
    case 7: {  // immediate arithmetic into registers 1-15
      const uint32_t op = Pick(r, {8, 9, 10, 11, 12, 13, 14, 15, 24, 25});
      return (op << 26) | (rs << 21) | (rt << 16) | (r() & 0xFFFF);
    }
    case 8:
    case 9:
    case 10:
    case 11: {  // loads and stores through registers 16-26
      const uint32_t op = Pick(r, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46, 49, 53, 55,
                                   57, 61, 63, 26, 27, 44, 45});
      const uint32_t base = 16 + r() % 11;
      const uint32_t offset = base >= 24 ? (r() & 0x1C) : (r() & 0x7FF8);
      return (op << 26) | (base << 21) | (rt << 16) | offset;
    }
    case 12:
    case 13:
    case 14: {  // branches a little way off
      const uint32_t op = Pick(r, {1, 4, 5, 6, 7, 20, 21, 22, 23});
      const uint32_t regimm = Pick(r, {0, 1, 2, 3, 16, 17, 18, 19});
      const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(r() % 512) - 256) & 0xFFFF;
      return (op << 26) | (rs << 21) | ((op == 1 ? regimm : rt) << 16) | offset;
    }
    case 15:
    case 16:
    case 17: {  // floating point: arithmetic, conversions, compares, moves
      const uint32_t fmt = Pick(r, {16, 16, 17, 17, 20, 21, 0, 1, 4, 5, 8});
      const uint32_t funct = Pick(r, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 32, 33,
                                      36, 37, 48, 50, 52, 54, 56, 58, 60, 62});
      return (17u << 26) | (fmt << 21) | ((r() % 32) << 16) | ((r() % 32) << 11) |
             ((r() % 32) << 6) | funct;
    }
    default: {  // COP0: moves (not to Count, the machine's time), ERET, TLB operations
      const uint32_t kind = Pick(r, {0, 4, 4, 16});
      const uint32_t funct = kind == 16 ? Pick(r, {1, 2, 6, 8, 24}) : 0;
      const uint32_t reg = Pick(r, {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 28, 29,
                                    30});
      return (16u << 26) | (kind << 21) | (rt << 16) | (reg << 11) | funct;
    }
  }
}

// Microcode: vector operations, vector loads and stores, scalar work, moves
// to and from the SP and DP registers (DMA, the display processor), random
// words, and now and then a BREAK.
uint32_t RspWord(Random& r) {
  switch (r() % 9) {
    case 8:
      return (16u << 26) | (Pick(r, {0, 4}) << 21) | ((r() % 32) << 16) | ((r() % 16) << 11);
    case 0:
    case 1:
      return static_cast<uint32_t>(r());
    case 2:
    case 3:
      return 0x4A000000u | (r() & 0x01FFFFFF);  // vector unit
    case 4:
      return (Pick(r, {50, 58}) << 26) | ((r() % 32) << 21) | (r() & 0x1FFFFF);  // LWC2, SWC2
    case 5:
      return (Pick(r, {8, 9, 10, 12, 13, 14, 15, 32, 33, 35, 36, 37, 40, 41, 43}) << 26) |
             (r() & 0x03FFFFFF);
    case 6:
      return (r() & 0x03FFFFC0) |
             Pick(r, {0, 2, 3, 4, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 42, 43});
    default:
      return r() % 16 == 0 ? 0x0000000D : 0;  // BREAK, or a NOP
  }
}

// A cartridge whose boot code jumps into RDRAM, where the stream is put.
std::string WriteImage() {
  std::vector<uint8_t> image(8192, 0);
  const uint32_t words[] = {
      0x80371240, 0x0000000F, kStream, 0x00001444,  // header: magic, clock, entry, release
  };
  auto put = [&image](size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
  };
  for (size_t i = 0; i < std::size(words); ++i) put(4 * i, words[i]);
  put(0x40, 0x3C088000);  // lui  t0, 0x8000
  put(0x44, 0x01000008);  // jr   t0
  put(0x48, 0x00000000);  // nop
  const std::string path = Fuzz::ScratchDirectory() + "/soak.z64";
  if (!Fuzz::WriteFile(path, image.data(), image.size())) std::abort();
  return path;
}

// Fills the stream, the registers and SP memory, and starts the RSP as a
// CPU store would; while the machine is parked at the boot code.
void Prepare(Random& r) {
  for (uint32_t at = 0; at < kStreamBytes; at += 4) Memory::PokeWord(kStream + at, CpuWord(r));
  for (uint32_t at = 0; at < 0x2000; at += 4) {
    Memory::PokeWord(0x04000000 + at, at < 0x1000 ? static_cast<uint32_t>(r()) : RspWord(r));
  }
  // The boot code in DMEM is gone with the random data: the stream starts
  // at once.
  cpu.PC = kStream;
  cpu.delayState = 0;
  for (int i = 1; i < 32; ++i) cpu.GPR[i] = static_cast<uint32_t>(r());
  // Memory to load from and store to, and the interface registers.
  for (int i = 16; i < 24; ++i) cpu.GPR[i] = kStream + (r() % kStreamBytes & ~7u);
  cpu.GPR[24] = 0xA4040000;  // SP
  cpu.GPR[25] = 0xA4600000;  // PI
  cpu.GPR[26] = Pick(r, {0xA4400000, 0xA4500000, 0xA4300000, 0xA4800000, 0xA4100000});
  Machine::EmulationThreadScope emulationThread;
  SP::state.SP_PC_REG = 0x04001000 + (r() & 0xFFC);
  SP::setters[4](0x5);  // clear halt and broke: the RSP starts
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t target = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
  const uint32_t firstSeed = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  Fuzz::QuietHost();
  std::string message;
  if (!Machine::InitMachine(&message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const std::string image = WriteImage();

  uint64_t counts = 0, seeds = 0, reports = 0, faults = 0, rspFaults = 0;
  for (uint32_t seed = firstSeed; counts < target && seeds < 1000000; ++seed, ++seeds) {
    // Held at its first instruction until the streams are in place.
    if (!Shell::LoadRomImage(image.c_str(), Shell::AfterLoading::Hold)) std::abort();
    Machine::WaitUntilStopped();
    Random random(seed);
    Machine::RunWhileParked([&random] { Prepare(random); });
    const uint64_t start = Machine::Count();
    Machine::RunUntilCount(start + kCountsPerSeed);
    // A stream may still set Count itself (a random word): only the time
    // this seed was given counts, at most.
    const uint64_t end = Machine::Count();
    counts += end > start ? std::min(end - start, kCountsPerSeed) : 0;
    if (Machine::Terminated()) {
      ++faults;
    } else if (end < start + kCountsPerSeed) {
      ++reports;
    }
    if (Rsp::ThreadEnded()) ++rspFaults;
    Machine::StopEmulationThread();
  }
  Machine::ShutdownMachine();
  std::printf("soak: %" PRIu64 " seeds from %u, %" PRIu64 " counts run, %" PRIu64
              " ended by a report, %" PRIu64 " by a host fault, %" PRIu64 " RSP faults\n",
              seeds, firstSeed, counts, reports, faults, rspFaults);
  return 0;
}
