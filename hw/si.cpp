#include "hw/si.h"

#include <cstdio>

#include "core/host.h"
#include "hw/cart_save.h"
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

// The console byte at offset i of the command block.
uint8_t CommandByte(uint32_t i) {
  return static_cast<uint8_t>(state.commandBlock[i / 4] >> (8 * (3 - i % 4)));
}

// The cartridge's channel (4, its EEPROM) is found the way the PIF finds
// channels: walking the block, where 0x00 skips a channel, 0xFF is
// padding, 0xFE ends the commands, and anything else opens a frame of
// send size, receive size, the command bytes and room for the answer. Its
// frame is copied into the answers with the EEPROM's answer in place, and
// bit 0x80 of the receive size set when there is no EEPROM. Byte 63 is the
// PIF's control byte, never part of a frame.
void AnswerCartridgeChannel(std::array<uint8_t, 64>& answers) {
  constexpr uint32_t kEnd = 63;
  constexpr int kCartridgeChannel = 4;
  int channel = 0;
  for (uint32_t i = 0; i < kEnd && channel <= kCartridgeChannel;) {
    const uint8_t first = CommandByte(i);
    if (first == 0xFE) return;
    if (first == 0xFF || first == 0xFD) {
      ++i;
      continue;
    }
    if (first == 0x00) {
      ++channel;
      ++i;
      continue;
    }
    if (i + 2 > kEnd) return;
    const uint32_t send = first & 0x3F;
    const uint32_t receive = CommandByte(i + 1) & 0x3F;
    const uint32_t commandAt = i + 2;
    const uint32_t answerAt = commandAt + send;
    if (answerAt + receive > kEnd) return;
    if (channel == kCartridgeChannel) {
      uint8_t command[64];
      for (uint32_t k = 0; k < 2 + send; ++k) answers[i + k] = CommandByte(i + k);
      for (uint32_t k = 0; k < send; ++k) command[k] = CommandByte(commandAt + k);
      if (!CartSave::EepromCommand(command, static_cast<int>(send), &answers[answerAt],
                                   static_cast<int>(receive))) {
        answers[i + 1] |= 0x80;  // no response
      }
      return;
    }
    i = answerAt + receive;
    ++channel;
  }
}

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
  AnswerCartridgeChannel(answers);
  return answers;
}

}  // namespace SI
