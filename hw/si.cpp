#include "hw/si.h"

#include <cstdio>

#include "core/host.h"
#include "core/interrupts.h"
#include "core/mmio_log.h"
#include "core/mmio_registers.h"
#include "core/run_control.h"
#include "core/watchpoints.h"

namespace SI {

State state;

namespace {

using Mmio::RegisterAccess;

void Log(const char* text) { Mmio::LogMmioAccess(Mmio::Write, text, 0); }

void LogController(const char* format, int channel) {
  char text[64];
  std::snprintf(text, sizeof text, format, channel);
  Log(text);
}

// Where each control shows in bytes 4 and 5 of a button answer.
struct ButtonBit {
  int control;
  int byte;
  uint8_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {Control::A, 4, 0x80},     {Control::B, 4, 0x40},     {Control::Z, 4, 0x20},
    {Control::Start, 4, 0x10}, {Control::DUp, 4, 0x08},   {Control::DDown, 4, 0x04},
    {Control::DLeft, 4, 0x02}, {Control::DRight, 4, 0x01}, {Control::L, 5, 0x20},
    {Control::R, 5, 0x10},     {Control::CUp, 5, 0x08},   {Control::CDown, 5, 0x04},
    {Control::CLeft, 5, 0x02}, {Control::CRight, 5, 0x01},
};

// Channels past the fourth have no controller: they answer as unplugged.
bool Enabled(int channel) { return channel < 4 && GetHost().Controllers().IsEnabled(channel); }

void AnswerStatus(int channel, uint8_t* answer) {
  LogController("%%%%%% Retrieving controller %d status", channel);
  if (Enabled(channel)) {
    answer[5] = 0x01;
  } else {
    answer[2] = 0x80;  // no response
  }
}

void AnswerButtons(int channel, uint8_t* answer) {
  LogController("%%%%%% Retrieving controller %d position", channel);
  if (!Enabled(channel)) {
    answer[2] = 0x80;
    return;
  }
  ControllerInput& input = GetHost().Controllers();
  input.SelectController(channel);
  for (const ButtonBit& button : kButtonBits) {
    if (input.IsPressed(button.control)) answer[button.byte] |= button.bit;
  }
  answer[6] = static_cast<uint8_t>(input.StickX());
  answer[7] = static_cast<uint8_t>(input.StickY());
}

// The SI's transfers happen inside the CPU's store that asks for them.
Watchpoints::Origin SiDma() { return {"SI DMA", "PC", Machine::ProgramCounter()}; }

void RaiseInterrupt() {
  state.SI_STATUS_REG |= kInterruptPending;
  MI::Raise(MI::Irq::SI);
}

// SI_DRAM_ADDR_REG
void WriteDramAddress(const RegisterAccess& access) { state.SI_DRAM_ADDR_REG = access.value; }

// SI_PIF_ADDR_RD64B_REG: answers into PIF RAM, then PIF RAM into RDRAM.
void WriteReadPif(const RegisterAccess&) {
  Log("SI: Processing PIF command block");
  const std::array<uint8_t, 64> answers = BuildAnswers();
  for (uint32_t i = 0; i < answers.size(); ++i) Memory::PokeByte(Memory::kPifRamBase + i, answers[i]);
  Memory::CopyBlock(state.SI_DRAM_ADDR_REG, Memory::kPifRamBase, 64);
  Watchpoints::Transferred(SiDma(), state.SI_DRAM_ADDR_REG, Memory::kPifRamBase, 64);
  RaiseInterrupt();
}

// SI_PIF_ADDR_WR64B_REG: the game's command block, kept apart from PIF RAM.
void WriteWritePif(const RegisterAccess&) {
  Log("SI: Initializing PIF command block");
  for (uint32_t i = 0; i < state.commandBlock.size(); ++i) {
    state.commandBlock[i] = Memory::PeekWord(state.SI_DRAM_ADDR_REG + 4 * i);
  }
  Watchpoints::Transferred(SiDma(), Watchpoints::kNowhere, state.SI_DRAM_ADDR_REG, 64);
  RaiseInterrupt();
}

// SI_STATUS_REG: any write acknowledges the SI interrupt.
void WriteStatus(const RegisterAccess&) {
  Log("Clearing SI interrupt");
  state.SI_STATUS_REG &= ~kInterruptPending;
  MI::Lower(MI::Irq::SI);
}

using Mmio::ReadKind;
using Mmio::Variable;

const Mmio::Register registers[] = {
    {"SI_DRAM_ADDR_REG", ReadKind::Live, Variable<&state, &State::SI_DRAM_ADDR_REG>, WriteDramAddress},
    {"SI_PIF_ADDR_RD64B_REG", ReadKind::Live, Variable<&state, &State::SI_PIF_ADDR_RD64B_REG>,
     WriteReadPif},
    {},
    {},
    {"SI_PIF_ADDR_WR64B_REG", ReadKind::Live, Variable<&state, &State::SI_PIF_ADDR_WR64B_REG>,
     WriteWritePif},
    {},
    {"SI_STATUS_REG", ReadKind::Live, Variable<&state, &State::SI_STATUS_REG>, WriteStatus},
};

constexpr Mmio::RegisterBlock block = Mmio::Block(registers, /*byOffset=*/true);

}  // namespace

void State::Reset() {
  const std::array<uint32_t, 16> kept = commandBlock;
  *this = State{};
  commandBlock = kept;
}

void State::Serialize(StateVisitor& visitor) {
  visitor("SI_DRAM_ADDR_REG", SI_DRAM_ADDR_REG);
  visitor("SI_PIF_ADDR_RD64B_REG", SI_PIF_ADDR_RD64B_REG);
  visitor("SI_PIF_ADDR_WR64B_REG", SI_PIF_ADDR_WR64B_REG);
  visitor("SI_STATUS_REG", SI_STATUS_REG);
  visitor("commandBlock", commandBlock);
}

void Read(const Memory::RegisterAccess& access) { Mmio::ReadRegister(block, access); }
void Write(const Memory::RegisterAccess& access) { Mmio::WriteRegister(block, access); }

std::array<uint8_t, 64> BuildAnswers() {
  std::array<uint8_t, 64> answers{};
  for (int channel = 0; channel < 8; ++channel) {
    const uint32_t w0 = state.commandBlock[2 * channel];
    const uint32_t w1 = state.commandBlock[2 * channel + 1];
    uint8_t* answer = answers.data() + 8 * channel;
    if (w0 == 0xFF010300 && w1 == 0xFFFFFFFF) AnswerStatus(channel, answer);
    if (w0 == 0xFF010401 && w1 == 0xFFFFFFFF) AnswerButtons(channel, answer);
    if ((w0 == 0xFE000000 && w1 == 0) || (w0 == 0 && w1 == 1)) break;
  }
  return answers;
}

}  // namespace SI
