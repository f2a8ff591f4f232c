// Save states: the whole machine in one file, taken and given back at an
// instruction boundary with the emulation thread parked.
//
// The file (numbers little-endian):
//
//   header, 64 bytes
//     0   "MORVSTAT"     magic
//     8   u32            format version of the container (1)
//     12  u32            header size (64)
//     16  char[20]       name of the image it was saved from (header 0x20)
//     36  u32, u32       the image's CRC1 and CRC2 (header 0x10, 0x14)
//     44  u32            payload size as stored
//     48  u32            payload size unpacked
//     52  u32            CRC-32 of the stored payload
//     56  u32            CRC-32 of bytes 0-55
//     60  u32            0
//   payload, deflated: sections, each
//     char[4] tag, u32 version, u32 size, size bytes
//
// Every chip has a section with a version of its own; a section whose
// layout changes gets a new version, and the program keeps reading every
// version it has ever written. Memory is stored as the flat space holds it
// (words in host order, which every host we build for shares).
//
// What is not in a state: the cartridge (its ROM, and its save memory,
// which a state loaded later must not take back), the settings, and the
// run in progress (a headless run's stop).
#pragma once

#include <cstdint>
#include <string>

namespace SaveState {

inline constexpr uint32_t kFormatVersion = 1;
inline constexpr const char* kExtension = ".mst";

// The image a state belongs to, from its header.
struct Identity {
  char name[20];
  uint32_t crc1;
  uint32_t crc2;
};
// The image that is loaded now.
Identity RunningIdentity();

// --- the pieces, for tests and benchmarks --------------------------------------

// With the emulation thread parked (or not running): every section, unpacked.
std::string Capture();
// The file for a capture: header and deflated payload ("" when there was no
// memory to pack it).
std::string Encode(const std::string& sections, const Identity& identity);
// Checks a file (magic, version, checksums, its image) and unpacks its
// sections. False with the message to show; nothing of the machine is
// touched.
bool Decode(const std::string& file, const Identity& running, std::string* sections,
            std::string* error);
// With the emulation thread parked (or not running): the machine takes the
// sections. If any of them cannot be taken, the machine is put back exactly
// as it was and the message says why.
bool Restore(const std::string& sections, std::string* error);

// --- whole operations ---------------------------------------------------------

// Holds the machine still at its next instruction boundary, takes its state
// and writes the file (atomically). The machine goes on as it was. False
// with the message when nothing could be written.
bool SaveToFile(const std::string& path, std::string* error);
// Reads and checks the file before the machine is touched, then loads it
// with the machine held still. A refused file leaves the machine exactly as
// it was. The machine goes on (or stays paused) as it was.
bool LoadFromFile(const std::string& path, std::string* error);

// $XDG_DATA_HOME/project-morvane/states (~/.local/share when unset).
std::string StateDirectory();
// The quick-save slot of the loaded image: STATES/NAME.slotN.mst.
std::string SlotPath(int slot);

}  // namespace SaveState
