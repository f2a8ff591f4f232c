#include "hw/cart_save.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/host.h"
#include "core/memory.h"
#include "platform/files.h"

namespace CartSave {

namespace {

// Game codes (header bytes 0x3C-0x3D) of cartridges whose save memory is
// known; every other cartridge gets the default, which offers both SRAM
// and a 4 Kbit EEPROM (a game uses the one it was made for, and only a
// memory the game writes gets a file).
struct KnownCartridge {
  char id[3];
  Media media;
};
constexpr KnownCartridge kKnown[] = {
    {"SM", {false, kEeprom4k}},   // Super Mario 64
    {"MK", {false, kEeprom4k}},   // Mario Kart 64
    {"FX", {false, kEeprom4k}},   // Star Fox 64
    {"BK", {false, kEeprom4k}},   // Banjo-Kazooie
    {"WR", {false, kEeprom4k}},   // Wave Race 64
    {"GE", {false, kEeprom4k}},   // GoldenEye 007
    {"YS", {false, kEeprom16k}},  // Yoshi's Story
    {"DY", {false, kEeprom16k}},  // Diddy Kong Racing
    {"PD", {false, kEeprom16k}},  // Perfect Dark
    {"ZL", {true, 0}},            // The Legend of Zelda: Ocarina of Time
    {"FZ", {true, 0}},            // F-Zero X
    {"AL", {true, 0}},            // Super Smash Bros.
    {"TE", {true, 0}},            // 1080 Snowboarding
};
constexpr Media kDefault{true, kEeprom4k};

// One kind of save memory and its file.
struct Store {
  std::string path;              // "" while the cartridge has none
  std::vector<uint8_t> onDisk;   // what the file holds, console byte order
  int quietFrames = 0;
  bool changing = false;         // changed since the last write, not yet quiet
  bool unreadable = false;       // the file exists but could not be read
  bool failureShown = false;
};

Media media;
Store sram;
Store eeprom;
std::vector<uint8_t> eepromMemory;  // the EEPROM itself
// SRAM as the flat space held it at the last look, for spotting writes
// (by DMA or by the CPU) with one compare per frame.
std::vector<uint8_t> sramSeen;

uint8_t* SramHost() { return Memory::base + Memory::kSramBase; }

// SRAM in console byte order (the flat space keeps words in host order).
std::vector<uint8_t> SramBytes() {
  std::vector<uint8_t> bytes(Memory::kSramSize);
  for (uint32_t i = 0; i < Memory::kSramSize; ++i) bytes[i] = Memory::PeekByte(Memory::kSramBase + i);
  return bytes;
}

// Reads a store's file into `memory` (sized for the cartridge): what fits
// of the file, the fresh value past it. A missing file is fresh memory.
void Load(Store* store, const std::string& path, std::vector<uint8_t>* memory, uint8_t fresh) {
  *store = Store{};
  store->path = path;
  std::fill(memory->begin(), memory->end(), fresh);
  if (Files::Exists(path)) {
    std::string bytes;
    std::string error;
    if (Files::ReadWholeFile(path, &bytes, &error)) {
      std::memcpy(memory->data(), bytes.data(), std::min(bytes.size(), memory->size()));
    } else {
      store->unreadable = true;
      UI().ShowMessage(error + "\n\nThe game's saves will not be written back this session, "
                               "so the file stays as it is.",
                       "Cartridge Save", MessageOwner::MainWindow);
    }
  }
  store->onDisk = *memory;
}

bool Write(Store* store, const std::vector<uint8_t>& memory) {
  store->changing = false;
  if (store->unreadable || store->path.empty() || memory == store->onDisk) return true;
  std::string error;
  if (!Files::WriteFileAtomically(store->path, memory.data(), memory.size(), &error)) {
    if (!store->failureShown) {
      store->failureShown = true;
      UI().ShowMessage(error + "\n\nThe game's save is kept in memory and written again later.",
                       "Cartridge Save", MessageOwner::MainWindow);
    }
    return false;
  }
  store->onDisk = memory;
  store->failureShown = false;
  return true;
}

// One frame of a store's quiet count; true when it is time to write.
bool QuietNow(Store* store, bool changedThisFrame) {
  if (changedThisFrame) {
    store->changing = true;
    store->quietFrames = 0;
    return false;
  }
  return store->changing && ++store->quietFrames >= kQuietFrames;
}

}  // namespace

Media MediaFor(const uint8_t* header) {
  const char id[3] = {static_cast<char>(header[0x3C]), static_cast<char>(header[0x3D]), 0};
  // Homebrew marks its save memory in the header: game code "ED" and the
  // upper half of byte 0x3F.
  if (std::strcmp(id, "ED") == 0) {
    switch (header[0x3F] >> 4) {
      case 1: return {false, kEeprom4k};
      case 2: return {false, kEeprom16k};
      case 3: return {true, 0};
      default: break;
    }
  }
  for (const KnownCartridge& known : kKnown) {
    if (std::strcmp(id, known.id) == 0) return known.media;
  }
  return kDefault;
}

std::string SaveDirectory() { return Files::DataHome() + "/project-morvane/saves"; }

void Attach(const std::string& imagePath, Media cartridge) {
  Flush();
  media = cartridge;
  const std::string base = SaveDirectory() + "/" + Files::Stem(imagePath);

  std::vector<uint8_t> sramBytes(Memory::kSramSize);
  if (media.sram) {
    Load(&sram, base + ".sra", &sramBytes, 0x00);
  } else {
    sram = Store{};
    std::fill(sramBytes.begin(), sramBytes.end(), 0x00);
  }
  for (uint32_t i = 0; i < Memory::kSramSize; ++i) Memory::PokeByte(Memory::kSramBase + i, sramBytes[i]);
  sramSeen.assign(SramHost(), SramHost() + Memory::kSramSize);

  eepromMemory.assign(media.eepromBytes, 0xFF);
  if (media.eepromBytes != 0) {
    Load(&eeprom, base + ".eep", &eepromMemory, 0xFF);
  } else {
    eeprom = Store{};
  }
}

const Media& CurrentMedia() { return media; }
std::string SramPath() { return sram.path; }
std::string EepromPath() { return eeprom.path; }

bool Flush() {
  bool ok = true;
  if (!sram.path.empty()) {
    sramSeen.assign(SramHost(), SramHost() + Memory::kSramSize);
    ok = Write(&sram, SramBytes()) && ok;
  }
  if (!eeprom.path.empty()) ok = Write(&eeprom, eepromMemory) && ok;
  return ok;
}

void OnFrame() {
  if (!sram.path.empty()) {
    const bool changed = std::memcmp(sramSeen.data(), SramHost(), Memory::kSramSize) != 0;
    if (changed) std::memcpy(sramSeen.data(), SramHost(), Memory::kSramSize);
    if (QuietNow(&sram, changed)) Write(&sram, SramBytes());
  }
  if (!eeprom.path.empty() && QuietNow(&eeprom, false)) Write(&eeprom, eepromMemory);
}

bool WriteSramFromRdram(uint32_t cartAddress, uint32_t dramAddress, uint32_t length) {
  const uint32_t cart = cartAddress & Memory::kPhysicalMask;
  const uint32_t dram = dramAddress & Memory::kPhysicalMask;
  if (cart < Memory::kSramBase || cart >= Memory::kSramBase + Memory::kSramSize) return false;
  if (dram >= Memory::kRdramSize) return true;
  length = std::min({length, Memory::kSramBase + Memory::kSramSize - cart, Memory::kRdramSize - dram});
  Memory::CopyBlock(cart, dram, length);
  return true;
}

bool EepromCommand(const uint8_t* command, int send, uint8_t* answer, int receive) {
  if (media.eepromBytes == 0 || send < 1) return false;
  switch (command[0]) {
    case 0x00:  // status
    case 0xFF:  // reset, answered as status
      if (receive >= 3) {
        answer[0] = 0x00;
        answer[1] = media.eepromBytes == kEeprom16k ? 0xC0 : 0x80;
        answer[2] = 0x00;
      }
      return true;
    case 0x04: {  // read a block of 8 bytes
      if (send < 2) return true;
      const uint32_t at = uint32_t{command[1]} * 8;
      for (int i = 0; i < receive && i < 8; ++i) {
        answer[i] = at + i < eepromMemory.size() ? eepromMemory[at + i] : 0;
      }
      return true;
    }
    case 0x05: {  // write a block of 8 bytes
      const uint32_t at = send >= 2 ? uint32_t{command[1]} * 8 : ~0u;
      // Blocks past a 4 Kbit part's end are not there: nothing is written.
      if (at < eepromMemory.size() && send >= 10) {
        if (std::memcmp(&eepromMemory[at], command + 2, 8) != 0) {
          std::memcpy(&eepromMemory[at], command + 2, 8);
          QuietNow(&eeprom, true);
        }
      }
      if (receive >= 1) answer[0] = 0x00;  // not busy
      return true;
    }
    default:
      return true;
  }
}

}  // namespace CartSave
