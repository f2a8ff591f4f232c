// The RSP's vector unit (coprocessor 2) with this emulator's own arithmetic:
// the accumulator is two separate 16-bit halves per lane with no carry
// between them (VMADN alone carries), only VMUDH and VMADH clamp both ways,
// VADD clamps upward only, the subtracts work through `scratch` and the
// borrow mask in flag[0], and the inverted logical operations give 1 or 0.
// Microcode written for this machine relies on exactly these results.
#include <array>
#include <cstdint>

#include "core/memory.h"
#include "core/host.h"
#include "rsp/rsp_processor.h"

namespace {

// Elements of vt that lanes 0..7 use, by the instruction's e field. Row 1
// is never read: with e = 1 no lane is computed.
constexpr uint8_t kSelect[16][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 0, 1, 2, 3},
    {4, 5, 6, 7, 4, 5, 6, 7}, {0, 1, 0, 1, 0, 1, 0, 1}, {2, 3, 2, 3, 2, 3, 2, 3},
    {4, 5, 4, 5, 4, 5, 4, 5}, {6, 7, 6, 7, 6, 7, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {6, 6, 6, 6, 6, 6, 6, 6},
    {7, 7, 7, 7, 7, 7, 7, 7},
};
constexpr uint32_t kNoLanes = 1;

// The same as indexes into a register's storage (RspRegisters::vr), where
// element i lies at i ^ 1.
constexpr auto kSelectStored = [] {
  std::array<std::array<uint8_t, 8>, 16> table{};
  for (int e = 0; e < 16; ++e) {
    for (int i = 0; i < 8; ++i) table[e][i] = static_cast<uint8_t>(kSelect[e][i] ^ 1);
  }
  return table;
}();

// Shift of the 7-bit offset of a vector load or store, by kind (B S L D Q
// R P U H F W T).
constexpr int kShift[12] = {0, 1, 2, 3, 4, 4, 3, 3, 4, 4, 4, 4};
const char* const kLoadNames[12] = {"LBV", "LSV", "LLV", "LDV", "LQV", "LRV",
                                    "LPV", "LUV", "LHV", "LFV", "LWV", "LTV"};
const char* const kStoreNames[12] = {"SBV", "SSV", "SLV", "SDV", "SQV", "SRV",
                                     "SPV", "SUV", "SHV", "SFV", "SWV", "STV"};

struct VectorFields {
  uint32_t e, vt, vs, vd;
};

inline VectorFields Fields(uint32_t w) {
  return {(w >> 21) & 15, (w >> 16) & 31, (w >> 11) & 31, (w >> 6) & 31};
}

inline int32_t Signed(uint16_t v) { return static_cast<int16_t>(v); }

// Upper half of a product, rounded by its bit 15.
inline uint16_t RoundHigh(uint32_t p) {
  return static_cast<uint16_t>((static_cast<int32_t>(p) >> 16) + ((p >> 15) & 1));
}

// 2·t·s of the signed operands, wrapping at 32 bits.
inline uint32_t FractionProduct(uint16_t s, uint16_t t) {
  return 2u * static_cast<uint32_t>(Signed(t) * Signed(s));
}

inline uint16_t Clamp16(int64_t v) {
  if (v > 32767) return 0x7FFF;
  if (v < -32768) return 0x8000;
  return static_cast<uint16_t>(v);
}

}  // namespace

// --- computational instructions -----------------------------------------------------

// The accumulator is updated for all lanes first; vd then takes the half
// the operation returns. The operands are gathered into lane order first,
// so the lanes themselves are a plain loop over arrays.
template <bool returnsHigh, typename Lane>
void RspProcessor::MultiplyFamily(Lane lane) {
  const VectorFields f = Fields(instruction);
  if (f.e != kNoLanes) {
    const uint8_t* select = kSelectStored[f.e].data();
    const uint16_t* vs = vr[f.vs];
    const uint16_t* vt = vr[f.vt];
    uint16_t s[8], t[8];
    for (int i = 0; i < 8; ++i) {
      s[i] = vs[i ^ 1];
      t[i] = vt[select[i]];
    }
    for (int i = 0; i < 8; ++i) lane(i, s[i], t[i]);
  }
  const uint16_t* result = returnsHigh ? accHi : accLo;
  uint16_t* vd = vr[f.vd];
  for (int i = 0; i < 8; ++i) vd[i ^ 1] = result[i];
}

// Each lane reads its operands just before it writes vd, so with vd also a
// source a later lane sees an earlier lane's result.
template <typename Lane>
void RspProcessor::LaneWise(Lane lane) {
  const VectorFields f = Fields(instruction);
  if (f.e == kNoLanes) return;
  const uint8_t* select = kSelectStored[f.e].data();
  uint16_t* vd = vr[f.vd];
  const uint16_t* vs = vr[f.vs];
  const uint16_t* vt = vr[f.vt];
  for (int i = 0; i < 8; ++i) vd[i ^ 1] = static_cast<uint16_t>(lane(vs[i ^ 1], vt[select[i]]));
}

void RspProcessor::VMULF() {
  MultiplyFamily<true>([this](int i, uint16_t s, uint16_t t) {
    const uint32_t p = FractionProduct(s, t);
    accHi[i] = RoundHigh(p);
    accLo[i] = static_cast<uint16_t>((p & 0xFFFF) ^ 0x8000);
  });
}

void RspProcessor::VMUDL() {
  MultiplyFamily<false>([this](int i, uint16_t s, uint16_t t) {
    accLo[i] = static_cast<uint16_t>((uint32_t{t} * s) >> 16);
  });
}

void RspProcessor::VMUDM() {
  MultiplyFamily<true>([this](int i, uint16_t s, uint16_t t) {
    const int32_t p = Signed(t) * Signed(s);
    accHi[i] = static_cast<uint16_t>(p >> 16);
    accLo[i] = static_cast<uint16_t>(p);
  });
}

void RspProcessor::VMUDN() {
  MultiplyFamily<false>([this](int i, uint16_t s, uint16_t t) {
    const uint32_t p = uint32_t{t} * s;
    accLo[i] = static_cast<uint16_t>(p);
    accHi[i] = static_cast<uint16_t>(p >> 16);
  });
}

void RspProcessor::VMUDH() {
  MultiplyFamily<true>(
      [this](int i, uint16_t s, uint16_t t) { accHi[i] = Clamp16(Signed(t) * Signed(s)); });
}

void RspProcessor::VMACF() {
  MultiplyFamily<true>([this](int i, uint16_t s, uint16_t t) {
    const uint32_t p = FractionProduct(s, t);
    accHi[i] = static_cast<uint16_t>(accHi[i] + RoundHigh(p));
    accLo[i] = static_cast<uint16_t>(accLo[i] + ((p & 0xFFFF) ^ 0x8000));
  });
}

void RspProcessor::VMADL() {
  MultiplyFamily<false>([this](int i, uint16_t s, uint16_t t) {
    accLo[i] = static_cast<uint16_t>(accLo[i] + ((uint32_t{t} * s) >> 16));
  });
}

void RspProcessor::VMADM() {
  MultiplyFamily<true>([this](int i, uint16_t s, uint16_t t) {
    const int32_t p = Signed(t) * Signed(s);
    accHi[i] = static_cast<uint16_t>(accHi[i] + (p >> 16));
    accLo[i] = static_cast<uint16_t>(accLo[i] + p);
  });
}

// The one operation that carries from the lower half into the upper.
void RspProcessor::VMADN() {
  MultiplyFamily<false>([this](int i, uint16_t s, uint16_t t) {
    const uint32_t p = uint32_t{t} * s;
    if (((accLo[i] + p) & 0xFFFF) < (p & 0xFFFF)) ++accHi[i];
    accLo[i] = static_cast<uint16_t>(accLo[i] + p);
    accHi[i] = static_cast<uint16_t>(accHi[i] + (p >> 16));
  });
}

void RspProcessor::VMADH() {
  MultiplyFamily<true>([this](int i, uint16_t s, uint16_t t) {
    accHi[i] = Clamp16(int64_t{Signed(accHi[i])} + Signed(t) * Signed(s));
  });
}

void RspProcessor::VADD() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t {
    const int32_t r = Signed(s) + Signed(t);
    return static_cast<uint32_t>(r > 32767 ? 32767 : r);
  });
}

void RspProcessor::VSUB() {
  const VectorFields f = Fields(instruction);
  if (f.e != kNoLanes) {
    const uint8_t* select = kSelectStored[f.e].data();
    const uint16_t* vs = vr[f.vs];
    const uint16_t* vt = vr[f.vt];
    for (int i = 0; i < 8; ++i) scratch[i] = static_cast<uint16_t>(vs[i ^ 1] - vt[select[i]]);
  }
  // The borrows that VSUBC left behind.
  if (flag[0] != 0) {
    for (int i = 0; i < 8; ++i) {
      if (flag[0] & (1u << i)) --scratch[i];
    }
    flag[0] = 0;
  }
  uint16_t* vd = vr[f.vd];
  for (int i = 0; i < 8; ++i) vd[i ^ 1] = scratch[i];
}

void RspProcessor::VSUBC() {
  const VectorFields f = Fields(instruction);
  if (f.e != kNoLanes) {
    const uint8_t* select = kSelectStored[f.e].data();
    const uint16_t* vs = vr[f.vs];
    const uint16_t* vt = vr[f.vt];
    for (int i = 0; i < 8; ++i) {
      const uint16_t s = vs[i ^ 1];
      scratch[i] = static_cast<uint16_t>(s - vt[select[i]]);
      if (scratch[i] > s) flag[0] |= 1u << i;
    }
  }
  uint16_t* vd = vr[f.vd];
  for (int i = 0; i < 8; ++i) vd[i ^ 1] = scratch[i];
}

void RspProcessor::VAND() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return s & t; });
}
void RspProcessor::VNAND() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return (s & t) == 0 ? 1 : 0; });
}
void RspProcessor::VOR() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return s | t; });
}
void RspProcessor::VNOR() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return (s | t) == 0 ? 1 : 0; });
}
void RspProcessor::VXOR() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return s ^ t; });
}
void RspProcessor::VNXOR() {
  LaneWise([](uint16_t s, uint16_t t) -> uint32_t { return s == t ? 1 : 0; });
}
void RspProcessor::VNOOP() {}

// --- single-element instructions -----------------------------------------------------
// Destination element: bits 13..11 (the vs field); source element: e & 7.

void RspProcessor::VRCPL() {
  const VectorFields f = Fields(instruction);
  const uint32_t element =
      static_cast<uint32_t>(Signed(Element(f.vt, f.e & 7)));  // sign-extended to 32 bits
  const int32_t x = static_cast<int32_t>((uint32_t{divIn} << 16) | element);
  uint32_t r = 0x7FFFFFFF;
  if (x != 0) {
    // The reciprocal as 16.16 fixed point, from this formula rather than a
    // table. |result| stays below 2^31 for every non-zero x.
    const double value = (0.4999963 / (x / 65536.0)) * 65536.0 + 0.5;
    r = static_cast<uint32_t>(static_cast<int64_t>(value));
  }
  divOut = static_cast<uint16_t>(static_cast<int32_t>(r) >> 16);
  SetElement(f.vd, f.vs & 7, r & 0xFFFF);
}

void RspProcessor::VRCPH() {
  const VectorFields f = Fields(instruction);
  SetElement(f.vd, f.vs & 7, divOut);
  divIn = Element(f.vt, f.e & 7);
}

void RspProcessor::VMOV() {
  const VectorFields f = Fields(instruction);
  SetElement(f.vd, f.vs & 7, Element(f.vt, f.e & 7));
}

// --- moves between scalar and vector registers -----------------------------------------
// el is a byte element (bits 10..7).

void RspProcessor::MFC2() {
  const int vs = static_cast<int>(Rd());
  const int el = static_cast<int>((instruction >> 7) & 15);
  const uint32_t low = el == 15 ? 0 : Byte(vs, el + 1);
  SetGpr(Rt(), (uint32_t{Byte(vs, el)} << 8) | low);
}

void RspProcessor::MTC2() {
  const int vs = static_cast<int>(Rd());
  const int el = static_cast<int>((instruction >> 7) & 15);
  const uint32_t value = gpr[Rt()];
  SetByte(vs, el, value >> 8);
  if (el != 15) SetByte(vs, el + 1, value);
}

void RspProcessor::CFC2() { SetGpr(Rt(), flag[Rd() & 3]); }
void RspProcessor::CTC2() { flag[Rd() & 3] = gpr[Rt()]; }

// --- vector loads and stores ----------------------------------------------------------------
// Each unit of a transfer (a byte, a halfword or a word) wraps within DMEM
// on its own.

void RspProcessor::LWC2() { TransferVector(false); }
void RspProcessor::SWC2() { TransferVector(true); }

void RspProcessor::TransferVector(bool store) {
  const uint32_t kind = Rd();
  if (kind >= 12) return;
  if (kind >= 5) {
    UI().ShowMessage(store ? kStoreNames[kind] : kLoadNames[kind], "OPCODE", MessageOwner::None);
    return;
  }
  const int vt = static_cast<int>(Rt());
  const int el = static_cast<int>((instruction >> 7) & 15);
  const uint32_t offset =
      static_cast<uint32_t>(static_cast<int32_t>((instruction & 0x7F) << 25) >> 25);
  const uint32_t address = gpr[Rs()] + (offset << kShift[kind]);
  auto word = [&](int k, uint32_t at) {
    if (store) {
      StoreWord(DmemAddress(at), Word(vt, k));
    } else {
      SetWord(vt, k, LoadWord(DmemAddress(at)));
    }
  };
  switch (kind) {
    case 0:  // B
      if (store) {
        StoreByte(DmemAddress(address), Byte(vt, el));
      } else {
        SetByte(vt, el, LoadByte(DmemAddress(address)));
      }
      break;
    case 1:  // S
      if (store) {
        StoreHalf(DmemAddress(address), Element(vt, el >> 1));
      } else {
        SetElement(vt, el >> 1, LoadHalf(DmemAddress(address)));
      }
      break;
    case 2:  // L
      word(el >> 2, address);
      break;
    case 3:  // D: only the two halves of the register
      if (el == 0 || el == 8) {
        word(el >> 2, address);
        word((el >> 2) + 1, address + 4);
      }
      break;
    case 4:  // Q: element and alignment are ignored
      for (int k = 0; k < 4; ++k) word(k, address + 4 * static_cast<uint32_t>(k));
      break;
  }
}
