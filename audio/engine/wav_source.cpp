// RIFF WAVE files with 8- or 16-bit PCM, read from the file as the mixer
// asks for more. Sizes in the file are never trusted beyond the file's end.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/engine/stream_sources.h"

namespace Sound {

namespace {

// Assembles four bytes as little-endian, the byte order RIFF uses for every size and field.
uint32_t Little32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Owns the FILE handed in and closes it on destruction; `left_` counts the frames still to deliver
// since the last Rewind.
class WavSource : public StreamSource {
 public:
  WavSource(FILE* file, int channels, int rate, int bits, uint64_t dataOffset, uint64_t frames)
      : file_(file), channels_(channels), rate_(rate), bits_(bits), dataOffset_(dataOffset),
        frames_(frames), left_(frames) {
    Rewind();
  }
  ~WavSource() override { std::fclose(file_); }

  int Channels() const override { return channels_; }
  int Rate() const override { return rate_; }

  // Reads at most `left_` frames in one fread and converts them to signed 16-bit; a trailing
  // partial frame from a short read is dropped.
  int Read(int16_t* out, int frames) override {
    const int frameBytes = channels_ * bits_ / 8;
    const auto want = static_cast<int>(std::min<uint64_t>(left_, static_cast<uint64_t>(frames)));
    buffer_.resize(static_cast<size_t>(want) * frameBytes);
    const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // A file shorter than its header says ends where its data ends.
    const int whole = static_cast<int>(got / static_cast<size_t>(frameBytes));
    const int values = whole * channels_;
    for (int i = 0; i < values; ++i) {
      // 16-bit data is already signed little-endian; 8-bit WAVE is unsigned around 128, so 0
      // becomes -32768, 128 becomes 0 and 255 becomes 32512.
      out[i] = bits_ == 16 ? static_cast<int16_t>(Little16(&buffer_[2 * static_cast<size_t>(i)]))
                           : static_cast<int16_t>((buffer_[static_cast<size_t>(i)] - 128) * 256);
    }
    // A short read ends the stream for good: asking for 1000 stereo 16-bit frames (4000 bytes) and
    // getting 3998 gives 999 frames and sets `left_` to 0.
    left_ = whole < want ? 0 : left_ - static_cast<uint64_t>(whole);
    return whole;
  }

  // Restores the full frame count even when the seek fails; the result only reports whether the
  // file position moved back to the data.
  bool Rewind() override {
    left_ = frames_;
    return fseeko(file_, static_cast<off_t>(dataOffset_), SEEK_SET) == 0;
  }

 private:
  FILE* file_;
  int channels_;
  int rate_;
  int bits_;
  uint64_t dataOffset_;
  uint64_t frames_;
  uint64_t left_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<StreamSource> OpenWavSource(const std::string& path, MusicError* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = MusicError::FileNotFound;
    return nullptr;
  }
  struct stat info {};
  // If fstat fails the size is taken as 0, so the chunk walk never runs and the file is reported
  // as Damaged.
  const uint64_t fileSize = fstat(fileno(file), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  // Each failure path closes the file here; on success the WavSource takes the handle over
  // instead.
  auto fail = [&](MusicError why) {
    std::fclose(file);
    *error = why;
    return nullptr;
  };

  uint8_t header[12];
  if (std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0) {
    return fail(MusicError::UnknownType);
  }
  bool haveFormat = false;
  bool haveData = false;
  uint16_t format = 0;
  int channels = 0;
  uint32_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
  uint64_t at = 12;
  // Every chunk moves on by at least its 8-byte header, so the walk ends.
  while (at + 8 <= fileSize && !(haveFormat && haveData)) {
    uint8_t chunk[8];
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8) break;
    // The chunk size is widened to 64 bits so that `body + size` below cannot overflow.
    const uint64_t size = Little32(chunk + 4);
    const uint64_t body = at + 8;
    // An "fmt " chunk shorter than 16 bytes is not taken as the format; it is skipped like any
    // unknown chunk.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      uint8_t fmt[26] = {};
      // Reads up to 26 bytes, enough for the extensible sub-format tag; a longer chunk is only
      // partly read, and `at` still skips all of it.
      const size_t got = std::fread(fmt, 1, static_cast<size_t>(std::min<uint64_t>(size, sizeof fmt)), file);
      if (got < 16) break;
      format = Little16(fmt);
      channels = Little16(fmt + 2);
      rate = Little32(fmt + 4);
      blockAlign = Little16(fmt + 12);
      bits = Little16(fmt + 14);
      // WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes
      // of the sub-format GUID.
      if (format == kFormatExtensible && got >= 26) format = Little16(fmt + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      dataOffset = body;
      // The walk only runs while `at + 8 <= fileSize`, so `fileSize - body` never underflows; a
      // data chunk claiming more than the file holds is cut to what remains.
      dataSize = std::min(size, fileSize - body);
      haveData = true;
    }
    // RIFF pads odd-sized chunks with one byte: a 9-byte chunk at offset 12 puts the next header
    // at 12 + 8 + 9 + 1 = 30.
    at = body + size + (size & 1);
  }
  // A file missing either chunk is recognised as WAVE but unreadable, which is why it is Damaged
  // rather than UnknownType.
  if (!haveFormat || !haveData) return fail(MusicError::Damaged);
  if (format != kFormatPcm || (bits != 8 && bits != 16) || channels < 1 || channels > 2) {
    return fail(MusicError::UnknownType);
  }
  // The block size must match the declared format exactly: 16-bit stereo needs a blockAlign of 4.
  if (rate < 1000 || rate > 192000 || blockAlign != channels * bits / 8) {
    return fail(MusicError::Damaged);
  }
  // Integer division drops a trailing partial frame in the data chunk.
  const uint64_t frames = dataSize / static_cast<uint64_t>(blockAlign);
  // Only a failed allocation is caught; it still closes the file through `fail`.
  try {
    return std::make_unique<WavSource>(file, channels, static_cast<int>(rate), bits, dataOffset, frames);
  } catch (const std::bad_alloc&) {
    return fail(MusicError::OutOfMemory);
  }
}

}  // namespace Sound
