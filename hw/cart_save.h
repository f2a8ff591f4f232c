// The cartridge's own save memory: the battery-backed SRAM that the PI
// reaches in its second domain (kept in the flat space at 0x08000000), and
// the serial EEPROM that the PIF reaches on channel 4.
//
// Which of them a cartridge has comes from a small table keyed on the game
// code in its header. Their contents live in files of the user's data
// directory, NAME.sra and NAME.eep after the image's file name (without its
// extension). They are
// read when the image loads and written back whole and atomically: once the
// game has written and then stopped writing for a moment, when the
// emulation thread ends (however it ends: exit, reset, another image, a
// host fault), and when another image loads. A file that exists but cannot
// be read is never written over.
//
// Save states leave this memory alone: it is the cartridge's, and a state
// loaded later must not take a newer save away.
#pragma once

#include <cstdint>
#include <string>

namespace CartSave {

struct Media {
  bool sram = false;
  uint32_t eepromBytes = 0;  // 0, kEeprom4k or kEeprom16k
};

inline constexpr uint32_t kEeprom4k = 512;    // 4 Kbit: 64 blocks of 8 bytes
inline constexpr uint32_t kEeprom16k = 2048;  // 16 Kbit: 256 blocks
// Frames without a write before the memory goes to its file.
inline constexpr int kQuietFrames = 30;

// The save memory of a cartridge by its header (64 bytes, console order).
Media MediaFor(const uint8_t* header);

// $XDG_DATA_HOME/project-morvane/saves (~/.local/share when unset).
std::string SaveDirectory();

// With the emulation thread stopped: writes back what the last cartridge
// changed, then takes on this one's memory from its files (fresh memory
// where there is none). A file that cannot be read is reported to the user.
void Attach(const std::string& imagePath, Media media);
// The cartridge in use, and where its files are ("" before the first).
const Media& CurrentMedia();
std::string SramPath();
std::string EepromPath();

// Writes each memory that differs from its file. On the emulation thread, or
// with it stopped. False (and the user told, once) when a file could not be
// written; the memory stays marked for the next try.
bool Flush();
// The vertical retrace, on the emulation thread: a memory that changed and
// then stayed the same for kQuietFrames frames is written back.
void OnFrame();

// PI transfer from RDRAM into SRAM at a cartridge address. False when the
// address is not SRAM's (the transfer is then not performed); otherwise
// copies what fits in both.
bool WriteSramFromRdram(uint32_t cartAddress, uint32_t dramAddress, uint32_t length);

// One EEPROM command on PIF channel 4: `command` holds `send` bytes (the
// command byte first), `answer` has room for `receive` bytes. False when the
// cartridge has no EEPROM (the channel does not respond).
bool EepromCommand(const uint8_t* command, int send, uint8_t* answer, int receive);

}  // namespace CartSave
