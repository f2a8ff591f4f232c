// Every user setting in one fixed 720-byte record, stored whole as
// $XDG_CONFIG_HOME/project-morvane/0.4a.18/Config (~/.config when the
// variable is unset; MORVAN_CONFIG_HOME, when set, is the directory
// itself). The layout is the stored format: little-endian, no header, no
// version. Reserved bytes are zero on a first run and otherwise keep what
// was read.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Settings {

static_assert(std::endian::native == std::endian::little,
              "the settings record is stored in the host's little-endian layout");

// Mapping of one controller. The 14 controls, in order: A, B, Z, L, R,
// Start, C-Up, C-Left, C-Right, C-Down, D-Up, D-Left, D-Right, D-Down.
struct ControllerSettings {
  uint8_t enabled;
  uint8_t allowToggle;   // D-pad/analog toggle allowed
  uint8_t toggleKind;    // device kind of the toggle control
  uint8_t toggleCode;
  uint8_t kind[14];      // device kind of each control (1 = keyboard)
  uint8_t code[14];      // key or button code of each control
  uint8_t stickKind;     // device kind of the analog stick
  uint8_t reserved;
};
static_assert(sizeof(ControllerSettings) == 34);

struct SettingsRecord {
  uint8_t windowed;        // "Windowed" (1) or full screen (0)
  uint8_t resizable;       // "Resizeable": the window has a sizing frame
  uint8_t reserved2[2];
  uint32_t videoDriver;    // entry of the video dialog's "Driver:" list
  uint8_t lockFrameRate;   // "Lock video refresh to 30 FPS"
  uint8_t showFps;         // "Show FPS counter"
  uint8_t render320As640;  // "Render 320x240 as 640x480"
  char lastRomDirectory[256];  // with its trailing slash
  uint8_t reserved267;
  int32_t debuggerWindowPos[2];  // left, top
  uint8_t reserved276[8];
  int32_t registersWindowPos[2];
  uint8_t reserved292[8];
  int32_t memoryWindowPos[2];
  ControllerSettings controllers[4];
  uint8_t audioDisabled;
  uint8_t reserved445[3];
  uint32_t audioDevice;
  uint8_t forceSoftwareMixing;
  uint8_t mixViaThread;
  uint8_t bitsPerSample;   // 8 or 16
  uint8_t sampleRateCode;  // 11, 22, 44 or 48 (kHz)
  uint8_t channels;        // 1 mono, 2 stereo
  uint8_t highQualityMixing;
  uint8_t interpolation;
  uint8_t mixerPriority;   // 0 normal, 1 high, 2 realtime
  uint8_t cubicPlayerEmulation;
  uint8_t xtcPlayEmulation;
  uint8_t mixMode;         // 0 console audio only, 1 player only, 2 both
  char lastMusicDirectory[256];
  uint8_t reserved719;
};

static_assert(sizeof(SettingsRecord) == 720);
static_assert(offsetof(SettingsRecord, windowed) == 0);
static_assert(offsetof(SettingsRecord, resizable) == 1);
static_assert(offsetof(SettingsRecord, videoDriver) == 4);
static_assert(offsetof(SettingsRecord, lockFrameRate) == 8);
static_assert(offsetof(SettingsRecord, showFps) == 9);
static_assert(offsetof(SettingsRecord, render320As640) == 10);
static_assert(offsetof(SettingsRecord, lastRomDirectory) == 11);
static_assert(offsetof(SettingsRecord, reserved267) == 267);
static_assert(offsetof(SettingsRecord, debuggerWindowPos) == 268);
static_assert(offsetof(SettingsRecord, registersWindowPos) == 284);
static_assert(offsetof(SettingsRecord, memoryWindowPos) == 300);
static_assert(offsetof(SettingsRecord, controllers) == 308);
static_assert(offsetof(SettingsRecord, audioDisabled) == 444);
static_assert(offsetof(SettingsRecord, audioDevice) == 448);
static_assert(offsetof(SettingsRecord, forceSoftwareMixing) == 452);
static_assert(offsetof(SettingsRecord, mixViaThread) == 453);
static_assert(offsetof(SettingsRecord, bitsPerSample) == 454);
static_assert(offsetof(SettingsRecord, sampleRateCode) == 455);
static_assert(offsetof(SettingsRecord, channels) == 456);
static_assert(offsetof(SettingsRecord, highQualityMixing) == 457);
static_assert(offsetof(SettingsRecord, interpolation) == 458);
static_assert(offsetof(SettingsRecord, mixerPriority) == 459);
static_assert(offsetof(SettingsRecord, cubicPlayerEmulation) == 460);
static_assert(offsetof(SettingsRecord, xtcPlayEmulation) == 461);
static_assert(offsetof(SettingsRecord, mixMode) == 462);
static_assert(offsetof(SettingsRecord, lastMusicDirectory) == 463);
static_assert(offsetof(SettingsRecord, reserved719) == 719);

// The process's one record; it holds the defaults until LoadSettings.
extern SettingsRecord settings;

// The video flags are read on the emulation thread while the window
// thread (or Alt+Enter on the emulation thread) may change them; they are
// always read and written through these.
inline bool Flag(const uint8_t& field) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(field)).load(std::memory_order_relaxed) != 0;
}
inline void SetFlag(uint8_t& field, bool value) {
  std::atomic_ref<uint8_t>(field).store(value ? 1 : 0, std::memory_order_relaxed);
}

// Every default, with the audio format's fallbacks (device 0, 16 bits,
// 44 kHz, stereo); reserved bytes zero.
SettingsRecord DefaultSettings();

// Reads the stored record into `settings`. A missing file gives the
// defaults, stored at once (a first run). A record that is not 720 bytes
// is kept as Config.bad before anything is stored: one shorter overwrites
// only as many bytes as it has, anything else (empty, longer) gives the
// defaults; the completed record is then stored. Something that cannot be
// read at all (a directory, no permission) gives the defaults and is left
// alone. Returns the warning to show when the stored record was not taken
// as it was ("" when it was, or on a first run).
std::string LoadSettings();
// Stores the whole record, replacing the file atomically (a temporary file
// renamed over it; a symbolic link is written through, so the link stays).
// False when it could not be written, or when something other than a file
// is in its place.
bool SaveSettings();
// Defaults, then SaveSettings().
void ResetSettingsToDefaults();

// Where the record is stored.
std::string SettingsDirectory();
std::string SettingsPath();

// Cuts a chosen file's path after its last slash and stores it in a
// directory field, then saves; a path without a slash changes nothing.
void RememberDirectory(char (&field)[256], const std::string& chosenPath);

}  // namespace Settings
