// The RSP's scalar instructions and its DMEM accessors. All arithmetic is
// 32-bit with wrap-around (nothing traps), gpr[0] reads as 0, and every data
// address lands in DMEM, wrapping within its 4 KB.
#include "core/memory.h"
#include "rsp/rsp_processor.h"

// --- DMEM accessors ---------------------------------------------------------------
// Unaligned halfwords and words are done byte by byte, most significant
// first, at consecutive physical addresses: an access that starts in the
// last bytes of DMEM reaches into IMEM, as the two memories lie side by side.

uint32_t RspProcessor::LoadByte(uint32_t physical) { return Memory::PeekByte(physical); }

uint32_t RspProcessor::LoadHalf(uint32_t physical) {
  if ((physical & 1) == 0) return Memory::PeekHalf(physical);
  return (Memory::PeekByte(physical) << 8) | Memory::PeekByte(physical + 1);
}

uint32_t RspProcessor::LoadWord(uint32_t physical) {
  if ((physical & 3) == 0) return Memory::PeekWord(physical);
  return (Memory::PeekByte(physical) << 24) | (Memory::PeekByte(physical + 1) << 16) |
         (Memory::PeekByte(physical + 2) << 8) | Memory::PeekByte(physical + 3);
}

void RspProcessor::StoreByte(uint32_t physical, uint32_t value) {
  Memory::PokeByte(physical, value);
}

void RspProcessor::StoreHalf(uint32_t physical, uint32_t value) {
  if ((physical & 1) == 0) {
    Memory::PokeHalf(physical, value);
    return;
  }
  Memory::PokeByte(physical, value >> 8);
  Memory::PokeByte(physical + 1, value);
}

void RspProcessor::StoreWord(uint32_t physical, uint32_t value) {
  if ((physical & 3) == 0) {
    Memory::PokeWord(physical, value);
    return;
  }
  Memory::PokeByte(physical, value >> 24);
  Memory::PokeByte(physical + 1, value >> 16);
  Memory::PokeByte(physical + 2, value >> 8);
  Memory::PokeByte(physical + 3, value);
}

// --- branches and jumps ----------------------------------------------------------------
// Only pc changes, to the target minus 4: the delay slot (already fetched)
// runs next, and the iteration after it advances pc onto the target.

void RspProcessor::Branch(bool taken) {
  if (taken) pc = pc + (static_cast<uint32_t>(SignedImm()) << 2) - 4;
}

void RspProcessor::J() { pc = (((instruction & 0x03FFFFFF) << 2) + (pc & 0xF0000000)) - 4; }

void RspProcessor::JAL() {
  gpr[31] = pc + 4;  // past the delay slot
  J();
}

void RspProcessor::JR() { pc = ((gpr[Rs()] - 4) & kFetchMask) + kImemBase; }

void RspProcessor::BEQ() { Branch(gpr[Rs()] == gpr[Rt()]); }
void RspProcessor::BNE() { Branch(gpr[Rs()] != gpr[Rt()]); }
void RspProcessor::BLEZ() { Branch(static_cast<int32_t>(gpr[Rs()]) <= 0); }
void RspProcessor::BGTZ() { Branch(static_cast<int32_t>(gpr[Rs()]) > 0); }
void RspProcessor::BLTZ() { Branch(static_cast<int32_t>(gpr[Rs()]) < 0); }
void RspProcessor::BGEZ() { Branch(static_cast<int32_t>(gpr[Rs()]) >= 0); }

// REGIMM rt 19: branch and link when >= 0; otherwise the delay slot is
// skipped by moving both program counters past it.
void RspProcessor::BGEZALL() {
  if (static_cast<int32_t>(gpr[Rs()]) >= 0) {
    gpr[31] = pc + 4;
    Branch(true);
  } else {
    pc += 4;
    SP::state.SP_PC_REG.StoreRelaxed(SP::state.SP_PC_REG.LoadRelaxed() + 4);
  }
}

// --- immediate arithmetic and logic -------------------------------------------------------

void RspProcessor::ADDI() { SetGpr(Rt(), gpr[Rs()] + static_cast<uint32_t>(SignedImm())); }
void RspProcessor::ANDI() { SetGpr(Rt(), gpr[Rs()] & Imm()); }
void RspProcessor::ORI() { SetGpr(Rt(), gpr[Rs()] | Imm()); }
void RspProcessor::XORI() { SetGpr(Rt(), gpr[Rs()] ^ Imm()); }
void RspProcessor::LUI() { SetGpr(Rt(), Imm() << 16); }

// --- register arithmetic, logic and shifts -------------------------------------------------

void RspProcessor::ADD() { SetGpr(Rd(), gpr[Rs()] + gpr[Rt()]); }
void RspProcessor::SUB() { SetGpr(Rd(), gpr[Rs()] - gpr[Rt()]); }
void RspProcessor::AND() { SetGpr(Rd(), gpr[Rs()] & gpr[Rt()]); }
void RspProcessor::OR() { SetGpr(Rd(), gpr[Rs()] | gpr[Rt()]); }
void RspProcessor::XOR() { SetGpr(Rd(), gpr[Rs()] ^ gpr[Rt()]); }
void RspProcessor::NOR() { SetGpr(Rd(), ~(gpr[Rs()] | gpr[Rt()])); }

void RspProcessor::SLL() { SetGpr(Rd(), gpr[Rt()] << Sa()); }
void RspProcessor::SRL() { SetGpr(Rd(), gpr[Rt()] >> Sa()); }
void RspProcessor::SRA() {
  SetGpr(Rd(), static_cast<uint32_t>(static_cast<int32_t>(gpr[Rt()]) >> Sa()));
}
void RspProcessor::SLLV() { SetGpr(Rd(), gpr[Rt()] << (gpr[Rs()] & 31)); }
void RspProcessor::SRLV() { SetGpr(Rd(), gpr[Rt()] >> (gpr[Rs()] & 31)); }
void RspProcessor::SRAV() {
  SetGpr(Rd(), static_cast<uint32_t>(static_cast<int32_t>(gpr[Rt()]) >> (gpr[Rs()] & 31)));
}

// --- loads and stores -------------------------------------------------------------------------

namespace {

inline uint32_t SignExtend8(uint32_t v) { return static_cast<uint32_t>(static_cast<int8_t>(v)); }
inline uint32_t SignExtend16(uint32_t v) { return static_cast<uint32_t>(static_cast<int16_t>(v)); }

}  // namespace

void RspProcessor::LB() { SetGpr(Rt(), SignExtend8(LoadByte(ScalarAddress()))); }
void RspProcessor::LH() { SetGpr(Rt(), SignExtend16(LoadHalf(ScalarAddress()))); }
void RspProcessor::LW() { SetGpr(Rt(), LoadWord(ScalarAddress())); }
void RspProcessor::LBU() { SetGpr(Rt(), LoadByte(ScalarAddress())); }
void RspProcessor::LHU() { SetGpr(Rt(), LoadHalf(ScalarAddress())); }
void RspProcessor::SB() { StoreByte(ScalarAddress(), gpr[Rt()]); }
void RspProcessor::SH() { StoreHalf(ScalarAddress(), gpr[Rt()]); }
void RspProcessor::SW() { StoreWord(ScalarAddress(), gpr[Rt()]); }
