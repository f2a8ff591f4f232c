/*
 * Gives the audio tests a sound setup they can rely on and hand-driven playback. SDL is pointed at
 * its dummy driver during static initialization, before any test opens a device. Render and
 * PauseAndDrain drive a WaveOutDriver by hand, alternating MixAhead with pulls from its device in
 * place of a real sound card, and Frames16 and Rms turn the bytes pulled into numbers to check.
 * WaveImage and ModImage build WAV and MOD files in memory; WriteFile stores them in a temporary
 * directory for the process, which is created on first use and removed at exit.
 */
#include "tests/audio/audio_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace AudioTest {

namespace {

// Before any test runs: no test may depend on the machine's sound card.
const bool dummyAudio = [] {
  // The last argument 1 replaces any SDL_AUDIODRIVER already in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

// The directory name carries the process id, so test processes running side by side do not share
// files. The error_code overload of remove_all keeps the destructor, which runs at exit, from
// throwing.
struct TempDirectory {
  std::string path;
  TempDirectory() {
    path = (std::filesystem::temp_directory_path() / ("morvane_audio_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Writes little-endian, low byte first: 0x1234 written as 2 bytes becomes 0x34, 0x12.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes no terminating zero, as the four-character tags of RIFF and MOD need.
void PutText(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

void PauseAndDrain(Sound::WaveOutDriver& driver) {
  driver.PauseOutput();
  WaveDevice& device = driver.Device();
  // The device may have run past the mixer (it then played silence).
  const uint64_t published = device.PublishedBytes();
  const uint64_t played = device.PlayedBytes();
  // When the device has played more than was published, ahead is 0 and nothing is pulled.
  const uint64_t ahead = published > played ? published - played : 0;
  std::vector<uint8_t> sink(ahead);
  device.Pull(sink.data(), static_cast<int>(ahead));
}

// Alternates mixing and pulling until `frames` frames are collected. For 16-bit stereo, frameBytes
// is 4, so each pull is at most 2048 bytes.
std::vector<uint8_t> Render(Sound::WaveOutDriver& driver, int frames) {
  WaveDevice& device = driver.Device();
  const int frameBytes = driver.Bits() / 8 * driver.Channels();
  std::vector<uint8_t> played(static_cast<size_t>(frames) * frameBytes);
  size_t done = 0;
  while (done < played.size()) {
    // Mix until the buffer is full or nothing more comes.
    for (;;) {
      const uint64_t before = device.PublishedBytes();
      driver.MixAhead();
      const uint64_t after = device.PublishedBytes();
      // Stops mixing when MixAhead adds nothing, or when the mixer is a whole loop buffer ahead of
      // what was played and cannot write further.
      if (after == before || after >= device.PlayedBytes() + device.LoopBytes()) break;
    }
    const size_t chunk = std::min<size_t>(played.size() - done, 512u * frameBytes);
    device.Pull(played.data() + done, static_cast<int>(chunk));
    done += chunk;
  }
  return played;
}

// A partial frame left at the end is dropped. Mono frames get a right sample of 0, and samples are
// read in host byte order.
std::vector<Frame> Frames16(const std::vector<uint8_t>& bytes, int channels) {
  std::vector<Frame> frames;
  const size_t frameBytes = 2u * channels;
  for (size_t i = 0; i + frameBytes <= bytes.size(); i += frameBytes) {
    int16_t left;
    int16_t right = 0;
    std::memcpy(&left, &bytes[i], 2);
    if (channels == 2) std::memcpy(&right, &bytes[i + 2], 2);
    frames.push_back({left, right});
  }
  return frames;
}

std::string TempDir() {
  static TempDirectory directory;
  return directory.path;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Builds the 44-byte PCM header: the RIFF size is 36 plus the data size, and the fmt chunk is 16
// bytes with format 1. For 2 channels at 44100 Hz and 16 bits, the byte rate is 176400 and the
// frame size is 4.
std::vector<uint8_t> WaveImage(int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutText(out, "RIFF");
  Put(out, static_cast<uint32_t>(36 + data.size()), 4);
  PutText(out, "WAVEfmt ");
  Put(out, 16, 4);
  Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(channels), 2);
  Put(out, static_cast<uint32_t>(rate), 4);
  Put(out, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  Put(out, static_cast<uint32_t>(channels * bits / 8), 2);
  Put(out, static_cast<uint32_t>(bits), 2);
  PutText(out, "data");
  Put(out, static_cast<uint32_t>(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// `rows` must be between 1 and 64: the break is written at row rows - 1 of the single 64-row
// pattern. For rows = 64 it lands at byte 63 * 16 + 4 = 1012.
std::vector<uint8_t> ModImage(int rows) {
  std::vector<uint8_t> out(20, 0);  // song name
  const int sampleWords = 64;       // 128 bytes
  for (int instrument = 0; instrument < 31; ++instrument) {
    std::vector<uint8_t> header(30, 0);
    if (instrument == 0) {
      std::memcpy(header.data(), "square", 6);
      header[22] = 0;
      header[23] = sampleWords;  // length in words, big-endian
      header[24] = 0;            // finetune
      header[25] = 64;           // volume
      header[26] = 0;
      header[27] = 0;            // loop start
      header[28] = 0;
      header[29] = sampleWords;  // loop length
    } else {
      header[29] = 1;  // an unused instrument's loop length is one word
    }
    out.insert(out.end(), header.begin(), header.end());
  }
  out.push_back(1);    // song length
  out.push_back(127);  // restart
  std::vector<uint8_t> orders(128, 0);
  out.insert(out.end(), orders.begin(), orders.end());
  PutText(out, "M.K.");
  // One pattern: 64 rows of 4 channels of 4 bytes.
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  // Row 0, channel 0: instrument 1, period 428 (C-2).
  pattern[0] = 0x01;
  // With 0x01 and 0x10, the instrument's high and low nibbles give instrument 1, and 0x01AC is the
  // period 428.
  pattern[1] = 0xAC;
  pattern[2] = 0x10;
  pattern[3] = 0x00;
  // Last row, channel 1: pattern break (Dxx) ends the one-order song.
  uint8_t* last = &pattern[static_cast<size_t>(rows - 1) * 16 + 4];
  last[2] = 0x0D;
  last[3] = 0x00;
  out.insert(out.end(), pattern.begin(), pattern.end());
  // The sample is 64 bytes of 0x60 (+96 as signed) and then 64 of 0xA0 (-96), one cycle of a
  // square wave that loops.
  for (int i = 0; i < sampleWords * 2; ++i) out.push_back(i < sampleWords ? 0x60 : 0xA0);
  return out;
}

// An empty range gives 0 and never divides by zero. For {3, -4}, the result is sqrt((9 + 16) / 2),
// about 3.54.
double Rms(const int16_t* samples, size_t count) {
  if (count == 0) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace AudioTest
