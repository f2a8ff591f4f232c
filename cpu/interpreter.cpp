#include "cpu/interpreter.h"

#include <cfenv>
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/shell_flags.h"
#include "cpu/cop0.h"
#include "cpu/cpu_state.h"
#include "cpu/events.h"
#include "cpu/fpu.h"
#include "cpu/reports.h"
#include "hw/pi.h"

namespace Cpu {

namespace {

using Memory::kPhysicalMask;

// --- instruction fields -------------------------------------------------------

inline uint32_t Op(uint32_t w) { return w >> 26; }
inline uint32_t Rs(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t Rt(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t Rd(uint32_t w) { return (w >> 11) & 31; }
inline uint32_t Sa(uint32_t w) { return (w >> 6) & 31; }
inline uint32_t Funct(uint32_t w) { return w & 63; }
inline uint32_t ZeroImm(uint32_t w) { return w & 0xFFFF; }
inline uint32_t SignImm(uint32_t w) { return static_cast<uint32_t>(static_cast<int16_t>(w)); }
inline int32_t S32(uint32_t v) { return static_cast<int32_t>(v); }

// --- memory -----------------------------------------------------------------------
// The direct part of every access is inlined here: RDRAM (and anything else
// outside the register window) is one mask, one compare and one host access.

inline bool Direct(uint32_t p) {
  return p < Memory::kRegisterWindowStart || p >= Memory::kRegisterWindowEnd;
}

inline uint32_t LoadByte(uint8_t* mem, uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] return mem[p ^ 3];
  return Memory::ReadRegisterWindow(p, 1);
}

inline uint32_t LoadHalf(uint8_t* mem, uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint16_t v;
    std::memcpy(&v, mem + (p ^ 2), 2);
    return v;
  }
  return Memory::ReadRegisterWindow(p, 2);
}

inline uint32_t LoadWord(uint8_t* mem, uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint32_t v;
    std::memcpy(&v, mem + p, 4);
    return v;
  }
  return Memory::ReadRegisterWindow(p, 4);
}

inline uint64_t LoadDouble(uint8_t* mem, uint32_t address) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    uint32_t hi, lo;
    std::memcpy(&hi, mem + p, 4);
    std::memcpy(&lo, mem + ((p + 4) & kPhysicalMask), 4);
    return (uint64_t{hi} << 32) | lo;
  }
  return Memory::ReadRegisterWindowDouble(p);
}

inline void StoreByte(uint8_t* mem, uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    mem[p ^ 3] = static_cast<uint8_t>(value);
    return;
  }
  Memory::WriteRegisterWindow(p, 1, value & 0xFF);
}

inline void StoreHalf(uint8_t* mem, uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(mem + (p ^ 2), &v, 2);
    return;
  }
  Memory::WriteRegisterWindow(p, 2, value & 0xFFFF);
}

inline void StoreWord(uint8_t* mem, uint32_t address, uint32_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    std::memcpy(mem + p, &value, 4);
    return;
  }
  Memory::WriteRegisterWindow(p, 4, value);
}

inline void StoreDouble(uint8_t* mem, uint32_t address, uint64_t value) {
  const uint32_t p = address & kPhysicalMask;
  if (Direct(p)) [[likely]] {
    const uint32_t hi = static_cast<uint32_t>(value >> 32);
    const uint32_t lo = static_cast<uint32_t>(value);
    std::memcpy(mem + p, &hi, 4);
    std::memcpy(mem + ((p + 4) & kPhysicalMask), &lo, 4);
    return;
  }
  Memory::WriteRegisterWindowDouble(p, value);
}

// --- registers -------------------------------------------------------------------

inline uint32_t& R(uint32_t i) { return cpu.GPR[i]; }

// Writes the whole 64-bit view; register 0 stays zero in both halves.
inline void SetWide(uint32_t i, uint64_t value) {
  if (i == 0) return;
  SetWideGpr(static_cast<int>(i), value);
}

// --- control flow -----------------------------------------------------------------

// A taken branch or jump: the delay slot runs next, then the target.
inline void TakeBranch(uint32_t target) {
  cpu.branchTarget = target;
  cpu.delayState = 2;
  cpu.PC += 4;
}

inline uint32_t BranchTarget(uint32_t w) { return cpu.PC + 4 + (SignImm(w) << 2); }

inline void Branch(bool taken, uint32_t w) {
  if (taken) {
    TakeBranch(BranchTarget(w));
  } else {
    cpu.PC += 4;
  }
}

// Branch-likely: a branch not taken skips its delay slot.
inline void BranchLikely(bool taken, uint32_t w) {
  if (taken) {
    TakeBranch(BranchTarget(w));
  } else {
    cpu.PC += 8;
  }
}

// A branch or jump to itself can only wait for an interrupt: move time on
// to the next event instead of spinning until it comes.
inline void SkipIdleLoop() {
  if (Events::nextEventTime != Events::kNever && Events::nextEventTime > cpu.Count) {
    cpu.Count = Events::nextEventTime;
  }
}

// --- instruction groups too long to sit in the switch ------------------------

void ExecuteLoadLeft(uint8_t* mem, uint32_t w, bool right) {
  const uint32_t address = R(Rs(w)) + SignImm(w);
  uint32_t value = R(Rt(w));
  if (!right) {
    // LWL: bytes from the address up to the end of its word fill the
    // register from bit 31 down.
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 24 - 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte(mem, address + i) << shift);
    }
  } else {
    // LWR: bytes from the start of the word up to the address fill the
    // register from bit 0 up.
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t shift = 8 * i;
      value = (value & ~(0xFFu << shift)) | (LoadByte(mem, address - i) << shift);
    }
  }
  R(Rt(w)) = value;
}

void ExecuteStoreLeft(uint8_t* mem, uint32_t w, bool right) {
  const uint32_t address = R(Rs(w)) + SignImm(w);
  const uint32_t value = R(Rt(w));
  if (!right) {
    const uint32_t count = 4 - (address & 3);
    for (uint32_t i = 0; i < count; ++i) StoreByte(mem, address + i, value >> (24 - 8 * i));
  } else {
    const uint32_t count = (address & 3) + 1;
    for (uint32_t i = 0; i < count; ++i) StoreByte(mem, address - i, value >> (8 * i));
  }
}

void Divide(uint32_t w) {
  const int32_t n = S32(R(Rs(w)));
  const int32_t d = S32(R(Rt(w)));
  if (d == 0) {
    cpu.LO = static_cast<uint32_t>(n);
    cpu.HI = 0;
  } else if (n == INT32_MIN && d == -1) {
    // The one quotient that does not fit: wrap like the console's divider.
    cpu.LO = 0x80000000;
    cpu.HI = 0;
  } else {
    cpu.LO = static_cast<uint32_t>(n / d);
    cpu.HI = static_cast<uint32_t>(n % d);
  }
}

void DivideUnsigned(uint32_t w) {
  const uint32_t n = R(Rs(w));
  const uint32_t d = R(Rt(w));
  if (d == 0) {
    cpu.LO = n;
    cpu.HI = 0;
  } else {
    cpu.LO = n / d;
    cpu.HI = n % d;
  }
}

// DDIV and DDIVU divide the 64-bit rs by the 32-bit rt. A quotient that
// does not fit in 32 bits keeps its low 32 bits.
void DivideWide(uint32_t w, bool isSigned) {
  const uint64_t n = WideGpr(static_cast<int>(Rs(w)));
  const uint32_t d = R(Rt(w));
  uint32_t quotient, remainder;
  if (d == 0) {
    cpu.LO = static_cast<uint32_t>(n);
    cpu.LOUpper = 0;
    cpu.HI = static_cast<uint32_t>(n >> 32);
    cpu.HIUpper = 0;
    return;
  }
  if (isSigned) {
    const int64_t sn = static_cast<int64_t>(n);
    const int64_t sd = S32(d);
    if (sn == INT64_MIN && sd == -1) {
      quotient = 0;
      remainder = 0;
    } else {
      quotient = static_cast<uint32_t>(sn / sd);
      remainder = static_cast<uint32_t>(sn % sd);
    }
  } else {
    quotient = static_cast<uint32_t>(n / d);
    remainder = static_cast<uint32_t>(n % d);
  }
  cpu.LO = quotient;
  cpu.LOUpper = 0;
  cpu.HI = remainder;
  cpu.HIUpper = 0;
}

// --- coprocessors -------------------------------------------------------------------

// False when PC must stay on the instruction (it was reported).
bool ExecuteCop0(uint32_t w) {
  switch (Rs(w)) {
    case 0:  // MFC0
      R(Rt(w)) = Cop0::ReadRegister(static_cast<int>(Rd(w)));
      return true;
    case 4:  // MTC0
      Cop0::WriteRegister(static_cast<int>(Rd(w)), R(Rt(w)));
      return true;
    case 1:  // DMFC0
    case 2:  // CFC0
    case 5:  // DMTC0
    case 6:  // CTC0
      CpuReports::UnhandledOpcode();
      return false;
    case 16:
      switch (Funct(w)) {
        case 1:
          Cop0::TlbRead();
          return true;
        case 2:
          Cop0::TlbWriteIndexed();
          return true;
        case 6:  // TLBWR
          CpuReports::UnhandledOpcode();
          return false;
        case 8:
          Cop0::TlbProbe();
          return true;
        case 24:
          Cop0::ReturnFromException();
          return false;  // ERET has set PC itself
        default:
          CpuReports::UnknownCop0();
          return false;
      }
    default:
      CpuReports::UnknownCop0();
      return false;
  }
}

// Returns false when PC must not advance by 4 (reported, or a branch that
// has set PC itself).
bool ExecuteCop1(uint32_t w) {
  switch (Rs(w)) {
    case 0:  // MFC1
      R(Rt(w)) = cpu.FPR[Rd(w)];
      return true;
    case 2:  // CFC1
      R(Rt(w)) = cpu.FCR[Rd(w)];
      return true;
    case 4:  // MTC1
      cpu.FPR[Rd(w)] = R(Rt(w));
      return true;
    case 6:  // CTC1: only the control/status register can be written
      if (Rd(w) == 31) cpu.FCR[31] = R(Rt(w));
      return true;
    case 8: {  // BC1F, BC1T, BC1FL, BC1TL
      const bool condition = (cpu.FCR[31] & 0x00800000) != 0;
      switch ((w >> 16) & 3) {
        case 0:
          Branch(!condition, w);
          break;
        case 1:
          Branch(condition, w);
          break;
        case 2:
          BranchLikely(!condition, w);
          break;
        default:
          BranchLikely(condition, w);
          break;
      }
      return false;
    }
    case 16:
      return Fpu::ExecuteS(w);
    case 17:
      return Fpu::ExecuteD(w);
    case 20:
      return Fpu::ExecuteW(w);
    case 21:
      return Fpu::ExecuteL(w);
    default:
      CpuReports::UnknownCop1();
      return false;
  }
}

// --- the wide (64-bit) instructions --------------------------------------------

// SPECIAL functions that use the 64-bit view. False when reported.
bool ExecuteSpecialWide(uint32_t w) {
  switch (Funct(w)) {
    case 16:  // MFHI
      SetWide(Rd(w), (uint64_t{cpu.HIUpper} << 32) | cpu.HI);
      return true;
    case 17:  // MTHI
      cpu.HI = R(Rs(w));
      cpu.HIUpper = cpu.GPRUpper[Rs(w)];
      return true;
    case 18:  // MFLO
      SetWide(Rd(w), (uint64_t{cpu.LOUpper} << 32) | cpu.LO);
      return true;
    case 19:  // MTLO
      cpu.LO = R(Rs(w));
      cpu.LOUpper = cpu.GPRUpper[Rs(w)];
      return true;
    case 29: {  // DMULTU
      const uint64_t product = uint64_t{R(Rs(w))} * R(Rt(w));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.LOUpper = static_cast<uint32_t>(product >> 32);
      cpu.HI = 0;
      cpu.HIUpper = 0;
      return true;
    }
    case 30:  // DDIV
      DivideWide(w, true);
      return true;
    case 31:  // DDIVU
      DivideWide(w, false);
      return true;
    case 60:  // DSLL32
      SetWide(Rd(w), uint64_t{R(Rt(w)) << Sa(w)} << 32);
      return true;
    case 62:  // DSRL32
      SetWide(Rd(w), cpu.GPRUpper[Rt(w)] >> Sa(w));
      return true;
    case 63: {  // DSRA32
      const int32_t upper = S32(cpu.GPRUpper[Rt(w)]);
      const uint32_t lower = static_cast<uint32_t>(upper >> Sa(w));
      const uint32_t sign = upper < 0 ? 0xFFFFFFFF : 0;
      SetWide(Rd(w), (uint64_t{sign} << 32) | lower);
      return true;
    }
    default:
      CpuReports::UnhandledOpcode();
      return false;
  }
}

// SPECIAL: false when PC must not advance by 4.
bool ExecuteSpecial(uint32_t w) {
  switch (Funct(w)) {
    case 0:  // SLL (and NOP)
      R(Rd(w)) = R(Rt(w)) << Sa(w);
      return true;
    case 2:  // SRL
      R(Rd(w)) = R(Rt(w)) >> Sa(w);
      return true;
    case 3:  // SRA
      R(Rd(w)) = static_cast<uint32_t>(S32(R(Rt(w))) >> Sa(w));
      return true;
    case 4:  // SLLV
      R(Rd(w)) = R(Rt(w)) << (R(Rs(w)) & 31);
      return true;
    case 6:  // SRLV
      R(Rd(w)) = R(Rt(w)) >> (R(Rs(w)) & 31);
      return true;
    case 7:  // SRAV
      R(Rd(w)) = static_cast<uint32_t>(S32(R(Rt(w))) >> (R(Rs(w)) & 31));
      return true;
    case 8:  // JR
      TakeBranch(R(Rs(w)));
      return false;
    case 9: {  // JALR: always links into RA, before the target is read
      R(31) = cpu.PC + 8;
      TakeBranch(R(Rs(w)));
      return false;
    }
    case 15:  // SYNC
      return true;
    case 16:
    case 17:
    case 18:
    case 19:
    case 29:
    case 30:
    case 31:
    case 60:
    case 62:
    case 63:
      return ExecuteSpecialWide(w);
    case 24: {  // MULT
      const int64_t product = int64_t{S32(R(Rs(w)))} * S32(R(Rt(w)));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(static_cast<uint64_t>(product) >> 32);
      return true;
    }
    case 25: {  // MULTU
      const uint64_t product = uint64_t{R(Rs(w))} * R(Rt(w));
      cpu.LO = static_cast<uint32_t>(product);
      cpu.HI = static_cast<uint32_t>(product >> 32);
      return true;
    }
    case 26:
      Divide(w);
      return true;
    case 27:
      DivideUnsigned(w);
      return true;
    case 32: {  // ADD
      int32_t sum;
      if (__builtin_add_overflow(S32(R(Rs(w))), S32(R(Rt(w))), &sum)) {
        Cop0::ArithmeticOverflow();
        return false;
      }
      R(Rd(w)) = static_cast<uint32_t>(sum);
      return true;
    }
    case 33:  // ADDU
      R(Rd(w)) = R(Rs(w)) + R(Rt(w));
      return true;
    case 34: {  // SUB
      int32_t difference;
      if (__builtin_sub_overflow(S32(R(Rs(w))), S32(R(Rt(w))), &difference)) {
        Cop0::ArithmeticOverflow();
        return false;
      }
      R(Rd(w)) = static_cast<uint32_t>(difference);
      return true;
    }
    case 35:  // SUBU
      R(Rd(w)) = R(Rs(w)) - R(Rt(w));
      return true;
    case 36:
      R(Rd(w)) = R(Rs(w)) & R(Rt(w));
      return true;
    case 37:
      R(Rd(w)) = R(Rs(w)) | R(Rt(w));
      return true;
    case 38:
      R(Rd(w)) = R(Rs(w)) ^ R(Rt(w));
      return true;
    case 39:
      R(Rd(w)) = ~(R(Rs(w)) | R(Rt(w)));
      return true;
    case 42:  // SLT
      R(Rd(w)) = S32(R(Rs(w))) < S32(R(Rt(w))) ? 1 : 0;
      return true;
    case 43:  // SLTU
      R(Rd(w)) = R(Rs(w)) < R(Rt(w)) ? 1 : 0;
      return true;
    case 52:  // TEQ
      if (R(Rs(w)) == R(Rt(w))) {
        Cop0::TrapException();
        return false;
      }
      return true;
    case 1:
    case 5:
    case 10:
    case 11:
    case 14:
    case 21:
    case 40:
    case 41:
    case 53:
    case 55:
    case 57:
    case 61:
      CpuReports::ReservedOpcode();
      return false;
    default:
      // SYSCALL, BREAK, the other traps and the 64-bit shifts and
      // arithmetic not executed here.
      CpuReports::UnhandledOpcode();
      return false;
  }
}

// REGIMM: false when PC must not advance by 4.
void ExecuteRegimm(uint32_t w) {
  const int32_t value = S32(R(Rs(w)));
  switch (Rt(w)) {
    case 0:  // BLTZ
      Branch(value < 0, w);
      return;
    case 1:  // BGEZ
      Branch(value >= 0, w);
      return;
    case 2:  // BLTZL
      BranchLikely(value < 0, w);
      return;
    case 3:  // BGEZL
      BranchLikely(value >= 0, w);
      return;
    case 16:  // BLTZAL: links before the condition is read
      R(31) = cpu.PC + 8;
      Branch(S32(R(Rs(w))) < 0, w);
      return;
    case 17:  // BGEZAL
      R(31) = cpu.PC + 8;
      Branch(S32(R(Rs(w))) >= 0, w);
      return;
    case 18:  // BLTZALL
      R(31) = cpu.PC + 8;
      BranchLikely(S32(R(Rs(w))) < 0, w);
      return;
    case 19:  // BGEZALL
      R(31) = cpu.PC + 8;
      BranchLikely(S32(R(Rs(w))) >= 0, w);
      return;
    case 4:
    case 5:
    case 6:
    case 7:
    case 13:
    case 15:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
      CpuReports::ReservedOpcode();
      return;
    default:  // the trap-immediate forms
      CpuReports::UnhandledOpcode();
      return;
  }
}

}  // namespace

void RunCpu() {
  // The working rounding mode of the FPU; the caller's comes back on exit.
  const int savedRounding = std::fegetround();
  std::fesetround(FE_TONEAREST);

  uint8_t* const mem = Memory::base;
  for (;;) {
    cpu.GPR[0] = 0;
    if (cpu.delayState != 0 && --cpu.delayState == 0) cpu.PC = cpu.branchTarget;
    if (!shell.emulationRunning.MayRun(std::memory_order_relaxed)) [[unlikely]] {
      if (Machine::quit.load()) break;
      Machine::Park();
      if (Machine::quit.load()) break;
    }
    uint32_t& random = cpu.COP0[Cop0Reg::Random];
    random = random == cpu.COP0[Cop0Reg::Wired] ? 47 : random - 1;
    if (cpu.dma.active) [[unlikely]] PI::DmaStep();
    if (cpu.Count >= Events::nextEventTime) [[unlikely]] Events::DeliverNextEvent();
    ++cpu.Count;

    const uint32_t pc = cpu.PC;
    uint32_t w;
    std::memcpy(&w, mem + (pc & kPhysicalMask), 4);

    switch (Op(w)) {
      case 0:  // SPECIAL
        if (ExecuteSpecial(w)) cpu.PC += 4;
        break;
      case 1:  // REGIMM
        ExecuteRegimm(w);
        break;
      case 2: {  // J
        const uint32_t target = (pc & 0xF0000000) | ((w & 0x03FFFFFF) << 2);
        if (target == pc) {
          SkipIdleLoop();
        } else {
          TakeBranch(target);
        }
        break;
      }
      case 3: {  // JAL
        R(31) = pc + 8;
        TakeBranch((pc & 0xF0000000) | ((w & 0x03FFFFFF) << 2));
        break;
      }
      case 4:  // BEQ
        if (w == 0x1000FFFF) {
          SkipIdleLoop();  // BEQ R0, R0, -1
        } else {
          Branch(R(Rs(w)) == R(Rt(w)), w);
        }
        break;
      case 5:  // BNE
        Branch(R(Rs(w)) != R(Rt(w)), w);
        break;
      case 6:  // BLEZ
        Branch(S32(R(Rs(w))) <= 0, w);
        break;
      case 7:  // BGTZ
        Branch(S32(R(Rs(w))) > 0, w);
        break;
      case 8: {  // ADDI
        int32_t sum;
        if (__builtin_add_overflow(S32(R(Rs(w))), S32(SignImm(w)), &sum)) {
          Cop0::ArithmeticOverflow();
        } else {
          R(Rt(w)) = static_cast<uint32_t>(sum);
          cpu.PC += 4;
        }
        break;
      }
      case 9:  // ADDIU
        R(Rt(w)) = R(Rs(w)) + SignImm(w);
        cpu.PC += 4;
        break;
      case 10:  // SLTI
        R(Rt(w)) = S32(R(Rs(w))) < S32(SignImm(w)) ? 1 : 0;
        cpu.PC += 4;
        break;
      case 11:  // SLTIU
        R(Rt(w)) = R(Rs(w)) < SignImm(w) ? 1 : 0;
        cpu.PC += 4;
        break;
      case 12:  // ANDI
        R(Rt(w)) = R(Rs(w)) & ZeroImm(w);
        cpu.PC += 4;
        break;
      case 13:  // ORI
        R(Rt(w)) = R(Rs(w)) | ZeroImm(w);
        cpu.PC += 4;
        break;
      case 14:  // XORI
        R(Rt(w)) = R(Rs(w)) ^ ZeroImm(w);
        cpu.PC += 4;
        break;
      case 15:  // LUI
        R(Rt(w)) = w << 16;
        cpu.PC += 4;
        break;
      case 16:  // COP0
        if (ExecuteCop0(w)) cpu.PC += 4;
        break;
      case 17:  // COP1
        if (ExecuteCop1(w)) cpu.PC += 4;
        break;
      case 18:  // COP2
        CpuReports::UnknownCop2();
        break;
      case 19:  // COP3
      case 59:  // SWC3
        CpuReports::CoprocessorUnusable();
        break;
      case 20:  // BEQL
        BranchLikely(R(Rs(w)) == R(Rt(w)), w);
        break;
      case 21:  // BNEL
        BranchLikely(R(Rs(w)) != R(Rt(w)), w);
        break;
      case 22:  // BLEZL
        BranchLikely(S32(R(Rs(w))) <= 0, w);
        break;
      case 23:  // BGTZL
        BranchLikely(S32(R(Rs(w))) > 0, w);
        break;
      case 24: {  // DADDI
        int64_t sum;
        if (__builtin_add_overflow(static_cast<int64_t>(WideGpr(static_cast<int>(Rs(w)))),
                                   static_cast<int64_t>(static_cast<int16_t>(w)), &sum)) {
          Cop0::ArithmeticOverflow();
        } else {
          SetWide(Rt(w), static_cast<uint64_t>(sum));
          cpu.PC += 4;
        }
        break;
      }
      case 25:  // DADDIU
        SetWide(Rt(w), WideGpr(static_cast<int>(Rs(w))) +
                           static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(w))));
        cpu.PC += 4;
        break;
      case 28:
      case 29:
      case 30:
      case 31:
        CpuReports::ReservedOpcode();
        break;
      case 32:  // LB
        R(Rt(w)) = static_cast<uint32_t>(
            static_cast<int8_t>(LoadByte(mem, R(Rs(w)) + SignImm(w))));
        cpu.PC += 4;
        break;
      case 33:  // LH
        R(Rt(w)) = static_cast<uint32_t>(
            static_cast<int16_t>(LoadHalf(mem, R(Rs(w)) + SignImm(w))));
        cpu.PC += 4;
        break;
      case 34:  // LWL
        ExecuteLoadLeft(mem, w, false);
        cpu.PC += 4;
        break;
      case 35:  // LW
        R(Rt(w)) = LoadWord(mem, R(Rs(w)) + SignImm(w));
        cpu.PC += 4;
        break;
      case 36:  // LBU
        R(Rt(w)) = LoadByte(mem, R(Rs(w)) + SignImm(w));
        cpu.PC += 4;
        break;
      case 37:  // LHU
        R(Rt(w)) = LoadHalf(mem, R(Rs(w)) + SignImm(w));
        cpu.PC += 4;
        break;
      case 38:  // LWR
        ExecuteLoadLeft(mem, w, true);
        cpu.PC += 4;
        break;
      case 39:  // LWU
        SetWide(Rt(w), LoadWord(mem, R(Rs(w)) + SignImm(w)));
        cpu.PC += 4;
        break;
      case 40:  // SB
        StoreByte(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
        cpu.PC += 4;
        break;
      case 41:  // SH
        StoreHalf(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
        cpu.PC += 4;
        break;
      case 42:  // SWL
        ExecuteStoreLeft(mem, w, false);
        cpu.PC += 4;
        break;
      case 43:  // SW
        StoreWord(mem, R(Rs(w)) + SignImm(w), R(Rt(w)));
        cpu.PC += 4;
        break;
      case 46:  // SWR
        ExecuteStoreLeft(mem, w, true);
        cpu.PC += 4;
        break;
      case 47:  // CACHE
        cpu.PC += 4;
        break;
      case 49:  // LWC1
        cpu.FPR[Rt(w)] = LoadWord(mem, R(Rs(w)) + SignImm(w));
        cpu.PC += 4;
        break;
      case 53: {  // LDC1: the less significant word goes to the named register
        const uint64_t value = LoadDouble(mem, R(Rs(w)) + SignImm(w));
        cpu.FPR[Rt(w)] = static_cast<uint32_t>(value);
        cpu.FPR[Fpu::PairOf(static_cast<int>(Rt(w)))] = static_cast<uint32_t>(value >> 32);
        cpu.PC += 4;
        break;
      }
      case 55:  // LD
        SetWide(Rt(w), LoadDouble(mem, R(Rs(w)) + SignImm(w)));
        cpu.PC += 4;
        break;
      case 57:  // SWC1
        StoreWord(mem, R(Rs(w)) + SignImm(w), cpu.FPR[Rt(w)]);
        cpu.PC += 4;
        break;
      case 61: {  // SDC1
        const uint64_t value =
            (uint64_t{cpu.FPR[Fpu::PairOf(static_cast<int>(Rt(w)))]} << 32) | cpu.FPR[Rt(w)];
        StoreDouble(mem, R(Rs(w)) + SignImm(w), value);
        cpu.PC += 4;
        break;
      }
      case 63:  // SD
        StoreDouble(mem, R(Rs(w)) + SignImm(w), WideGpr(static_cast<int>(Rt(w))));
        cpu.PC += 4;
        break;
      default:
        // LDL, LDR, SDL, SDR, LL, LLD, SC, SCD, LWC2, LWC3, LDC2, SWC2, SDC2
        // and PREF.
        CpuReports::UnhandledOpcode();
        break;
    }
  }
  std::fesetround(savedRounding);
}

}  // namespace Cpu
