/*
 * Records the console's audio to a 16-bit stereo PCM WAV file while still counting every buffer as
 * played. RecordTo opens the file and reserves the 44-byte header. PlayConsoleBuffer appends the
 * frames it converts from each buffer. FinishRecording, which the destructor also calls, seeks
 * back to write the header from the counted frames and the rate that was in effect when recording
 * began.
 */
#include "audio/console_audio.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes the lowest byte first; for example, value 0x1234 with 2 bytes gives 0x34 then 0x12.
void PutLittle(FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

}  // namespace

struct HeadlessAudioSink::File {
  FILE* handle;
};

HeadlessAudioSink::HeadlessAudioSink(std::function<void()> bufferPlayed)
    : bufferPlayed_(std::move(bufferPlayed)) {}

HeadlessAudioSink::~HeadlessAudioSink() { FinishRecording(); }

bool HeadlessAudioSink::RecordTo(const char* path) {
  // A recording already open gets its header and is closed before the new file replaces it.
  FinishRecording();
  FILE* handle = std::fopen(path, "wb");
  if (handle == nullptr) return false;
  // Room for the header, written when the length is known.
  static const uint8_t placeholder[44] = {};
  std::fwrite(placeholder, 1, sizeof placeholder, handle);
  file_ = new File{handle};
  frames_ = 0;
  recordedRate_ = 0;
  return true;
}

void HeadlessAudioSink::FinishRecording() {
  if (file_ == nullptr) return;
  FILE* f = file_->handle;
  // Four bytes per frame (two 16-bit channels); for example, 1000 frames give 4000 data bytes and
  // a RIFF size of 4036.
  const uint32_t dataBytes = static_cast<uint32_t>(frames_ * 4);
  // With no buffer recorded yet, the current rate fills the header.
  const uint32_t rate = static_cast<uint32_t>(recordedRate_ != 0 ? recordedRate_ : rate_);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, f);
  PutLittle(f, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLittle(f, 16, 4);        // format chunk size
  PutLittle(f, 1, 2);         // PCM
  PutLittle(f, 2, 2);         // stereo
  PutLittle(f, rate, 4);
  PutLittle(f, rate * 4, 4);  // bytes per second
  PutLittle(f, 4, 2);         // bytes per frame
  PutLittle(f, 16, 2);        // bits per sample
  std::fwrite("data", 1, 4, f);
  PutLittle(f, dataBytes, 4);
  std::fclose(f);
  delete file_;
  file_ = nullptr;
}

void HeadlessAudioSink::PlayConsoleBuffer(const uint8_t* samples, uint32_t lengthInBytes) {
  ++buffers_;
  if (file_ != nullptr && (bits_ == 16 || bits_ == 8)) {
    // The first recorded buffer fixes the header's rate; later rate changes do not alter it.
    if (recordedRate_ == 0) recordedRate_ = rate_;
    // Trailing bytes short of a whole word are skipped.
    for (uint32_t i = 0; i + 4 <= lengthInBytes; i += 4) {
      uint32_t word;
      std::memcpy(&word, samples + i, 4);
      // The word holds the console's bytes most significant first.
      if (bits_ == 16) {
        // 16-bit: the upper half is the left sample and the lower half the right, one frame per
        // word.
        PutLittle(file_->handle, word >> 16, 2);
        PutLittle(file_->handle, word & 0xFFFF, 2);
        ++frames_;
      } else {
        // 8-bit: each word yields two frames, and each byte is moved into the upper byte of a
        // 16-bit sample (0x40 becomes 0x4000).
        for (int pair = 0; pair < 2; ++pair) {
          const uint32_t left = (word >> (24 - 16 * pair)) & 0xFF;
          const uint32_t right = (word >> (16 - 16 * pair)) & 0xFF;
          PutLittle(file_->handle, left << 8, 2);
          PutLittle(file_->handle, right << 8, 2);
          ++frames_;
        }
      }
    }
  }
  // Runs for every buffer, whether recorded, not recording, or of an unknown sample size.
  if (bufferPlayed_) bufferPlayed_();
}

void HeadlessAudioSink::SetConsoleAudioRate(int hz) { rate_ = hz; }

void HeadlessAudioSink::SetConsoleSampleBits(int bits) { bits_ = bits; }
